// The functions of a backend's table that the Linux backends on a process
// desktop (process_desktop.h) answer alike, made for one backend from its
// with_desktop and what it tells apart: each backend keeps only the latter.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/backend_answers.h"
#include "platform/backend/serial_queue.h"
#include "platform/capture.h"
#include "platform/desktop.h"
#include "platform/events.h"
#include "platform/keyboard_layout.h"
#include "platform/linux/shared/pc_key_codes.h"
#include "platform/linux/shared/process_desktop.h"

namespace platform {

// Where this process last put the pointer (no client may ask a Wayland
// compositor where it is): 1, else 0 with x and y untouched.
template <typename Desktop, WithDesktop<Desktop> with_desktop, std::optional<Point> (*last_position)(Desktop&)>
int pointer_location(double* x, double* y) {
    std::optional<Point> known;
    std::string why;
    with_desktop([&](Desktop& desktop) { known = last_position(desktop); }, why);
    if (!known) return 0;
    *x = known->x;
    *y = known->y;
    return 1;
}

// The last_position of a desktop that keeps the pointer's place itself.
template <typename Desktop>
std::optional<Point> kept_position(Desktop& desktop) {
    return desktop.last_position;
}

// 0 when the desktop can be reached, else 1 with the reason in reason.
template <typename Desktop, WithDesktop<Desktop> with_desktop>
int screen_unreachable(morvik_message reason) {
    std::string why;
    if (with_desktop([](Desktop&) {}, why)) return 0;
    write_message(reason, why.c_str());
    return 1;
}

// The table's post_event over the backend's own.
template <PostFailure (*post)(const morvik_event&)>
int post_event_answer(const morvik_event* event, morvik_message failure) {
    return post_answer(post(*event), failure);
}

// What each PC key types with no modifier held, once ready (false, with why,
// when the layout cannot be had) has made the desktop's layout current.
template <typename Desktop, WithDesktop<Desktop> with_desktop, bool (*ready)(Desktop&, std::string&),
          std::u32string (*characters)(Desktop&, uint8_t keycode)>
int copy_keyboard_layout(morvik_keyboard_layout* layout) {
    bool copied = false;
    std::string reached_why;
    with_desktop(
        [&](Desktop& desktop) {
            std::string why;
            if (!ready(desktop, why)) return;
            set_pc_keys(*layout, [&](uint8_t keycode) { return characters(desktop, keycode); });
            copied = true;
        },
        reached_why);
    return copied ? 1 : 0;
}

// A capture error that says only why.
inline CaptureError capture_error_saying(std::string why) { return {.message = std::move(why)}; }

// The displays that capture may ask for, answered on the platform thread:
// displays_of adds their ids (false, with why, when there are none to give);
// a desktop out of reach, or none to give, is answered with error_of(why).
template <typename Desktop, WithDesktop<Desktop> with_desktop,
          bool (*displays_of)(Desktop&, std::vector<uint32_t>& ids, std::string& why),
          CaptureError (*error_of)(std::string why) = capture_error_saying>
void get_shareable_displays(morvik_displays_answer answer, void* context) {
    run_on_platform_thread([answer, context] {
        std::vector<uint32_t> ids;
        std::string why;
        bool found = false;
        bool reached = with_desktop([&](Desktop& desktop) { found = displays_of(desktop, ids, why); }, why);
        if (reached && found) return answer(context, ids.data(), ids.size(), nullptr);
        answer_displays_error(answer, context, error_of(why));
    });
}

}  // namespace platform
