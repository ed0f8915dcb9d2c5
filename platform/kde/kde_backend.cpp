// The KDE desktop as the core's backend: what the core asks of the desktop
// itself (the pointer, the main output, the permissions, the screens that
// capture may ask for), and the table that gives it all to the core.
#include "platform/kde/kde_backend.h"

#include <vector>

#include "platform/backend/posix_clock.h"
#include "platform/kde/kde_desktop.h"
#include "platform/kde/kde_events.h"
#include "platform/kde/kde_screenshot.h"
#include "platform/messages.h"
#include "platform/wayland/wayland_selections.h"
#include "platform/wayland/wayland_table_functions.h"
#include "platform/wayland/wayland_windows.h"

namespace kde {

namespace {

// The main output, once what kwin sent until now is read.
std::optional<wayland::MainOutput> arrived_main_output(Desktop& desktop, std::string& why) {
    if (!wayland::dispatch_arrived(*desktop.connection, why)) return std::nullopt;
    return wayland::main_output_of(desktop, why);
}

// kwin decides both from the program's authorisation (docs/kde.md) and asks
// the user nothing: input where it offers fake input, the screen where
// ScreenShot2 answers.
int accessibility_trusted() { return open_event_source() ? 1 : 0; }

void ask_nothing() {}

int screen_capture_allowed() {
    std::string why;
    return screenshot_allowed(why) ? 1 : 0;
}

std::u32string keymap_characters(Desktop& desktop, uint8_t keycode) { return key_characters(desktop.keymap, keycode); }

// Every keymap that kwin sent before the call is seen, and the layout in use
// of several. While kwin does not
// answer, the layout is the one last told of: the command's first event finds it gone.
uint64_t keyboard_layout_generation() {
    static uint64_t told = 0;
    with_desktop([](Desktop& desktop) {
        std::string why;
        if (follow_layout(desktop, why)) told = keymap_generation(desktop);
    });
    return told;
}

// One display, the main output, which ScreenShot2 captures by its name.
bool main_output_ids(Desktop& desktop, std::vector<uint32_t>& ids, std::string& why) {
    std::optional<wayland::MainOutput> main = wayland::main_output_of(desktop, why);
    if (!main || main->global == 0) return false;
    ids.push_back(main->global);
    return true;
}

constexpr morvik_desktop_backend kde_backend{
    .name = "kde",
    // No client may ask kwin where the pointer is: where this process last put it.
    .pointer_location = platform::pointer_location<Desktop, with_desktop, platform::kept_position<Desktop>>,
    .main_display_size = wayland::main_display_size<Desktop, with_desktop, arrived_main_output>,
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
    .copy_keyboard_layout = platform::copy_keyboard_layout<Desktop, with_desktop, follow_layout, keymap_characters>,
    .keyboard_layout_generation = keyboard_layout_generation,
    .sleep_milliseconds = platform::sleep_for,
    .screen_capture_unavailable = [](morvik_message) { return 0; },  // told by ScreenShot2's own answer
    .screen_unreachable = platform::screen_unreachable<Desktop, with_desktop>,
    .get_shareable_displays = platform::get_shareable_displays<Desktop, with_desktop, main_output_ids>,
    .main_display_id = wayland::main_output_id<Desktop, with_desktop>,
    // The Wayland ways: kwin's data-control for the selections; its windows
    // refused by name, since kwin offers no foreign-toplevel list.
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
    return open_desktop(why) ? &kde_backend : nullptr;
}

}  // namespace kde
