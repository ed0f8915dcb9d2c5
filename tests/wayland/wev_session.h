// wev, a real Wayland client, in a window of its own on a test's sway: what
// it reports receiving, read back as events.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/sway_server.h"

namespace wayland_test {

// The modifier indices of the evdev keymaps, as bits of WevEvent::depressed.
inline constexpr uint32_t shift_bit = 0x1;
inline constexpr uint32_t control_bit = 0x4;
inline constexpr uint32_t alt_bit = 0x8;
inline constexpr uint32_t super_bit = 0x40;

// One event as wev prints it: "[13:     wl_keyboard] key: serial: 16; ..."
// and the indented lines after it.
struct WevEvent {
    std::string interface;  // wl_keyboard, wl_pointer, ...
    std::string name;       // key, modifiers, keymap, motion, button, axis, ...
    std::string text;       // everything after the name, its lines joined by a blank
    uint32_t depressed = 0; // the modifiers that the client had been told were down
};

class WevSession {
public:
    // Starts wev as the server's user and waits until its window has the focus.
    explicit WevSession(const SwayServer& server);
    // Starts wev with this command (stdbuf -oL wev, as a desktop's user) in
    // this environment, and waits until it reports that its window has the
    // keyboard focus.
    WevSession(const std::vector<std::string>& command, const std::vector<std::string>& environment);

    // Reads what wev reports until done(events) holds or the wait is over;
    // the events (duplicates of one input on two objects of wev's dropped).
    std::vector<WevEvent> read_until(const std::function<bool(const std::vector<WevEvent>&)>& done,
                                     std::chrono::milliseconds wait = std::chrono::seconds(5));

private:
    ChildProcess wev_;
    std::vector<std::string> lines_;
};

// The events of this interface and name, in order.
std::vector<WevEvent> named(const std::vector<WevEvent>& events, const std::string& interface, const std::string& name);

// The value after "field: " in an event's text ("key", "state", "sym", "button", ...), up to the next ';', ',' or blank.
std::string field(const WevEvent& event, const std::string& name);

// How many events of this name ("key", "button") have this state ("1" down, "0" up).
size_t count_state(const std::vector<WevEvent>& events, const std::string& name, const std::string& state);

// Where a pointer event says the pointer is ("x, y: 100.500000, 200.000000"); -1, -1 when it does not say.
std::pair<double, double> position(const WevEvent& event);

}  // namespace wayland_test
