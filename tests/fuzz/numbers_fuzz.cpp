// Numeric arguments: read_int and read_double against readings of the same
// text made another way (digit by digit; std::from_chars), so both keep to
// what their comments promise for any text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "front/words.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using front::read_double;
using front::read_int;

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Leading white space and a sign, as strtol and strtod skip them.
std::string_view after_sign(std::string_view text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    return text.substr(i);
}

int64_t expected_int(std::string_view text) {
    bool negative = false;
    std::string_view digits = after_sign(text, negative);
    int64_t magnitude = 0;
    for (size_t i = 0; i < digits.size() && is_digit(digits[i]); ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (digits[i] - '0'), int64_t{1} << 40);
    int64_t value = negative ? -magnitude : magnitude;
    return std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

void check_double(std::string_view text, double got) {
    FUZZ_CHECK(!std::isnan(got));
    bool negative = false;
    std::string_view number = after_sign(text, negative);
    bool decimal = (!number.empty() && is_digit(number[0])) ||
                   (number.size() >= 2 && number[0] == '.' && is_digit(number[1]));
    bool hexadecimal = number.size() >= 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X');
    if (!decimal || hexadecimal) {
        FUZZ_CHECK(got == 0);
        return;
    }
    double value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    FUZZ_CHECK(end != number.data());
    if (error == std::errc::result_out_of_range) {
        // Beyond the range of double: infinity or a value too small to keep.
        FUZZ_CHECK(std::isinf(got) || std::fabs(got) < std::numeric_limits<double>::min());
        return;
    }
    FUZZ_CHECK(got == (negative ? -value : value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Arguments are C strings: the text ends at the first zero byte.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string_view text(bytes.c_str());
    FUZZ_CHECK(read_int(bytes.c_str()) == expected_int(text));
    check_double(text, read_double(bytes.c_str()));
    return 0;
}
