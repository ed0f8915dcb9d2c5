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

void press_key(int32_t code) {
    for (bool down : {true, false}) {
        platform::EventRef event = platform::create_key_event(source(), static_cast<uint16_t>(code), down);
        platform::set_event_flags(*event, 0);
        post_or_throw(*event);
    }
}

// ahead: the text after the chunk, as much as the desktop is told of.
void post_chunk(const char16_t* units, size_t count, size_t ahead) {
    for (bool down : {true, false}) {
        platform::EventRef event = platform::create_key_event(source(), 0, down);
        platform::set_unicode_string(*event, units, count);
        if (down) platform::set_text_ahead(*event, units + count, ahead);
        post_or_throw(*event);
    }
}

}  // namespace

void type_text(const std::u16string& units) {
    size_t i = 0;
    while (i < units.size()) {
        char16_t unit = units[i];
        if (unit == 9) {
            press_key(key_tab);
            i += 1;
        } else if (unit == 10) {
            press_key(key_return);
            i += 1;
        } else if (unit == 13) {
            i += (i + 1 < units.size() && units[i + 1] == 10) ? 2 : 1;
            press_key(key_return);
        } else {
            size_t end = chunk_end(units, i);
            post_chunk(units.data() + i, end - i, std::min(units.size() - end, text_ahead_units));
            i = end;
        }
        platform::sleep_milliseconds(pause_after_pair_ms);
    }
}
