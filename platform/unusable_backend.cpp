/*
 * Stands in for a desktop that cannot be used: the table's functions refuse, do nothing or answer
 * zero, apart from the sleep, which is the ordinary one. unusable_backend stores the reason before
 * it returns the table, and the functions that report a failure read it from there.
 */
#include "platform/unusable_backend.h"

#include <cstdio>

#include "platform/backend_answers.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/serial_queue.h"

namespace platform {

namespace {

// Set once, before the table is given out.
const std::string* the_reason = nullptr;

void tell() { std::fprintf(stderr, "morvik-input : %s\n", the_reason->c_str()); }

int pointer_location(double*, double*) {
    tell();
    return 0;
}

void main_display_size(double* width, double* height) {
    *width = 0;
    *height = 0;
}

// Prints the reason, unlike refuse, which fails silently.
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
    // The job may run after this function has returned, so answer and context are captured by
    // value, and what context points to must still exist then.
    run_on_platform_thread([answer, context] {
        answer_displays_error(answer, context, {.message = *the_reason});
    });
}

// Filled by position, so the entries must keep the order of the struct's members.
constexpr morvik_desktop_backend unusable{
    "unusable",
    pointer_location,
    main_display_size,
    refuse_permission,
    do_nothing,
    refuse,
    do_nothing,
    refuse,
    [](const char*) { return 0; },
    post_event,
    do_nothing,
    do_nothing,
    do_nothing,
    [](morvik_keyboard_layout*) { return 0; },
    [] { return uint64_t{0}; },
    sleep_for,
    [](morvik_message) { return 0; },  // told as a screen that cannot be reached
    screen_unreachable,
    get_shareable_displays,
    [] { return uint32_t{0}; },
};

}  // namespace

const morvik_desktop_backend& unusable_backend(std::string reason) {
    // Never freed, because the table's functions can need it until the process ends.
    the_reason = new std::string(std::move(reason));
    return unusable;
}

}  // namespace platform
