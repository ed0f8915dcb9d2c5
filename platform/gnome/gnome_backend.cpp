// The GNOME desktop as the core's backend: what the core asks of the desktop
// itself (the pointer, the main monitor, the permissions, the monitors that
// capture may ask for), and the table that gives it all to the core.
#include "platform/gnome/gnome_backend.h"

#include <atomic>
#include <vector>

#include "platform/backend/posix_clock.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/gnome/gnome_events.h"
#include "platform/messages.h"
#include "platform/wayland/wayland_selections.h"
#include "platform/wayland/wayland_table_functions.h"
#include "platform/wayland/wayland_windows.h"

namespace gnome {

namespace {

// The remote desktop session gives input and the screen together, and asks
// the user nothing (the compositor shows that the screen is shared): both are
// allowed once the session is open. A process whose session went with its
// compositor keeps them: its next request says why it cannot be done.
int session_open() {
    static std::atomic<bool> opened{false};
    if (with_desktop([](Desktop&) {})) opened = true;
    return opened ? 1 : 0;
}

void ask_nothing() {}

// The keyboard layout is the compositor's, as what it sent until now tells.
bool layout_arrived(Desktop& desktop, std::string& why) { return wayland::dispatch_arrived(*desktop.connection, why); }

std::u32string layout_characters(Desktop& desktop, uint8_t keycode) { return key_characters(desktop.layout, keycode); }

// Every change of layout that the compositor announced before the call is seen.
uint64_t keyboard_layout_generation() {
    static uint64_t told = 0;
    with_desktop([](Desktop& desktop) {
        std::string why;
        (void)wayland::round_trip(*desktop.connection, why);
        told = layout_generation(desktop);
    });
    return told;
}

// The session casts the primary monitor alone: it is the one display, named
// by its stream's PipeWire node, which capture reads (gnome_capture.h).
uint32_t main_display_id() {
    uint32_t id = 0;
    with_desktop([&](Desktop& desktop) { id = desktop.session->pipewire_node(); });
    return id;
}

bool stream_node(Desktop& desktop, std::vector<uint32_t>& ids, std::string&) {
    ids.push_back(desktop.session->pipewire_node());
    return true;
}

constexpr morvik_desktop_backend gnome_backend{
    .name = "gnome",
    // No client may ask the compositor where the pointer is: the place where
    // this process last put it, else unknown.
    .pointer_location = platform::pointer_location<Desktop, with_desktop, platform::kept_position<Desktop>>,
    .main_display_size = wayland::main_display_size<Desktop, with_desktop, main_monitor>,
    .accessibility_trusted = session_open,
    .prompt_accessibility = ask_nothing,
    .screen_capture_allowed = session_open,
    .request_screen_capture = ask_nothing,
    .open_event_source = session_open,
    .is_key_name = [](const char* name) { return is_key_name(name) ? 1 : 0; },
    .post_event = platform::post_event_answer<post_event>,
    .finish_command_events = finish_command_events,
    .abandon_command_events = abandon_command_events,
    .prepare_exit = prepare_exit,
    // What each key types with no modifier held, from the compositor's layout.
    .copy_keyboard_layout = platform::copy_keyboard_layout<Desktop, with_desktop, layout_arrived, layout_characters>,
    .keyboard_layout_generation = keyboard_layout_generation,
    .sleep_milliseconds = platform::sleep_for,
    .screen_capture_unavailable = [](morvik_message) { return 0; },  // the session always casts
    .screen_unreachable = platform::screen_unreachable<Desktop, with_desktop>,
    .get_shareable_displays = platform::get_shareable_displays<Desktop, with_desktop, stream_node>,
    .main_display_id = main_display_id,
    // The Wayland ways, which mutter offers neither of: its refusals name
    // the protocols missing.
    .list_windows = wayland::list_windows,
    .activate_window = wayland::activate_window,
    .read_selection = wayland::read_selection,
    .write_selection = wayland::write_selection,
    .accessibility_screen_origin = platform::corner_origin,
    .read_accessibility_bus_hint = platform::no_bus_hint,
    .write_accessibility_bus_hint = platform::no_bus_hint_place,
};

}  // namespace

const morvik_desktop_backend* open_desktop_backend(std::string& why) {
    return open_desktop(why) ? &gnome_backend : nullptr;
}

}  // namespace gnome
