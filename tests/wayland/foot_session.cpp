/*
 * Starts foot on a test's sway and lets the constructor return only when the terminal can be typed
 * into: its window must have the focus first, then its command must be reading, since keys sent
 * sooner could go elsewhere or not be kept.
 */
#include "tests/wayland/foot_session.h"

#include <filesystem>
#include <stdexcept>

namespace wayland_test {

namespace {

std::filesystem::path folder_for(const SwayServer& server, const std::string& name) {
    std::filesystem::path directory = server.runtime_directory() / name;
    std::filesystem::create_directory(directory);
    // The server's user writes there.
    std::filesystem::permissions(directory, std::filesystem::perms::all);
    return directory;
}

}  // namespace

FootSession::FootSession(const SwayServer& server, const std::string& name)
    : terminal_(server.user_command({"foot", "--app-id", "foot"}), server.user_environment(), folder_for(server, name),
                std::chrono::milliseconds(10)) {
    // The process id is given too, as the window of each session has the same app id.
    if (!server.wait_for_focus("foot", terminal_.pid())) throw std::runtime_error("foot got no focus: " + terminal_.err());
    if (!terminal_.wait_until_reading(std::chrono::seconds(5)))
        throw std::runtime_error("foot's command did not start: " + terminal_.err());
}

}  // namespace wayland_test
