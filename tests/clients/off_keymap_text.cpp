#include "tests/clients/off_keymap_text.h"

#include <algorithm>
#include <random>

#include "tests/support/text_compare.h"

namespace {

// Four hundred distinct characters: Cyrillic, Greek, Armenian and Georgian
// letters, then CJK ideographs, so far more than the spare keys hold at once.
std::u32string alphabet() {
    std::u32string letters;
    auto add = [&](char32_t first, char32_t last) {
        for (char32_t c = first; c <= last; ++c) letters.push_back(c);
    };
    add(U'\u0410', U'\u044f');  // Cyrillic А to я
    add(U'\u0391', U'\u03a1');  // Greek Α to Ρ (U+03A2 is unassigned)
    add(U'\u03a3', U'\u03a9');
    add(U'\u03b1', U'\u03c9');
    add(U'\u0561', U'\u0586');  // Armenian ա to ֆ
    add(U'\u10d0', U'\u10f0');  // Georgian ა to ჰ
    add(U'\u4e00', U'\u4e00' + static_cast<char32_t>(400 - letters.size() - 1));
    return letters;
}

}  // namespace

std::string distinct_off_keymap_text(unsigned seed) {
    std::u32string letters = alphabet();
    std::mt19937 random(seed);
    std::shuffle(letters.begin(), letters.end(), random);
    return utf8_of(letters);
}

std::string off_keymap_text(size_t characters, unsigned seed) {
    std::u32string letters = alphabet();
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, letters.size() - 1);
    std::u32string text;
    for (size_t i = 0; i < characters; ++i) text.push_back(letters[pick(random)]);
    return utf8_of(text);
}

size_t off_keymap_alphabet_size() { return alphabet().size(); }
