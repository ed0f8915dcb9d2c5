// Modifier lists: the mask holds only modifier flags, and it does not change
// with letter case, with "," for "+", or with what lies past the 127th byte;
// a list joined from two lists gives both lists' flags.
#include <cstdint>
#include <string>

#include "input/keys.h"
#include "platform/events.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using input::flags_of;

constexpr uint64_t all_flags =
    platform::flag_shift | platform::flag_control | platform::flag_option | platform::flag_command;
constexpr size_t list_limit = 127;

std::string with_each_char(std::string text, char (*change)(char)) {
    for (char& c : text) c = change(c);
    return text;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char comma_for_plus(char c) { return c == '+' ? ',' : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string list(bytes.c_str());
    uint64_t mask = flags_of(list.c_str());

    FUZZ_CHECK((mask & ~all_flags) == 0);
    FUZZ_CHECK(flags_of(with_each_char(list, upper).c_str()) == mask);
    FUZZ_CHECK(flags_of(with_each_char(list, lower).c_str()) == mask);
    FUZZ_CHECK(flags_of(with_each_char(list, comma_for_plus).c_str()) == mask);
    FUZZ_CHECK(flags_of(list.substr(0, list_limit).c_str()) == mask);

    // Halves joined by "+" within the limit: the flags of both halves.
    if (list.size() + 1 <= list_limit) {
        std::string first = list.substr(0, list.size() / 2);
        std::string second = list.substr(list.size() / 2);
        uint64_t joined = flags_of((first + "+" + second).c_str());
        FUZZ_CHECK(joined == (flags_of(first.c_str()) | flags_of(second.c_str())));
    }
    return 0;
}
