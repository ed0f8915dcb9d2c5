#include "tests/wayland/foot_session.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace wayland_test {

namespace {

std::filesystem::path folder_for(const SwayServer& server, const std::string& name) {
    std::filesystem::path directory = server.runtime_directory() / name;
    std::filesystem::create_directory(directory);
    // The server's user writes there.
    std::filesystem::permissions(directory, std::filesystem::perms::all);
    return directory;
}

std::string foot_command(const std::filesystem::path& directory) {
    return "stty raw -echo && touch " + (directory / "ready").string() + " && exec cat > " +
           (directory / "typed").string();
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

FootSession::FootSession(const SwayServer& server, const std::string& name)
    : typed_(folder_for(server, name) / "typed"),
      foot_(server.user_command({"foot", "--app-id", "foot", "sh", "-c", foot_command(typed_.parent_path())}),
            server.user_environment()) {
    if (!server.wait_for_focus("foot", foot_.pid())) throw std::runtime_error("foot got no focus: " + foot_.err());
    std::filesystem::path ready = typed_.parent_path() / "ready";
    for (int tries = 0; tries < 500 && !std::filesystem::exists(ready); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!std::filesystem::exists(ready)) throw std::runtime_error("foot's command did not start: " + foot_.err());
}

std::string FootSession::typed(size_t size, std::chrono::milliseconds wait) const {
    auto deadline = std::chrono::steady_clock::now() + wait;
    std::string arrived = read_file(typed_);
    while (arrived.size() < size && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        arrived = read_file(typed_);
    }
    return arrived;
}

}  // namespace wayland_test
