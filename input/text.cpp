/*
 * Reads UTF-8 strictly into UTF-16 units and types them as key events. type_text walks the units
 * from front to back: TAB, LF and CR go to press_key as real keys, and any other unit starts a
 * piece that chunk_end measures and post_chunk sends. Each piece is a key pressed and released,
 * followed by a pause and, when asked for, a progress report. A failed event ends the typing
 * before its piece is counted.
 */
#include "input/text.h"

#include <algorithm>
#include <cstdint>

#include "input/keys.h"
#include "platform/clock.h"

namespace input {

namespace {

constexpr int pause_after_pair_ms = 8;
// How much of the text after a chunk goes with it, for a desktop that needs to
// prepare keys that long before they are pressed: four chunks.
constexpr size_t text_ahead_units = 64;

bool is_line_control(char16_t unit) { return unit == 9 || unit == 10 || unit == 13; }
bool is_high_surrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool is_low_surrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

// The characters of units[from, to): every unit but the second half of a pair.
uint64_t characters(const std::u16string& units, size_t from, size_t to) {
    // A lone high surrogate counts as one character, and a pair counts once, through its first
    // half.
    return static_cast<uint64_t>(std::count_if(units.begin() + static_cast<std::ptrdiff_t>(from),
                                               units.begin() + static_cast<std::ptrdiff_t>(to),
                                               [](char16_t unit) { return !is_low_surrogate(unit); }));
}

Failure press_key(int32_t code) {
    for (bool down : {true, false}) {
        platform::EventRef event = platform::create_key_event(source(), static_cast<uint16_t>(code), down);
        // Flags are set to 0 explicitly, so that the key is sent as plain Tab or Return.
        platform::set_event_flags(*event, 0);
        if (Failure failed = platform::post_event(*event)) return failed;
    }
    return std::nullopt;
}

// ahead: the text after the chunk, as much as the desktop is told of.
Failure post_chunk(const char16_t* units, size_t count, size_t ahead) {
    for (bool down : {true, false}) {
        platform::EventRef event = platform::create_key_event(source(), 0, down);
        platform::set_unicode_string(*event, units, count);
        // Only the press carries the text ahead; the release repeats just the chunk's own units.
        if (down) platform::set_text_ahead(*event, units + count, ahead);
        if (Failure failed = platform::post_event(*event)) return failed;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::u16string> utf8_to_utf16(const char* bytes, size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::u16string units;
    // Enough for any input: one to three bytes give one unit and four bytes give two, so there are
    // never more units than bytes.
    units.reserve(length);
    size_t i = 0;
    while (i < length) {
        unsigned char lead = p[i];
        size_t extra = 0;
        uint32_t code = 0;
        uint32_t smallest = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, code = lead & 0x1Fu, smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, code = lead & 0x0Fu, smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, code = lead & 0x07u, smallest = 0x10000;
        } else {
            // Refuses bytes that cannot lead: continuation bytes 0x80 to 0xBF, 0xC0 and 0xC1,
            // which could only start overlong forms, and 0xF5 upwards, which would pass U+10FFFF.
            return std::nullopt;
        }
        // i is below length here, so the subtraction cannot wrap.
        if (length - i - 1 < extra) return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char next = p[i + k];
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            code = (code << 6) | (next & 0x3Fu);
        }
        // The lead byte alone does not rule these out: E0 80 80 decodes to 0, ED A0 80 to 0xD800
        // and F4 90 80 80 to 0x110000.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and lower ten bits 0xDE00.
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return units;
}

// Needs i on a unit that is not TAB, LF or CR, as type_text ensures; the loop then takes at least
// one unit before units[e - 1] is read. If the sixteenth unit is a high surrogate, the chunk ends
// after fifteen and the next one starts with the whole pair.
size_t chunk_end(const std::u16string& units, size_t i) {
    size_t e = i;
    while (e < units.size() && !is_line_control(units[e]) && e - i < chunk_limit) ++e;
    bool ran_to_end = e == units.size();
    if (!ran_to_end && is_high_surrogate(units[e - 1])) --e;
    // A high surrogate right before TAB, LF or CR goes out alone.
    if (e == i) e = i + 1;
    return e;
}

Failure type_text(const std::u16string& units, const Progress& progress) {
    uint64_t total = progress ? characters(units, 0, units.size()) : 0;
    uint64_t typed = 0;
    size_t i = 0;
    size_t counted = 0;  // the units counted into typed
    while (i < units.size()) {
        char16_t unit = units[i];
        Failure failed;
        if (unit == 9) {
            failed = press_key(key_tab);
            i += 1;
        } else if (unit == 10) {
            failed = press_key(key_return);
            i += 1;
        } else if (unit == 13) {
            // CR LF is one line break: both units are passed over for a single Return, though
            // progress counts them as two characters.
            i += (i + 1 < units.size() && units[i + 1] == 10) ? 2 : 1;
            failed = press_key(key_return);
        } else {
            size_t end = chunk_end(units, i);
            // With 100 units of plain text, the first chunk ends at 16 and announces 64 more; the
            // one ending at 64 announces the remaining 36.
            failed = post_chunk(units.data() + i, end - i, std::min(units.size() - end, text_ahead_units));
            i = end;
        }
        if (failed) return failed;
        platform::sleep_milliseconds(pause_after_pair_ms);
        if (progress) {
            // Counts just the units passed in this round. The ranges join without gaps, so typed
            // equals total after the last piece.
            typed += characters(units, counted, i);
            counted = i;
            progress(typed, total);
        }
    }
    return std::nullopt;
}

}  // namespace input
