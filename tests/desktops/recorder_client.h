// Our Wayland recorder (tests/clients/wayland_recorder.cpp) as the event
// client of a Wayland desktop (sway's, GNOME's): its log read back as the
// normalized lines of desktop.h.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/desktops/desktop.h"
#include "tests/support/child_process.h"

namespace desktops {

inline constexpr const char* recorder_app_id = "morvik-wayland-recorder";

class RecorderClient : public EventClient {
public:
    // Starts it in that environment (fullscreen for a desktop that does not
    // tile) and returns once its window is up, and has the focus when asked
    // to wait for it.
    RecorderClient(const std::vector<std::string>& environment, bool fullscreen, bool wait_for_focus = false);
    // Ends it as it is meant to end, by the end of its standard input, so that
    // a sanitized build checks that exit for leaks every time.
    ~RecorderClient() override;

    std::vector<std::string> events_so_far() override;
    pid_t pid() const { return child_.pid(); }
    // How many keymaps the compositor has given it, as far as read.
    int keymaps() const { return keymaps_; }

private:
    ChildProcess child_;
    std::string last_motion_;  // where the pointer was last seen to move
    int keymaps_ = 0;
};

}  // namespace desktops
