// Our Wayland painter client (tests/clients/wayland_painter.cpp) as a child
// process: started on a server, told what to show, waited for until shown.
#pragma once

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/sway_server.h"

namespace wayland_test {

inline constexpr const char* painter_app_id = "morvik-wayland-painter";

class PainterSession {
public:
    // mode "tiled" or "fullscreen"; returns once the opening picture is shown.
    PainterSession(const SwayServer& server, const std::string& mode);
    // The painter started with this command (its path and mode, or what
    // runs it as a desktop's user) in this environment.
    PainterSession(const std::vector<std::string>& command, const std::vector<std::string>& environment);
    // Ends it as it is meant to end, by the end of its standard input, so that
    // a sanitized build checks that exit for leaks every time.
    ~PainterSession();
    PainterSession(const PainterSession&) = delete;
    PainterSession& operator=(const PainterSession&) = delete;
    // One command of the painter's; returns once the compositor has shown it.
    void paint(const std::string& command);

    // The window's size, as the compositor configured it.
    int width = 0;
    int height = 0;

private:
    void read_shown(const std::string& what);
    ChildProcess child_;
};

}  // namespace wayland_test
