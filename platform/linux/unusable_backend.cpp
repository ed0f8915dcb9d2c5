#include "platform/linux/unusable_backend.h"

#include <cstdio>

#include "platform/backend/backend_answers.h"
#include "platform/backend/posix_clock.h"
#include "platform/backend/serial_queue.h"
#include "platform/messages.h"

namespace platform {

namespace {

// Set once, before the table is given out.
const std::string* the_reason = nullptr;

void tell() { std::fprintf(stderr, "%s\n", messages::format(messages::program_prefix, *the_reason).c_str()); }

int pointer_location(double*, double*) {
    tell();
    return 0;
}

void main_display_size(double* width, double* height) {
    *width = 0;
    *height = 0;
}

int refuse_permission() {
    tell();
    return 0;
}

int refuse() { return 0; }
void do_nothing() {}

int post_event(const morvik_event*, morvik_message failure) { return post_answer(*the_reason, failure); }

int screen_unreachable(morvik_message reason) {
    write_message(reason, the_reason->c_str());
    return 1;
}

void get_shareable_displays(morvik_displays_answer answer, void* context) {
    run_on_platform_thread([answer, context] {
        answer_displays_error(answer, context, {.message = *the_reason});
    });
}

// No desktop: no windows and no selections either, for the same reason.
int refuse_with_the_reason(morvik_message failure) {
    return refusal_answer(MORVIK_REFUSED_DESKTOP, *the_reason, failure);
}

constexpr morvik_desktop_backend unusable{
    .name = "unusable",
    .pointer_location = pointer_location,
    .main_display_size = main_display_size,
    .accessibility_trusted = refuse_permission,
    .prompt_accessibility = do_nothing,
    .screen_capture_allowed = refuse,
    .request_screen_capture = do_nothing,
    .open_event_source = refuse,
    .is_key_name = [](const char*) { return 0; },
    .post_event = post_event,
    .finish_command_events = do_nothing,
    .abandon_command_events = do_nothing,
    .prepare_exit = do_nothing,
    .copy_keyboard_layout = [](morvik_keyboard_layout*) { return 0; },
    .keyboard_layout_generation = [] { return uint64_t{0}; },
    .sleep_milliseconds = sleep_for,
    .screen_capture_unavailable = [](morvik_message) { return 0; },  // told as a screen that cannot be reached
    .screen_unreachable = screen_unreachable,
    .get_shareable_displays = get_shareable_displays,
    .main_display_id = [] { return uint32_t{0}; },
    .list_windows = [](morvik_window_answer, void*, morvik_message failure) { return refuse_with_the_reason(failure); },
    .activate_window = [](const char*, morvik_message failure) { return refuse_with_the_reason(failure); },
    .read_selection = [](int32_t, morvik_text_answer, void*, morvik_message failure) {
        return refuse_with_the_reason(failure);
    },
    .write_selection = [](int32_t, const char*, size_t, morvik_message failure) {
        return refuse_with_the_reason(failure);
    },
    .accessibility_screen_origin = platform::corner_origin,
    .read_accessibility_bus_hint = platform::no_bus_hint,
    .write_accessibility_bus_hint = platform::no_bus_hint_place,
};

}  // namespace

const morvik_desktop_backend& unusable_backend(std::string reason) {
    the_reason = new std::string(std::move(reason));
    return unusable;
}

}  // namespace platform
