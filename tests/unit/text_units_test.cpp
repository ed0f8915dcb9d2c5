// UTF-8 to UTF-16 conversion, chunk cutting and the lenient base64 decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/words.h"
#include "input/text.h"

namespace {

using front::base64_decode;
using input::chunk_end;
using input::utf8_to_utf16;

struct Utf8Case {
    // A std::string rather than a C string, so that a case can hold a NUL in its middle.
    std::string bytes;
    bool valid;
    std::u16string units;
};

TEST(Utf8ToUtf16, ConvertsValidTextAndRejectsEverythingElse) {
    const std::vector<Utf8Case> cases = {
        {"", true, u""},
        {"ab", true, u"ab"},
        {std::string("a\0b", 3), true, std::u16string(u"a\0b", 3)},
        {"\xC3\xA9", true, u"\u00E9"},
        {"\xE2\x82\xAC", true, u"\u20AC"},
        {"\xF0\x9F\x98\x80", true, u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
        {"\xC3", false, u""},              // cut sequence
        {"\xC0\xAF", false, u""},          // overlong slash
        {"\xE0\x80\xAF", false, u""},      // overlong, three bytes
        {"\xED\xA0\x80", false, u""},      // encoded surrogate
        {"\xF4\x90\x80\x80", false, u""},  // above U+10FFFF
        {"\x80", false, u""},              // lone continuation byte
        {"a\xFF" "b", false, u""},
        {"\xE2\x82", false, u""},
    };
    for (const Utf8Case& c : cases) {
        auto units = utf8_to_utf16(c.bytes.data(), c.bytes.size());
        // An assertion that ends the test, because the comparison below dereferences the result.
        ASSERT_EQ(units.has_value(), c.valid) << testing::PrintToString(c.bytes);
        if (c.valid) {
            EXPECT_EQ(*units, c.units) << testing::PrintToString(c.bytes);
        }
    }
}

// Cuts the whole text into chunks the way typing walks it, skipping the units
// that are pressed as keys.
std::vector<size_t> chunk_sizes(const std::u16string& text) {
    std::vector<size_t> sizes;
    size_t i = 0;
    // The walk ends only if chunk_end returns an index above i; returning i itself would loop
    // forever.
    while (i < text.size()) {
        // TAB, LF and CR belong to no chunk, so the sizes do not add up to the text's length when
        // it has some.
        if (text[i] == 9 || text[i] == 10 || text[i] == 13) {
            ++i;
            continue;
        }
        size_t end = chunk_end(text, i);
        sizes.push_back(end - i);
        i = end;
    }
    return sizes;
}

struct ChunkCase {
    const char* what;
    std::u16string text;
    std::vector<size_t> sizes;
};

// With 15 letters, a pair and "zz", the 16th unit would be the pair's first half, so the chunk
// stops at 15 and the next takes the pair and "zz", 4 units. A lone high surrogate in 16th place
// is held back the same way, though the "z" after it completes no pair. At the very end of the
// text it stays in its chunk.
TEST(ChunkEnd, CutsAtSixteenUnitsAndLineControlsWithoutSplittingPairs) {
    const std::u16string letters15 = u"abcdefghijklmno";
    const std::u16string pair = u"\U0001F600";
    const std::vector<ChunkCase> cases = {
        {"40 letters", std::u16string(40, u'x'), {16, 16, 8}},
        {"16 letters", std::u16string(16, u'x'), {16}},
        {"line controls end chunks", u"ab\tcd\ref\ngh", {2, 2, 2, 2}},
        {"pair after 15 letters, more text", letters15 + pair + u"zz", {15, 4}},
        {"pair after 15 letters, nothing else", letters15 + pair, {15, 2}},
        {"high surrogate before TAB goes alone", std::u16string(1, u'\xD83D') + u"\t", {1}},
        {"high surrogate before LF after text", u"ab" + std::u16string(1, u'\xD83D') + u"\n", {2, 1}},
        {"high surrogate at the very end stays", u"ab" + std::u16string(1, u'\xD83D'), {3}},
        {"high surrogate as 16th unit of a longer text", letters15 + std::u16string(1, u'\xD83D') + u"z", {15, 2}},
        {"control characters other than line ones are text", u"a\x1b\b" + std::u16string(1, u'\0'), {4}},
    };
    for (const ChunkCase& c : cases) EXPECT_EQ(chunk_sizes(c.text), c.sizes) << c.what;
}

// Each letter of the alphabet adds 6 bits and each full 8 give a byte. "YWI" holds 18 bits: two
// bytes, and 2 bits dropped. "YQ==YQ==" reads as YQYQ, 24 bits, hence three bytes. A single "Y"
// never fills a byte. The "-" and "_" of the URL alphabet are skipped, not decoded.
TEST(Base64Decode, SkipsWhatIsOutsideTheAlphabetAndDropsLeftoverBits) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"YWI=", "ab"},
        {"YWI", "ab"},
        {"====", ""},
        {"", ""},
        {"YQ==YQ==", std::string("a\x06\x10", 3)},  // the pad does not end the stream
        {"Y W\nI=", "ab"},
        {"-_YWI\xC3\xA9", "ab"},
        {"w6k=", "\xC3\xA9"},
        {"AAEC/f7/", std::string("\x00\x01\x02\xFD\xFE\xFF", 6)},
        {"Y", ""},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(base64_decode(text), bytes) << text;
}

}  // namespace
