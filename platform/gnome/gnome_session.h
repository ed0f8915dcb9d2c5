// The remote desktop session that GNOME's compositor offers on the session
// bus: input through its Notify calls, a screen cast of the main monitor
// linked to it (absolute pointer positions are told on that stream, and
// capture reads its PipeWire node), and the session's clipboard. The session
// lives as long as its bus connection: the process keeps one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/linux/shared/sd_bus_refs.h"

namespace gnome {

// evdev's button codes, as the session takes them.
inline constexpr uint32_t button_left = 0x110;
inline constexpr uint32_t button_right = 0x111;
inline constexpr uint32_t button_middle = 0x112;
inline constexpr uint32_t button_back = 0x113;
inline constexpr uint32_t button_forward = 0x114;

enum class WheelAxis : uint32_t { vertical = 0, horizontal = 1 };

// What a clipboard owner offers: each mime type with its bytes.
using ClipboardContent = std::map<std::string, std::string>;

class RemoteSession {
public:
    // Connects to the session bus (DBUS_SESSION_BUS_ADDRESS), where the
    // compositor's remote desktop must be. Null, with a French message in
    // why, when the bus or the remote desktop is missing.
    static std::unique_ptr<RemoteSession> connect(std::string& why);
    // Makes the remote desktop session and its screen cast of the primary
    // monitor (the pointer drawn in), starts them and waits for the stream's
    // PipeWire node. On a seat with no keyboard yet it sends a key that types
    // nothing: the compositor drops the first key of a session whose keyboard
    // joins the seat with it (none is lost where the seat has a keyboard, and
    // there the key would reach the focused client). False, with a French
    // message in why, when the compositor refuses.
    enum class SeatKeyboard { present, absent };
    bool start(SeatKeyboard keyboard, std::string& why);
    ~RemoteSession();
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;

    // Whether the session still lives: the bus works and the compositor has
    // not closed it. Reads what the bus has brought so far.
    bool alive();

    platform::PostFailure move_pointer(double x, double y);
    platform::PostFailure press_button(uint32_t button, bool down);
    platform::PostFailure turn_wheel(WheelAxis axis, int32_t steps);
    // keycode: evdev's. keysym: the compositor finds its key in the current
    // layout and presses the Shift or AltGr that its level needs; a keysym
    // that the layout lacks is dropped without an error, so callers check first.
    platform::PostFailure press_keycode(uint32_t keycode, bool down);
    platform::PostFailure press_keysym(uint32_t keysym, bool down);

    // The bus connection's descriptor: readable when the bus brought something.
    int bus_descriptor() const { return sd_bus_get_fd(bus_.get()); }

    // The stream's PipeWire node, for capture.
    uint32_t pipewire_node() const { return node_; }

    // The clipboard as its owner offers it now, each text type read whole;
    // empty when no one owns it or the session does.
    ClipboardContent read_clipboard();
    // The session owns the clipboard with content, served to each client
    // that pastes, from now until another owner takes it.
    platform::PostFailure own_clipboard(ClipboardContent content);
    // Serves transfers until a client has read the clipboard once, within
    // wait; false when none read it.
    bool wait_for_paste(std::chrono::milliseconds wait);
    // Whether the compositor reads the clipboard itself each time its owner
    // changes (to keep it once the owner is gone): unknown until the first
    // paste has looked.
    std::optional<bool> compositor_reads_clipboard;

private:
    RemoteSession() = default;
    platform::PostFailure call(const char* method, const char* types, ...);
    bool process_arrived();
    // Reads what the bus brings until done() holds (true) or the time is up,
    // the session ended (false).
    bool wait_for(const std::function<bool()>& done, std::chrono::steady_clock::time_point until);
    void serve_transfers();
    static int on_closed(sd_bus_message*, void* data, sd_bus_error*);
    static int on_node(sd_bus_message* message, void* data, sd_bus_error*);
    static int on_owner(sd_bus_message* message, void* data, sd_bus_error*);
    static int on_transfer(sd_bus_message* message, void* data, sd_bus_error*);

    platform::SdBusRef bus_;
    std::string session_path_;
    std::string stream_path_;
    std::vector<platform::SdBusSlotRef> slots_;
    uint32_t node_ = 0;
    bool closed_ = false;
    bool clipboard_enabled_ = false;
    // The mime types that the clipboard's owner offers, unless it is the session.
    std::vector<std::string> owner_types_;
    bool session_owns_ = false;
    ClipboardContent offered_;
    struct Transfer {
        std::string type;
        uint32_t serial;
    };
    std::vector<Transfer> transfers_;
    uint64_t transfers_served_ = 0;
};

}  // namespace gnome
