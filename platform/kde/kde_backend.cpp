// The KDE desktop as the core's backend: what the core asks of the desktop
// itself (the pointer, the main output, the permissions, the screens that
// capture may ask for), and the table that gives it all to the core.
#include "platform/kde/kde_backend.h"

#include <vector>

#include "platform/backend/backend_answers.h"
#include "platform/backend/posix_clock.h"
#include "platform/backend/serial_queue.h"
#include "platform/kde/kde_desktop.h"
#include "platform/kde/kde_events.h"
#include "platform/kde/kde_screenshot.h"
#include "platform/linux/shared/pc_key_codes.h"
#include "platform/messages.h"
#include "platform/wayland/wayland_selections.h"
#include "platform/wayland/wayland_windows.h"

namespace kde {

namespace {

// No client may ask kwin where the pointer is: where this process last put it.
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
        if (!wayland::dispatch_arrived(*desktop.connection, why)) return;
        std::optional<wayland::MainOutput> main = wayland::main_output(*desktop.connection, desktop.places, why);
        if (!main) return;
        *width = main->area.width;
        *height = main->area.height;
    });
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

int post_event(const morvik_event* event, morvik_message failure) {
    return platform::post_answer(kde::post_event(*event), failure);
}

int copy_keyboard_layout(morvik_keyboard_layout* layout) {
    bool copied = false;
    with_desktop([&](Desktop& desktop) {
        std::string why;
        if (!follow_layout(desktop, why)) return;
        platform::set_pc_keys(*layout, [&](uint8_t keycode) { return key_characters(desktop.keymap, keycode); });
        copied = true;
    });
    return copied ? 1 : 0;
}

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

int screen_unreachable(morvik_message reason) {
    std::string why;
    if (with_desktop([](Desktop&) {}, why)) return 0;
    platform::write_message(reason, why.c_str());
    return 1;
}

// One display, the main output, which ScreenShot2 captures by its name.
void get_shareable_displays(morvik_displays_answer answer, void* context) {
    platform::run_on_platform_thread([answer, context] {
        std::string why;
        uint32_t id = 0;
        bool reached = with_desktop(
            [&](Desktop& desktop) {
                std::optional<wayland::MainOutput> main = wayland::main_output(*desktop.connection, desktop.places, why);
                if (main) id = main->global;
            },
            why);
        if (reached && id != 0) return answer(context, &id, 1, nullptr);
        platform::answer_displays_error(answer, context, {.message = why});
    });
}

uint32_t main_display_id() {
    uint32_t id = 0;
    with_desktop([&](Desktop& desktop) {
        std::string why;
        std::optional<wayland::MainOutput> main = wayland::main_output(*desktop.connection, desktop.places, why);
        if (main) id = main->global;
    });
    return id;
}

constexpr morvik_desktop_backend kde_backend{
    .name = "kde",
    .pointer_location = pointer_location,
    .main_display_size = main_display_size,
    .accessibility_trusted = accessibility_trusted,
    .prompt_accessibility = ask_nothing,
    .screen_capture_allowed = screen_capture_allowed,
    .request_screen_capture = ask_nothing,
    .open_event_source = [] { return open_event_source() ? 1 : 0; },
    .is_key_name = [](const char* name) { return is_key_name(name) ? 1 : 0; },
    .post_event = post_event,
    .finish_command_events = finish_command_events,
    .abandon_command_events = abandon_command_events,
    .prepare_exit = prepare_exit,
    .copy_keyboard_layout = copy_keyboard_layout,
    .keyboard_layout_generation = keyboard_layout_generation,
    .sleep_milliseconds = platform::sleep_for,
    .screen_capture_unavailable = [](morvik_message) { return 0; },  // told by ScreenShot2's own answer
    .screen_unreachable = screen_unreachable,
    .get_shareable_displays = get_shareable_displays,
    .main_display_id = main_display_id,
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
