/*
 * Runs a shell command in the terminal that writes its input to a file, and follows it through two
 * files in the folder: ready, whose existence ends wait_until_reading, and typed, which each poll
 * reads again in full. Type only after wait_until_reading holds, since the terminal may not be in
 * raw mode before.
 */
#include "tests/support/keeping_terminal.h"

#include <signal.h>

#include <algorithm>
#include <thread>

#include "tests/support/file_text.h"

namespace {

constexpr std::chrono::milliseconds ready_poll{10};
constexpr std::chrono::seconds end_wait{3};

std::vector<std::string> with_keeping_command(std::vector<std::string> terminal, const std::filesystem::path& folder) {
    // ready appears only if stty succeeded, and bytes typed before cat reads wait in the tty. The
    // shell gets both paths unquoted, so folder must hold no spaces or shell characters.
    terminal.insert(terminal.end(), {"sh", "-c",
                                     "stty raw -echo && touch " + (folder / "ready").string() + " && exec cat > " +
                                         (folder / "typed").string()});
    return terminal;
}

}  // namespace

KeepingTerminal::KeepingTerminal(const std::vector<std::string>& terminal, const std::vector<std::string>& environment,
                                 const std::filesystem::path& folder, std::chrono::milliseconds poll)
    : folder_(folder), poll_(poll), terminal_(with_keeping_command(terminal, folder), environment) {}

std::string KeepingTerminal::end_and_tell() {
    terminal_.send_signal(SIGTERM);
    terminal_.finish(end_wait);
    return terminal_.err();
}

bool KeepingTerminal::wait_until_reading(std::chrono::milliseconds wait) const {
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (!std::filesystem::exists(folder_ / "ready")) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(ready_poll);
    }
    return true;
}

std::string KeepingTerminal::typed(size_t size, std::chrono::milliseconds wait) const {
    auto deadline = std::chrono::steady_clock::now() + wait;
    std::string arrived = file_text(folder_ / "typed");
    while (arrived.size() < size && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(poll_);
        arrived = file_text(folder_ / "typed");
    }
    return arrived;
}

std::string KeepingTerminal::fresh(size_t size, std::chrono::milliseconds wait) {
    // With 5 bytes returned earlier and size 3, this waits for 8 in all; if only 6 came, the tail
    // is 1 byte and the next call starts at 6.
    std::string all = typed(returned_ + size, wait);
    std::string tail = all.substr(std::min(returned_, all.size()));
    returned_ = all.size();
    return tail;
}
