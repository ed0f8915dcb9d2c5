#include "input/key_presses.h"

#include <algorithm>
#include <vector>

#include "input/event_source.h"
#include "input/input_failure.h"
#include "input/key_names.h"
#include "platform/clock.h"
#include "platform/keyboard_layout.h"

namespace {

void post_event_with_flags(platform::EventRef event, uint64_t flags) {
    platform::set_event_flags(*event, flags);
    post_or_throw(*event);
}

void post_key(int32_t code, bool down, uint64_t flags) {
    post_event_with_flags(platform::create_key_event(source(), static_cast<uint16_t>(code), down), flags);
}

void post_combination_key(const Combination& combination, bool down) {
    // A key found on one layout would type something else on the next: an
    // agent's ctrl+z would become ctrl+y or ctrl+w.
    if (down && combination.layout_generation &&
        platform::keyboard_layout_generation() != *combination.layout_generation)
        throw input_failure(platform::layout_changed_message);
    if (combination.key_name.empty())
        post_key(combination.code, down, combination.mask);
    else
        post_event_with_flags(platform::create_named_key_event(source(), combination.key_name.c_str(), down),
                              combination.mask);
}

// The keys of the layout that keydown pressed, by the character each was
// found for: keyup lets go of the key that went down, also when the layout
// changed in between (keydown z on a US layout, then a German one, where
// another key types z).
struct LayoutKeyDown {
    char character;
    int32_t code;
};

std::vector<LayoutKeyDown>& layout_keys_down() {
    // Never destroyed: the process ends with live threads and no static destructors.
    static auto* keys = new std::vector<LayoutKeyDown>;
    return *keys;
}

auto layout_key_down(char character) {
    return std::find_if(layout_keys_down().begin(), layout_keys_down().end(),
                        [&](const LayoutKeyDown& key) { return key.character == character; });
}

// The combination's key as it went down, for its release.
Combination as_pressed(Combination combination) {
    auto down = layout_key_down(combination.layout_character);
    if (combination.layout_character == 0 || down == layout_keys_down().end()) return combination;
    combination.code = down->code;
    // Released as it was pressed: no layout since then is the one it was found on.
    combination.layout_generation.reset();
    layout_keys_down().erase(down);
    return combination;
}

void note_layout_key_down(const Combination& combination) {
    if (combination.layout_character == 0) return;
    auto down = layout_key_down(combination.layout_character);
    if (down != layout_keys_down().end()) layout_keys_down().erase(down);
    layout_keys_down().push_back({combination.layout_character, combination.code});
}

int32_t modifier_key_for(uint64_t mask) {
    if (mask & platform::flag_command) return key_command;
    if (mask & platform::flag_shift) return key_shift;
    if (mask & platform::flag_option) return key_option;
    return key_control;
}

}  // namespace

void press_combination(const Combination& combination, press_mode mode, int32_t count) {
    if (!combination.has_key) {
        int32_t code = modifier_key_for(combination.mask);
        if (mode != press_mode::release_only) post_key(code, true, combination.mask);
        if (mode == press_mode::press_only) return;
        post_key(code, false, 0);
        return;
    }

    if (mode == press_mode::release_only) {
        post_combination_key(as_pressed(combination), false);
        return;
    }
    int32_t repetitions = count >= 2 ? count : 1;
    for (int32_t r = 1; r <= repetitions; ++r) {
        post_combination_key(combination, true);
        if (mode == press_mode::press_only) {
            note_layout_key_down(combination);
            return;
        }
        platform::sleep_milliseconds(15);
        post_combination_key(combination, false);
        if (r < repetitions) platform::sleep_milliseconds(40);
    }
}
