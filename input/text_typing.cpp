#include "input/text_typing.h"

#include <algorithm>

#include "input/event_source.h"
#include "input/key_names.h"
#include "input/utf16_text.h"
#include "platform/clock.h"

namespace {

constexpr int pause_after_pair_ms = 8;
// How much of the text after a chunk goes with it, for a desktop that needs to
// prepare keys that long before they are pressed: four chunks.
constexpr size_t text_ahead_units = 64;

InputFailure press_key(int32_t code) {
    for (bool down : {true, false}) {
        platform::EventRef event = platform::create_key_event(source(), static_cast<uint16_t>(code), down);
        platform::set_event_flags(*event, 0);
        if (InputFailure failed = platform::post_event(*event)) return failed;
    }
    return std::nullopt;
}

// ahead: the text after the chunk, as much as the desktop is told of.
InputFailure post_chunk(const char16_t* units, size_t count, size_t ahead) {
    for (bool down : {true, false}) {
        platform::EventRef event = platform::create_key_event(source(), 0, down);
        platform::set_unicode_string(*event, units, count);
        if (down) platform::set_text_ahead(*event, units + count, ahead);
        if (InputFailure failed = platform::post_event(*event)) return failed;
    }
    return std::nullopt;
}

}  // namespace

InputFailure type_text(const std::u16string& units) {
    size_t i = 0;
    while (i < units.size()) {
        char16_t unit = units[i];
        InputFailure failed;
        if (unit == 9) {
            failed = press_key(key_tab);
            i += 1;
        } else if (unit == 10) {
            failed = press_key(key_return);
            i += 1;
        } else if (unit == 13) {
            i += (i + 1 < units.size() && units[i + 1] == 10) ? 2 : 1;
            failed = press_key(key_return);
        } else {
            size_t end = chunk_end(units, i);
            failed = post_chunk(units.data() + i, end - i, std::min(units.size() - end, text_ahead_units));
            i = end;
        }
        if (failed) return failed;
        platform::sleep_milliseconds(pause_after_pair_ms);
    }
    return std::nullopt;
}
