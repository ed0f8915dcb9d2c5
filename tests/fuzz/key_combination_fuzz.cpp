// Key combinations, looked up on the simulated desktop's US layout: the
// combination of a text is what its parts (of the first 255 bytes, split at
// "+") give one by one: the union of their modifiers, the last key, or the
// failure of the first part that names no key, with that part in the message.
// A key outside the table is a key name of the desktop.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/keys.h"
#include "platform/events.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using input::Combination;
using input::parse_combination;

constexpr uint64_t all_flags =
    platform::flag_shift | platform::flag_control | platform::flag_option | platform::flag_command;
constexpr size_t combination_limit = 255;
constexpr std::string_view unknown_key = "Touche inconnue : ";

// The combination, or the message of the failure.
struct Outcome {
    std::optional<Combination> combination;
    std::string message;
};

Outcome parse(const std::string& text) {
    Outcome outcome;
    outcome.combination = parse_combination(text.c_str(), outcome.message);
    return outcome;
}

std::vector<std::string> parts_of(std::string_view text) {
    std::vector<std::string> parts;
    for (;;) {
        size_t plus = text.find('+');
        parts.emplace_back(text.substr(0, plus));
        if (plus == std::string_view::npos) return parts;
        text.remove_prefix(plus + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text(bytes.c_str());
    Outcome whole = parse(text);

    Combination folded;
    std::optional<std::string> first_failure;
    for (const std::string& part : parts_of(std::string_view(text).substr(0, combination_limit))) {
        if (part.empty()) continue;
        Outcome alone = parse(part);
        if (!alone.combination) {
            FUZZ_CHECK(alone.message == std::string(unknown_key) + part);
            first_failure = alone.message;
            break;
        }
        folded.mask |= alone.combination->mask;
        if (alone.combination->has_key) {
            folded.has_key = true;
            folded.code = alone.combination->code;
            folded.key_name = alone.combination->key_name;
        }
    }

    if (first_failure) {
        FUZZ_CHECK(!whole.combination);
        FUZZ_CHECK(whole.message == *first_failure);
        return 0;
    }
    FUZZ_CHECK(whole.combination.has_value());
    const Combination& got = *whole.combination;
    FUZZ_CHECK((got.mask & ~all_flags) == 0);
    FUZZ_CHECK(got.mask == folded.mask && got.has_key == folded.has_key);
    FUZZ_CHECK(got.key_name == folded.key_name);
    // A key of the table or the layout, or else a key name of the desktop.
    if (got.has_key && got.key_name.empty()) FUZZ_CHECK(got.code == folded.code && got.code >= 0 && got.code < 128);
    if (!got.key_name.empty()) FUZZ_CHECK(got.key_name.size() >= 2 && platform::is_key_name(got.key_name.c_str()));
    return 0;
}
