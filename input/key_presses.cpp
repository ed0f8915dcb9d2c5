#include "input/key_presses.h"

#include "input/event_source.h"
#include "input/key_names.h"
#include "platform/clock.h"
#include "platform/keyboard_layout.h"

namespace {

InputFailure post_event_with_flags(platform::EventRef event, uint64_t flags) {
    platform::set_event_flags(*event, flags);
    return platform::post_event(*event);
}

InputFailure post_key(int32_t code, bool down, uint64_t flags) {
    return post_event_with_flags(platform::create_key_event(source(), static_cast<uint16_t>(code), down), flags);
}

InputFailure post_combination_key(const Combination& combination, bool down) {
    // A key found on one layout would type something else on the next: an
    // agent's ctrl+z would become ctrl+y or ctrl+w.
    if (down && combination.layout_generation &&
        platform::keyboard_layout_generation() != *combination.layout_generation)
        return "La disposition du clavier a changé pendant la commande";
    if (combination.key_name.empty()) return post_key(combination.code, down, combination.mask);
    return post_event_with_flags(platform::create_named_key_event(source(), combination.key_name.c_str(), down),
                                 combination.mask);
}

// Of several modifiers only the first in this order is pressed: ctrl+shift presses Shift, though
// the event's flags hold both.
int32_t modifier_key_for(uint64_t mask) {
    if (mask & platform::flag_command) return key_command;
    if (mask & platform::flag_shift) return key_shift;
    if (mask & platform::flag_option) return key_option;
    return key_control;
}

}  // namespace

InputFailure press_combination(const Combination& combination, press_mode mode, int32_t count) {
    if (!combination.has_key) {
        int32_t code = modifier_key_for(combination.mask);
        if (mode != press_mode::release_only) {
            if (InputFailure failed = post_key(code, true, combination.mask)) return failed;
        }
        if (mode == press_mode::press_only) return std::nullopt;
        return post_key(code, false, 0);
    }

    int32_t repetitions = count >= 2 ? count : 1;
    for (int32_t r = 1; r <= repetitions; ++r) {
        if (mode != press_mode::release_only) {
            if (InputFailure failed = post_combination_key(combination, true)) return failed;
        }
        if (mode == press_mode::press_and_release) platform::sleep_milliseconds(15);
        if (mode != press_mode::press_only) {
            if (InputFailure failed = post_combination_key(combination, false)) return failed;
        }
        if (r < repetitions) platform::sleep_milliseconds(40);
    }
    return std::nullopt;
}
