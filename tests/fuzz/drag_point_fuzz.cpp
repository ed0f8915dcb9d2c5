// Drag points, read by scanf's rules, lie between two readings made with
// strtod: every text where a decimal number, a comma right after it and a
// second decimal number stand is taken, with those numbers; and every text
// taken has a number before its first comma and one after it (scanf may have
// read past the end of a number, as in "1e,2"), which are the point's
// coordinates. (Where "inf", "nan" and hexadecimal stand, glibc's scanf and
// strtod differ in ways no drag needs.)
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "front/words.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using front::read_drag_point;

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
bool same(const platform::Point& a, const platform::Point& b) { return same(a.x, b.x) && same(a.y, b.y); }

bool is_decimal(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    if (*text == '+' || *text == '-') ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return false;
    return (text[0] >= '0' && text[0] <= '9') || text[0] == '.';
}

// The number at the start of text, and where it ends; none when there is no number.
std::optional<double> number_at(const char* text, const char** end) {
    char* stop = nullptr;
    double value = std::strtod(text, &stop);
    *end = stop;
    if (stop == text) return std::nullopt;
    return value;
}

std::optional<platform::Point> strict_point(const char* text) {
    if (!is_decimal(text)) return std::nullopt;
    const char* end = nullptr;
    std::optional<double> x = number_at(text, &end);
    if (!x || *end != ',' || !is_decimal(end + 1)) return std::nullopt;
    std::optional<double> y = number_at(end + 1, &end);
    if (!y) return std::nullopt;
    return platform::Point{*x, *y};
}

std::optional<platform::Point> lenient_point(const char* text) {
    const char* comma = std::strchr(text, ',');
    if (comma == nullptr) return std::nullopt;
    const char* end = nullptr;
    std::optional<double> x = number_at(text, &end);
    if (!x || end > comma) return std::nullopt;
    std::optional<double> y = number_at(comma + 1, &end);
    if (!y) return std::nullopt;
    return platform::Point{*x, *y};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<platform::Point> got = read_drag_point(text.c_str());
    if (std::optional<platform::Point> strict = strict_point(text.c_str())) FUZZ_CHECK(got && same(*got, *strict));
    if (got) {
        std::optional<platform::Point> lenient = lenient_point(text.c_str());
        FUZZ_CHECK(lenient && same(*got, *lenient));
    }
    return 0;
}
