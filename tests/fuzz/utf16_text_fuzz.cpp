// Text to type: bytes convert exactly when they are well-formed UTF-8 by the
// table of the Unicode standard, into UTF-16 that converts back to the same
// bytes; chunks cut from any UTF-16 (unpaired surrogates included) always
// advance, hold at most 16 units and no TAB, LF or CR, never part a surrogate
// pair, and stop early only for one of those reasons.
#include <cstdint>
#include <optional>
#include <string>

#include "input/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using input::chunk_end;
using input::chunk_limit;
using input::utf8_to_utf16;

bool is_high(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool is_line_control(char16_t unit) { return unit == u'\t' || unit == u'\n' || unit == u'\r'; }

bool in(uint8_t byte, uint8_t low, uint8_t high) { return byte >= low && byte <= high; }

// Well-formed byte sequences, as the Unicode standard tabulates them: each
// lead byte with the range its second byte may take.
bool well_formed(const uint8_t* p, size_t size) {
    size_t i = 0;
    while (i < size) {
        uint8_t lead = p[i];
        size_t length = 0;
        uint8_t second_low = 0x80, second_high = 0xBF;
        if (lead <= 0x7F) {
            length = 1;
        } else if (in(lead, 0xC2, 0xDF)) {
            length = 2;
        } else if (lead == 0xE0) {
            length = 3, second_low = 0xA0;
        } else if (in(lead, 0xE1, 0xEC) || in(lead, 0xEE, 0xEF)) {
            length = 3;
        } else if (lead == 0xED) {
            length = 3, second_high = 0x9F;
        } else if (lead == 0xF0) {
            length = 4, second_low = 0x90;
        } else if (in(lead, 0xF1, 0xF3)) {
            length = 4;
        } else if (lead == 0xF4) {
            length = 4, second_high = 0x8F;
        } else {
            return false;
        }
        if (size - i < length) return false;
        if (length > 1 && !in(p[i + 1], second_low, second_high)) return false;
        for (size_t k = 2; k < length; ++k)
            if (!in(p[i + k], 0x80, 0xBF)) return false;
        i += length;
    }
    return true;
}

std::string to_utf8(const std::u16string& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t code = units[i];
        if (is_high(units[i])) {
            FUZZ_CHECK(i + 1 < units.size() && is_low(units[i + 1]));
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00u);
        } else {
            FUZZ_CHECK(!is_low(units[i]));
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | code >> 6));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | code >> 12));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | code >> 18));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

// Walks the units as typing does: line controls one by one, the rest in chunks.
void check_chunks(const std::u16string& units) {
    size_t i = 0;
    while (i < units.size()) {
        if (is_line_control(units[i])) {
            ++i;
            continue;
        }
        size_t end = chunk_end(units, i);
        FUZZ_CHECK(end > i && end <= units.size() && end - i <= chunk_limit);
        for (size_t k = i; k < end; ++k) FUZZ_CHECK(!is_line_control(units[k]));
        if (end < units.size()) {
            FUZZ_CHECK(!(is_high(units[end - 1]) && is_low(units[end])));
            // A high surrogate that would end the chunk goes into the next one,
            // or alone when a line control follows it.
            bool held_back = is_high(units[end]) && (end - i == chunk_limit - 1 ||
                                                     (end + 1 < units.size() && is_line_control(units[end + 1])));
            FUZZ_CHECK(is_line_control(units[end]) || end - i == chunk_limit || held_back);
        }
        i = end;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<std::u16string> units = utf8_to_utf16(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(units.has_value() == well_formed(data, size));
    if (units) {
        FUZZ_CHECK(to_utf8(*units) == std::string(reinterpret_cast<const char*>(data), size));
        check_chunks(*units);
    }
    // The same bytes read as UTF-16 units, pairs or not.
    std::u16string raw;
    for (size_t i = 0; i + 1 < size; i += 2) raw.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    check_chunks(raw);
    return 0;
}
