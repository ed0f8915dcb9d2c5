/*
 * Decodes UTF-8, measures how far two texts differ and makes repeatable random text.
 * wrong_characters() compares code points, so a wrong multi-byte character counts once, not once
 * per byte.
 */
#include "tests/support/text_compare.h"

#include <algorithm>
#include <random>
#include <vector>

#include "platform/linux/shared/unicode_units.h"

std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        size_t extra = lead < 0x80 ? 0 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
        // For the bytes c3 a9, extra is 1, the mask 1f leaves 3, and (3 << 6) | 29 gives e9.
        char32_t c = extra == 0 ? lead : lead & (0x3f >> extra);
        for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3f);
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

std::string utf8_of(char32_t c) { return platform::utf8_of(std::u32string_view(&c, 1)); }

std::string utf8_of(const std::u32string& code_points) {
    std::string out;
    for (char32_t c : code_points) out += utf8_of(c);
    return out;
}

size_t wrong_characters(const std::string& asked, const std::string& arrived) {
    std::u32string a = code_points(asked);
    std::u32string b = code_points(arrived);
    // One row of the edit distance table is enough: diagonal keeps the value that the previous
    // pass had at j - 1, before it was overwritten. "abc" against "ac" gives 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string as_typed(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Dropping this CR leaves the LF to become the only CR: "a\r\nb" gives "a\rb".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    return out;
}

std::string text_from(const std::u32string& alphabet, size_t characters, unsigned seed) {
    std::mt19937 random(seed);
    // Both bounds are inclusive. The alphabet must not be empty, or size() - 1 wraps around.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (size_t i = 0; i < characters; ++i) text += utf8_of(alphabet[pick(random)]);
    return text;
}
