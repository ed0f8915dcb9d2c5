// The process's connection to kwin for its commands, and what the backend
// keeps for it: the outputs' places, the compositor's keymap, where this
// process last put the pointer, what the running command pressed and the
// keys held for its modifiers. Input goes through kwin's fake input, which
// kwin lets a client use once its executable is authorised (docs/kde.md).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/kde/kde_clipboard.h"
#include "platform/kde/kde_keymap.h"
#include "platform/linux/shared/sd_bus_refs.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_main_output.h"

namespace kde {

// A key or button that a command pressed and has not let go of.
struct Press {
    bool is_button;  // else a key
    uint32_t code;   // the button (BTN_*), or the key's evdev code
};

// Everything here belongs to one connection: a compositor that went away took
// the fake device and what it held with it, so a new connection starts afresh.
struct Desktop {
    wayland::ConnectionRef connection;  // declared first, so destroyed after what uses it
    wayland::OutputPlaces places;
    CompositorKeymap keymap;
    platform::SdBusRef bus;  // where kwin tells the layout in use, opened when the keymap has several
    Clipboard clipboard;
    // Where this process last put the pointer, in the main output's
    // coordinates: no client may ask kwin where it is.
    std::optional<platform::Point> last_position;
    bool pointer_announced = false;  // the clients have had time to take the new pointer
    std::vector<Press> command_presses;  // the running command's, in the order pressed
    std::vector<Press> kept_presses;     // left down by commands that ended as they should
    std::vector<uint32_t> flag_keys;     // evdev codes down for the modifiers of event flags
    uint64_t flags_held = 0;
    // The keymaps that connections gone since went through, so that the
    // generation never repeats one.
    uint64_t keymaps_of_gone_connections = 0;
};

// The protocols without which the backend posts no input.
inline constexpr std::initializer_list<wayland::Protocol> input_protocols{
    wayland::Protocol::seat, wayland::Protocol::output, wayland::Protocol::xdg_output, wayland::Protocol::fake_input};

// Connects to the compositor of WAYLAND_DISPLAY for the commands; false, with
// a French message in why (no compositor, or fake input not offered: where
// the compositor is kwin, the message says how kwin authorises the program).
bool open_desktop(std::string& why);

// Runs use on the connection, under its lock (any thread may call it). A
// connection that broke is replaced first. False, with why, without calling
// use when kwin cannot be reached, or once the process is ending.
bool with_desktop(const std::function<void(Desktop&)>& use, std::string& why);
bool with_desktop(const std::function<void(Desktop&)>& use);

// For the end of the process, from any thread: runs last_use on the open
// connection if it still works, then refuses every later use.
void close_desktop(const std::function<void(Desktop&)>& last_use);

// Changes whenever the keymap that keys are looked up in may have changed.
uint64_t keymap_generation(const Desktop& desktop);

// Reads what kwin sent until now (a new keymap), a round trip, and, of a keymap of several
// layouts, which one is in use: keys are looked up there from now on. False,
// with why, when the connection broke.
bool follow_layout(Desktop& desktop, std::string& why);

}  // namespace kde
