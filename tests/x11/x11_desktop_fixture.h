// What every X11 test starts from: its own Xvfb, a connection of its own to it,
// and the tool run against that server.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"
#include "tests/x11/recorder_session.h"
#include "tests/x11/x_probe.h"

namespace x11_test {

inline constexpr const char* morvik_input = MORVIK_INPUT;

class X11DesktopTest : public ::testing::Test {
protected:
    XvfbServer server;
    XProbe probe{server.display()};

    // morvik-input with these arguments, one-shot, on this test's server.
    Outcome tool(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command{morvik_input};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run(command, environment_with_display(server.display()));
    }
};

// The events of one kind, in order.
inline std::vector<Recorded> only(const std::vector<Recorded>& events, const std::string& kind) {
    std::vector<Recorded> out;
    for (const Recorded& event : events)
        if (event.kind == kind) out.push_back(event);
    return out;
}

// The events apart from motion, in order.
inline std::vector<Recorded> buttons_only(const std::vector<Recorded>& events) {
    std::vector<Recorded> out;
    for (const Recorded& event : events)
        if (event.kind == "press" || event.kind == "release") out.push_back(event);
    return out;
}

inline constexpr long modifier_bits = 0xff;  // Shift, Lock, Control, Mod1 to Mod5
inline constexpr long button1_mask = 0x100;

}  // namespace x11_test
