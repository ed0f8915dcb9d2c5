// The simulated desktop as the core's backend: its table, over the recording
// functions of the other sim files.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/backend_answers.h"
#include "platform/backend/serial_queue.h"
#include "platform/keyboard_layout.h"
#include "platform/sim/sim_capture_script.h"
#include "platform/sim/sim_desktop.h"

namespace {

// The position is the one scripted at the start until sim::post_event records a mouse event and
// moves it. There is no failing case, so the answer is 1 every time.
int pointer_location(double* x, double* y) {
    *x = sim::desktop().pointer.x;
    *y = sim::desktop().pointer.y;
    return 1;
}

void main_display_size(double* width, double* height) {
    *width = sim::desktop().display.width;
    *height = sim::desktop().display.height;
}

int post_event(const morvik_event* event, morvik_message failure) {
    return platform::post_answer(sim::post_event(*event), failure);
}

// Returns 0 and leaves plain untouched when the simulated desktop has no layout.
int copy_keyboard_layout(morvik_keyboard_layout* plain) {
    std::optional<platform::KeyboardLayout> layout = sim::copy_keyboard_layout();
    if (!layout) return 0;
    for (uint16_t key = 0; key < platform::virtual_key_count; ++key) platform::set_key_units(*plain, key, layout->keys[key]);
    return 1;
}

// The simulated desktop stands for one whose capture facility came with a
// later version of its system.
int screen_capture_unavailable(morvik_message reason) {
    // 1 means unavailable here, and reason is written only in that case.
    if (sim::capture_facility()) return 0;
    platform::write_message(reason, "ScreenCaptureKit absent (macOS 12.3 ou plus récent)");
    return 1;
}

int screen_unreachable(morvik_message reason) {
    std::optional<std::string> message = sim::unreachable_message();
    // Logged before the early return, so both outcomes leave a line.
    sim::log_line(message ? "screen reachable? no" : "screen reachable? yes");
    if (!message) return 0;
    platform::write_message(reason, message->c_str());
    return 1;
}

void get_shareable_displays(morvik_displays_answer answer, void* context) {
    sim::log_line("displays?");
    // Log line and scripted answer are taken on the caller's thread, so both follow the order of
    // the calls. A silent answer still uses up its place in the script.
    sim::Answer scripted = sim::next_answer(sim::Request::content);
    if (scripted.kind == sim::Answer::Kind::silent) return;
    std::vector<uint32_t> ids = sim::display_ids();
    // The lambda may run after this function has returned, so it holds copies of the ids and the
    // answer; context is only a pointer and must stay valid until then. Error and fail both take
    // the error path, fail with a default error.
    platform::run_on_platform_thread([answer, context, ids, scripted] {
        if (scripted.kind == sim::Answer::Kind::ok) return answer(context, ids.data(), ids.size(), nullptr);
        platform::answer_displays_error(answer, context, scripted.error);
    });
}

uint32_t main_display_id() {
    sim::log_line("main display id");
    return sim::main_id();
}

constexpr morvik_desktop_backend sim_backend{
    .name = "sim",
    .pointer_location = pointer_location,
    .main_display_size = main_display_size,
    .accessibility_trusted = [] { return sim::accessibility_trusted() ? 1 : 0; },
    .prompt_accessibility = sim::prompt_accessibility,
    .screen_capture_allowed = [] { return sim::screen_capture_allowed() ? 1 : 0; },
    .request_screen_capture = sim::request_screen_capture,
    .open_event_source = [] { return sim::open_event_source() ? 1 : 0; },
    .is_key_name = [](const char* name) { return sim::is_key_name(name) ? 1 : 0; },
    .post_event = post_event,
    .finish_command_events = sim::finish_command_events,
    .abandon_command_events = sim::abandon_command_events,
    .prepare_exit = sim::prepare_exit,
    .copy_keyboard_layout = copy_keyboard_layout,
    .keyboard_layout_generation = sim::keyboard_layout_generation,
    .sleep_milliseconds = sim::sleep_milliseconds,
    .screen_capture_unavailable = screen_capture_unavailable,
    .screen_unreachable = screen_unreachable,
    .get_shareable_displays = get_shareable_displays,
    .main_display_id = main_display_id,
    .list_windows = sim::list_windows,
    .activate_window = sim::activate_window,
    .read_selection = sim::read_selection,
    .write_selection = sim::write_selection,
    .accessibility_screen_origin = platform::corner_origin,
    .read_accessibility_bus_hint = platform::no_bus_hint,
    .write_accessibility_bus_hint = platform::no_bus_hint_place,
};

// Chosen at its first use, as the installed program's backend is.
std::atomic<bool> chosen{false};

}  // namespace

const morvik_desktop_backend& platform::backend() {
    chosen.store(true, std::memory_order_release);
    return sim_backend;
}

const morvik_desktop_backend* platform::chosen_backend() {
    return chosen.load(std::memory_order_acquire) ? &sim_backend : nullptr;
}
