// What every backend's table does to answer the core in plain C: a post
// failure into the caller's buffer, a capture error to a displays answer,
// what a key types into a keyboard layout (also what every PC key types).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/backend/backend.h"
#include "platform/capture.h"
#include "platform/events.h"
#include "platform/keyboard_layout.h"

namespace platform {

// 0 when the event was delivered, else 1 with the reason in failure.
inline int post_answer(const PostFailure& refused, morvik_message failure) {
    if (!refused) return 0;
    write_message(failure, refused->c_str());
    return 1;
}

inline void answer_displays_error(morvik_displays_answer answer, void* context, const CaptureError& error) {
    morvik_capture_error plain{error.user_declined ? 1 : 0, error.message ? error.message->c_str() : nullptr};
    answer(context, nullptr, 0, &plain);
}

// A refusal of the window and selection functions: its kind, with its reason in failure.
inline int refusal_answer(int kind, const std::string& reason, morvik_message failure) {
    write_message(failure, reason.c_str());
    return kind;
}

// What the key of virtual_key types, cut to the units a layout holds per key.
inline void set_key_units(morvik_keyboard_layout& layout, uint16_t virtual_key, std::u16string_view units) {
    size_t size = std::min<size_t>(units.size(), MORVIK_KEY_UNITS);
    std::copy_n(units.begin(), size, layout.units[virtual_key]);
    layout.sizes[virtual_key] = static_cast<uint8_t>(size);
}

// A desktop that tells the accessibility tree neither where windows are nor
// which bus it names: the tree's coordinates are its own, from the corner.
inline void corner_origin(double* x, double* y) {
    *x = 0;
    *y = 0;
}
inline int no_bus_hint(morvik_message) { return 0; }
inline int no_bus_hint_place(const char*) { return 0; }

}  // namespace platform
