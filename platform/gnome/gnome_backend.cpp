// The GNOME desktop as the core's backend: what the core asks of the desktop
// itself (the pointer, the main monitor, the permissions, the monitors that
// capture may ask for), and the table that gives it all to the core.
#include "platform/gnome/gnome_backend.h"

#include <atomic>
#include <vector>

#include "platform/backend/backend_answers.h"
#include "platform/backend/posix_clock.h"
#include "platform/backend/serial_queue.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/gnome/gnome_events.h"
#include "platform/linux/shared/pc_key_codes.h"
#include "platform/messages.h"
#include "platform/wayland/wayland_selections.h"
#include "platform/wayland/wayland_windows.h"

namespace gnome {

namespace {

// No client may ask the compositor where the pointer is: the place where
// this process last put it, else unknown.
int pointer_location(double* x, double* y) {
    bool known = false;
    with_desktop([&](Desktop& desktop) {
        if (!desktop.last_position) return;
        *x = desktop.last_position->x;
        *y = desktop.last_position->y;
        known = true;
    });
    return known ? 1 : 0;
}

void main_display_size(double* width, double* height) {
    *width = 0;
    *height = 0;
    with_desktop([&](Desktop& desktop) {
        std::string why;
        std::optional<wayland::MainOutput> main = main_monitor(desktop, why);
        if (!main) return;
        *width = main->area.width;
        *height = main->area.height;
    });
}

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

int post_event(const morvik_event* event, morvik_message failure) {
    return platform::post_answer(gnome::post_event(*event), failure);
}

// What each key types with no modifier held, from the compositor's layout.
int copy_keyboard_layout(morvik_keyboard_layout* layout) {
    bool copied = false;
    with_desktop([&](Desktop& desktop) {
        std::string why;
        if (!wayland::dispatch_arrived(*desktop.connection, why)) return;
        platform::set_pc_keys(*layout, [&](uint8_t keycode) { return key_characters(desktop.layout, keycode); });
        copied = true;
    });
    return copied ? 1 : 0;
}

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

int screen_unreachable(morvik_message reason) {
    std::string why;
    if (with_desktop([](Desktop&) {}, why)) return 0;
    platform::write_message(reason, why.c_str());
    return 1;
}

// The session casts the primary monitor alone: it is the one display, named
// by its stream's PipeWire node, which capture reads (gnome_capture.h).
uint32_t main_display_id() {
    uint32_t id = 0;
    with_desktop([&](Desktop& desktop) { id = desktop.session->pipewire_node(); });
    return id;
}

void get_shareable_displays(morvik_displays_answer answer, void* context) {
    platform::run_on_platform_thread([answer, context] {
        std::string why;
        uint32_t id = 0;
        bool reached = with_desktop([&](Desktop& desktop) { id = desktop.session->pipewire_node(); }, why);
        if (reached) return answer(context, &id, 1, nullptr);
        platform::answer_displays_error(answer, context, {.message = why});
    });
}

constexpr morvik_desktop_backend gnome_backend{
    .name = "gnome",
    .pointer_location = pointer_location,
    .main_display_size = main_display_size,
    .accessibility_trusted = session_open,
    .prompt_accessibility = ask_nothing,
    .screen_capture_allowed = session_open,
    .request_screen_capture = ask_nothing,
    .open_event_source = session_open,
    .is_key_name = [](const char* name) { return is_key_name(name) ? 1 : 0; },
    .post_event = post_event,
    .finish_command_events = finish_command_events,
    .abandon_command_events = abandon_command_events,
    .prepare_exit = prepare_exit,
    .copy_keyboard_layout = copy_keyboard_layout,
    .keyboard_layout_generation = keyboard_layout_generation,
    .sleep_milliseconds = platform::sleep_for,
    .screen_capture_unavailable = [](morvik_message) { return 0; },  // the session always casts
    .screen_unreachable = screen_unreachable,
    .get_shareable_displays = get_shareable_displays,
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
