// The process's connection to the compositor for its commands, and what the
// backend keeps for it: the outputs' places, the virtual pointer, the virtual
// keyboard (made at the first key), and what the running command pressed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_keyboard.h"
#include "platform/wayland/wayland_main_output.h"
#include "platform/wayland/wayland_pointer.h"

namespace wayland {

// A key or button that a command pressed and has not let go of.
struct CommandPress {
    bool is_button;  // else a key
    uint32_t code;   // the button, or the keycode (evdev + 8)
};

// Everything here belongs to one connection: a compositor that went away
// took the devices and what they held with it, so a new connection starts
// afresh (also with the pointer's place unknown).
struct Desktop {
    ConnectionRef connection;  // declared first, so destroyed after what uses it
    OutputPlaces places;
    PointerDevice pointer;
    KeyboardRef keyboard;
    std::vector<CommandPress> command_presses;  // the running command's, in the order they were pressed
    // Left down by commands that ended as they should (keydown, mouse down).
    // The virtual devices end with the process, so these go up at its end.
    std::vector<CommandPress> kept_presses;
    // The generations that keyboards gone with their connection went
    // through, so that the next keyboard's never repeat one.
    uint64_t layouts_of_gone_keyboards = 0;
};

// Changes whenever the layout that our keyboard holds may have changed: it
// followed the user to another (follow_user_layout), or a new connection made
// a new keyboard.
uint64_t layout_generation(const Desktop& desktop);

// The protocols without which the backend posts no input.
inline constexpr std::initializer_list<Protocol> input_protocols{
    Protocol::seat, Protocol::output, Protocol::xdg_output, Protocol::virtual_pointer, Protocol::virtual_keyboard};

// Connects to the compositor of WAYLAND_DISPLAY for the commands; false, with
// a French message in why, as connect_compositor says.
bool open_desktop(std::string& why);

// Runs use on the connection, under its lock (any thread may call it). A
// connection that broke is replaced first, so the first use after the
// compositor came back finds it. False, with why, without calling use when
// no compositor can be reached, or once the process is ending (close_desktop).
bool with_desktop(const std::function<void(Desktop&)>& use, std::string& why);
bool with_desktop(const std::function<void(Desktop&)>& use);

// For the end of the process, from any thread: runs last_use on the open
// connection, if it still works, then refuses every later use. Waits for the
// lock a limited time only, so a thread stuck on a compositor that does not
// answer cannot keep the process alive.
void close_desktop(const std::function<void(Desktop&)>& last_use);

// The keyboard, made at its first use; null, with why, when the compositor refuses it.
KeyboardDevice* keyboard(Desktop& desktop, std::string& why);

}  // namespace wayland
