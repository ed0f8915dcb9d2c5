// The GNOME desktop of the process: the remote desktop session (one bus
// connection, for the life of the session), a Wayland connection that reads
// the layout and the main monitor, and what the process's commands hold
// down. Shared by every thread under one lock; a session or a compositor that
// went away is opened again at the next use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/gnome/gnome_layout.h"
#include "platform/gnome/gnome_session.h"
#include "platform/wayland/wayland_main_output.h"

namespace gnome {

// A button or a key held down: buttons and keys by their evdev codes, keys
// pressed for a keysym by the keysym.
struct Press {
    enum class Kind { button, key, keysym } kind = Kind::key;
    uint32_t code = 0;
    bool operator==(const Press&) const = default;
};

struct Desktop {
    wayland::ConnectionRef connection;
    wayland::OutputPlaces places;
    Layout layout;
    std::unique_ptr<RemoteSession> session;
    std::optional<platform::Point> last_position;
    std::vector<Press> command_presses;  // pressed by the running command
    std::vector<Press> kept_presses;     // kept down by earlier commands
    std::vector<uint32_t> flag_keys;     // modifier keys down for event flags
    uint64_t layouts_of_gone_connections = 0;
    // The user's clipboard as the command's first paste found it, to put back.
    std::optional<ClipboardContent> users_clipboard;
};

// Opens the session and the Wayland connection for the process. False, with
// a French message in why, when either cannot be had.
bool open_desktop(std::string& why);

// Runs use on the desktop, opened again first if the session or the
// compositor went away. False, with a French message in why, when it cannot
// be opened or the process is ending.
bool with_desktop(const std::function<void(Desktop&)>& use, std::string& why);
bool with_desktop(const std::function<void(Desktop&)>& use);

// For the end of the process: last_use while the desktop still works, then
// refuses every later use.
void close_desktop(const std::function<void(Desktop&)>& last_use);

// How many layouts the process has seen in all.
uint64_t layout_generation(const Desktop& desktop);

// The main monitor, as its clients see it; none with why when there is none.
std::optional<wayland::MainOutput> main_monitor(Desktop& desktop, std::string& why);

}  // namespace gnome
