// Our Wayland recorder (tests/clients/wayland_recorder.cpp) as the event
// client of a Wayland desktop (sway's, kwin's, GNOME's): its log turned into
// the normalized lines of desktop.h.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/desktops/desktop.h"
#include "tests/support/child_process.h"

namespace desktops {

inline constexpr const char* recorder_app_id = "morvik-wayland-recorder";

class RecorderClient : public EventClient {
public:
    // Starts command (the recorder and its arguments) and returns once it is
    // ready and has the focus: as has_focus(pid) tells, or when none is
    // given, once the recorder says that it has it. A wheel turn that comes
    // without discrete steps counts as one notch per units_per_notch units
    // when that is given (kwin's fake axis tells none), else as one line
    // "wheel-without-steps DIRECTION".
    RecorderClient(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                   const std::function<bool(pid_t)>& has_focus, double units_per_notch = 0);
    // Ends it as it is meant to end, by the end of its standard input, so that
    // a sanitized build checks that exit for leaks every time.
    ~RecorderClient() override;

    std::vector<std::string> events_so_far() override;
    // How many keymaps the compositor has given it, as far as read.
    int keymaps() const { return keymaps_; }

private:
    std::vector<std::string> normalized(const std::string& line) const;

    ChildProcess child_;
    double units_per_notch_;
    std::string last_motion_;  // where the pointer was last seen
    int keymaps_ = 0;
};

}  // namespace desktops
