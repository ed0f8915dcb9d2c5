// The connection through which the backend reads the desktop and posts
// events, and what it keeps for that connection. What the core asks of the
// desktop itself (the permissions, the main display's size, where the pointer
// is, the pauses) x11_backend.cpp answers through it.
#pragma once

#include <functional>
#include <vector>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_main_display.h"
#include "platform/x11/x11_modifier_keys.h"
#include "platform/x11/x11_spare_keys.h"

namespace x11 {

// A key of the layout that went down for a keysym (key exclam), until it goes
// up: its release goes out with the Shift that its press was given.
struct LayoutKeysymDown {
    xkb_keysym_t keysym;
    KeyChoice key;
};

// Everything here belongs to one connection: a server that went away took its
// keymap and its held keys with it, so a new connection starts afresh.
struct Desktop {
    Display display;
    bool has_xtest = false;
    MonitorLayout monitors;
    XtestKeyboard keyboard;
    FlagKeys flag_keys;
    CommandPresses command_presses;
    SpareKeys spare_keys;
    std::vector<LayoutKeysymDown> layout_keysyms_down;

    xcb_connection_t* connection() const { return display.connection.get(); }
    MonitorArea main_monitor() { return current_main_monitor(connection(), display.screen, monitors); }
};

// Runs use on the desktop connection, under its lock (any thread may call it).
// A connection that was lost is replaced first, so the first use after an X
// server came back finds it. Returns false without calling use when no display
// can be opened, or once the process is ending (see close_desktop).
bool with_desktop(const std::function<void(Desktop&)>& use);

// Reads what the server has sent us (errors of unchecked requests, keymap,
// group and monitor notices) without waiting for more: after a round trip,
// every notice of what the server did before it. No round trip of its own.
void take_server_events(Desktop& desktop);

// For the end of the process, from any thread: runs last_use on the open
// connection, if there is one, and then refuses every later use, so that no
// event goes out after the clean-up. Waits for the lock a limited time only, so
// a thread stuck on an unresponsive server cannot keep the process alive.
void close_desktop(const std::function<void(Desktop&)>& last_use);

}  // namespace x11
