/*
 * Runs the foot terminal on the test's sway server with a shell command that saves whatever is
 * typed into it. The constructor returns only after foot has the focus and the command has made
 * its "ready" file, so keys sent afterwards reach cat. typed then polls the "typed" file.
 */
#include "tests/support/foot_terminal.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

constexpr std::chrono::milliseconds poll_step{10};

// A directory that the server's user may write to, made by us.
std::filesystem::path fresh_directory(const SwayServer& server) {
    std::string pattern = (server.runtime_directory() / "foot-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern and gives access to the owner alone,
    // hence the wider permissions below.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    std::filesystem::permissions(pattern, std::filesystem::perms::all);
    return pattern;
}

std::vector<std::string> foot_command(const SwayServer& server, const std::filesystem::path& directory) {
    // Raw mode passes each byte on at once and unchanged, without waiting for a line; "ready" is
    // made only after stty succeeded.
    std::string command = "stty raw -echo && touch " + (directory / "ready").string() + " && exec cat > " +
                          (directory / "typed").string();
    return server.user_command({"foot", "--app-id", "foot", "sh", "-c", command});
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

FootTerminal::FootTerminal(const SwayServer& server)
    : directory_(fresh_directory(server)), foot_(foot_command(server, directory_), server.user_environment()) {
    if (!server.wait_for_focus("foot", foot_.pid())) throw std::runtime_error("foot did not get the focus: " + foot_.err());
    // 500 tries of 10 ms wait about 5 seconds.
    for (int tries = 0; tries < 500 && !std::filesystem::exists(directory_ / "ready"); ++tries)
        std::this_thread::sleep_for(poll_step);
    if (!std::filesystem::exists(directory_ / "ready")) throw std::runtime_error("the command in foot did not start");
}

std::string FootTerminal::typed(size_t bytes, std::chrono::milliseconds wait) const {
    auto give_up = std::chrono::steady_clock::now() + wait;
    std::string arrived = read_file(directory_ / "typed");
    while (arrived.size() < bytes && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(poll_step);
        arrived = read_file(directory_ / "typed");
    }
    // After the wait this may be shorter than bytes; it may also be longer.
    return arrived;
}
