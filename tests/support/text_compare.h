// Text as it was asked for against text as it arrived, character by character,
// and random text to ask for.
#pragma once

#include <cstddef>
#include <string>

// The code points of UTF-8 text (well-formed text only: it is ours).
std::u32string code_points(const std::string& utf8);
std::string utf8_of(char32_t code_point);
std::string utf8_of(const std::u32string& code_points);

// Characters that arrived wrong, missing or extra: the edit distance.
size_t wrong_characters(const std::string& asked, const std::string& arrived);

// Text as key presses give it to a client: Return (typed for LF, CR and
// CR LF alike) is a CR; the rest as it is.
std::string as_typed(const std::string& text);

// characters code points drawn from alphabet with this seed, as UTF-8.
std::string text_from(const std::u32string& alphabet, size_t characters, unsigned seed);
