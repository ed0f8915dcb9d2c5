// Base64: what image::base64_encode wrote decodes to the same bytes; any text
// decodes as its characters of the alphabet alone do, into 6 bits for each of
// them, leftover bits dropped, and its whole groups of four encode back as
// they were.
#include <cstdint>
#include <cstring>
#include <string>

#include "image/base64_encode.h"
#include "front/words.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using front::base64_decode;

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string encoded = image::base64_encode(data, size);
    std::string decoded = base64_decode(encoded.c_str());
    FUZZ_CHECK(decoded.size() == size && std::memcmp(decoded.data(), data, size) == 0);

    std::string bytes(reinterpret_cast<const char*>(data), size);
    const char* text = bytes.c_str();
    std::string alphabet_only;
    for (const char* p = text; *p != '\0'; ++p)
        if (in_alphabet(*p)) alphabet_only.push_back(*p);
    std::string from_text = base64_decode(text);
    FUZZ_CHECK(from_text.size() == alphabet_only.size() * 6 / 8);
    FUZZ_CHECK(from_text == base64_decode(alphabet_only.c_str()));
    // Whole groups of four characters come back as they were.
    size_t whole_groups = alphabet_only.size() / 4 * 4;
    std::string again = image::base64_encode(reinterpret_cast<const uint8_t*>(from_text.data()), from_text.size());
    FUZZ_CHECK(again.compare(0, whole_groups, alphabet_only, 0, whole_groups) == 0);
    return 0;
}
