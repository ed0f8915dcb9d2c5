// The Wayland desktop as the core's backend: what the core asks of the
// desktop itself (the pointer, the main output, the permissions, the outputs
// that capture may ask for), and the table that gives it all to the core.
#include "platform/wayland/wayland_backend.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/backend/backend_answers.h"
#include "platform/backend/posix_clock.h"
#include "platform/backend/serial_queue.h"
#include "platform/linux/shared/pc_key_codes.h"
#include "platform/wayland/wayland_capture_errors.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_events.h"
#include "platform/wayland/wayland_selections.h"
#include "platform/wayland/wayland_windows.h"

namespace wayland {

namespace {

// No client may ask a compositor where the pointer is: the place where this
// process last put it, else unknown.
int pointer_location(double* x, double* y) {
    bool known = false;
    with_desktop([&](Desktop& desktop) {
        std::string why;
        if (!read_layout(*desktop.connection, desktop.places, desktop.pointer, why)) return;
        if (!desktop.pointer.last_position) return;
        *x = desktop.pointer.last_position->x;
        *y = desktop.pointer.last_position->y;
        known = true;
    });
    return known ? 1 : 0;
}

void main_display_size(double* width, double* height) {
    *width = 0;
    *height = 0;
    with_desktop([&](Desktop& desktop) {
        std::string why;
        std::optional<MainOutput> main = read_layout(*desktop.connection, desktop.places, desktop.pointer, why);
        if (!main) return;
        *width = main->area.width;
        *height = main->area.height;
    });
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

int post_event(const morvik_event* event, morvik_message failure) {
    return platform::post_answer(wayland::post_event(*event), failure);
}

// What each key types with no modifier held, from the keymap that our
// keyboard carries (the user's layout).
int copy_keyboard_layout(morvik_keyboard_layout* layout) {
    bool copied = false;
    with_desktop([&](Desktop& desktop) {
        std::string why;
        KeyboardDevice* device = keyboard(desktop, why);
        if (device == nullptr) return;
        platform::set_pc_keys(*layout, [device](uint8_t keycode) { return key_characters(*device, keycode); });
        copied = true;
    });
    return copied ? 1 : 0;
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

int screen_unreachable(morvik_message reason) {
    std::string why;
    if (with_desktop([](Desktop&) {}, why)) return 0;
    platform::write_message(reason, why.c_str());
    return 1;
}

// The outputs, as displays that capture may ask for: each one's id is the
// global name that the registry announced it with.
void get_shareable_displays(morvik_displays_answer answer, void* context) {
    platform::run_on_platform_thread([answer, context] {
        std::vector<uint32_t> ids;
        std::string why;
        bool reached = with_desktop(
            [&](Desktop& desktop) {
                for (const std::unique_ptr<OutputGlobal>& output : desktop.connection->outputs)
                    ids.push_back(output->global);
            },
            why);
        if (reached) return answer(context, ids.data(), ids.size(), nullptr);
        platform::answer_displays_error(answer, context, capture_error(why));
    });
}

// The main output's global name; 0 when there is none.
uint32_t main_display_id() {
    uint32_t id = 0;
    with_desktop([&](Desktop& desktop) {
        std::string why;
        std::optional<MainOutput> main = main_output(*desktop.connection, desktop.places, why);
        if (main) id = main->global;
    });
    return id;
}

constexpr morvik_desktop_backend wayland_backend{
    .name = "wayland",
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
    .screen_capture_unavailable = [](morvik_message) { return 0; },  // capture is always there
    .screen_unreachable = screen_unreachable,
    .get_shareable_displays = get_shareable_displays,
    .main_display_id = main_display_id,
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
