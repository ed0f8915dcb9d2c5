// The Wayland desktop as the core's backend: what the core asks of the
// desktop itself (the pointer, the main output, the permissions, the outputs
// that capture may ask for), and the table that gives it all to the core.
#include "platform/wayland/wayland_backend.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/backend/posix_clock.h"
#include "platform/wayland/wayland_capture_errors.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_events.h"
#include "platform/wayland/wayland_selections.h"
#include "platform/wayland/wayland_table_functions.h"
#include "platform/wayland/wayland_windows.h"

namespace wayland {

namespace {

// The main output, with the layout that the pointer's points are in read again.
std::optional<MainOutput> layout_main(Desktop& desktop, std::string& why) {
    return read_layout(*desktop.connection, desktop.places, desktop.pointer, why);
}

// Where this process last put the pointer, in the layout as it is now.
std::optional<platform::Point> last_position(Desktop& desktop) {
    std::string why;
    if (!layout_main(desktop, why)) return std::nullopt;
    return desktop.pointer.last_position;
}

// The permissions, as a wlroots compositor has them: input may be posted
// where it offers the virtual pointer and keyboard, the screen copied where
// it offers screencopy. It asks the user nothing, so the prompts have nothing to do.
int accessibility_trusted() { return open_event_source() ? 1 : 0; }

void ask_nothing() {}

int screen_capture_allowed() {
    bool offered = false;
    with_desktop([&](Desktop& desktop) {
        offered = missing_protocols(*desktop.connection, {Protocol::screencopy}).empty();
    });
    return offered ? 1 : 0;
}

// The keyboard layout is the keymap that our keyboard carries (the user's layout).
bool has_keyboard(Desktop& desktop, std::string& why) { return keyboard(desktop, why) != nullptr; }

std::u32string keyboard_characters(Desktop& desktop, uint8_t keycode) {
    return key_characters(*desktop.keyboard, keycode);
}

// Every change of layout that the compositor made before the call is seen,
// and our keymap follows it. While no compositor answers, the layout is the
// one last told of: the command's first event finds it gone.
uint64_t keyboard_layout_generation() {
    static uint64_t told = 0;
    with_desktop([](Desktop& desktop) {
        if (desktop.keyboard) (void)look_at_user_layout(*desktop.connection, *desktop.keyboard);
        told = layout_generation(desktop);
    });
    return told;
}

// The outputs, as displays that capture may ask for: each one's id is the
// global name that the registry announced it with.
bool output_ids(Desktop& desktop, std::vector<uint32_t>& ids, std::string&) {
    for (const std::unique_ptr<OutputGlobal>& output : desktop.connection->outputs) ids.push_back(output->global);
    return true;
}

constexpr morvik_desktop_backend wayland_backend{
    .name = "wayland",
    .pointer_location = platform::pointer_location<Desktop, with_desktop, last_position>,
    .main_display_size = main_display_size<Desktop, with_desktop, layout_main>,
    .accessibility_trusted = accessibility_trusted,
    .prompt_accessibility = ask_nothing,
    .screen_capture_allowed = screen_capture_allowed,
    .request_screen_capture = ask_nothing,
    .open_event_source = [] { return open_event_source() ? 1 : 0; },
    .is_key_name = [](const char* name) { return is_key_name(name) ? 1 : 0; },
    .post_event = platform::post_event_answer<post_event>,
    .finish_command_events = finish_command_events,
    .abandon_command_events = abandon_command_events,
    .prepare_exit = prepare_exit,
    .copy_keyboard_layout = platform::copy_keyboard_layout<Desktop, with_desktop, has_keyboard, keyboard_characters>,
    .keyboard_layout_generation = keyboard_layout_generation,
    .sleep_milliseconds = platform::sleep_for,
    .screen_capture_unavailable = [](morvik_message) { return 0; },  // capture is always there
    .screen_unreachable = platform::screen_unreachable<Desktop, with_desktop>,
    .get_shareable_displays = platform::get_shareable_displays<Desktop, with_desktop, output_ids, capture_error>,
    .main_display_id = main_output_id<Desktop, with_desktop>,
    .list_windows = list_windows,
    .activate_window = activate_window,
    .read_selection = read_selection,
    .write_selection = write_selection,
    .accessibility_screen_origin = platform::corner_origin,
    .read_accessibility_bus_hint = platform::no_bus_hint,
    .write_accessibility_bus_hint = platform::no_bus_hint_place,
};

}  // namespace

const morvik_desktop_backend* open_desktop_backend(std::string& why) {
    return open_desktop(why) ? &wayland_backend : nullptr;
}

}  // namespace wayland
