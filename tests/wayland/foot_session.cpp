/*
 * The constructor body runs once terminal_ is built, so a throw from either wait still ends that
 * member; focus is checked first, then the command gets five seconds to start reading.
 */
#include "tests/wayland/foot_session.h"

#include <stdexcept>

namespace wayland_test {

FootSession::FootSession(const SwayServer& server, const std::string& name)
    : terminal_(server.user_command({"foot", "--app-id", "foot"}), server.user_environment(), server.user_folder(name),
                std::chrono::milliseconds(10)) {
    if (!server.wait_for_focus("foot", terminal_.pid()))
        throw std::runtime_error("foot got no focus: " + terminal_.end_and_tell());
    if (!terminal_.wait_until_reading(std::chrono::seconds(5)))
        throw std::runtime_error("foot's command did not start: " + terminal_.end_and_tell());
}

}  // namespace wayland_test
