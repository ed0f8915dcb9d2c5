// Serve request lines: split in place exactly as a plain reading of the rules
// splits them (trailing CR and LF gone, the first zero byte ends the line,
// runs of spaces separate, at most 159 tokens), without touching a byte
// beyond the line and the one after it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "front/serve.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using front::max_line_tokens;
using front::tokenize_line;

std::vector<std::string_view> expected_tokens(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    line = line.substr(0, line.find('\0'));
    std::vector<std::string_view> tokens;
    while (tokens.size() < max_line_tokens) {
        size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        size_t end = line.find(' ');
        tokens.push_back(line.substr(0, end));
        if (end == std::string_view::npos) break;
        line.remove_prefix(end);
    }
    return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the line and one byte more, as getline leaves it: ASan sees any access past them.
    auto line = std::make_unique<char[]>(size + 1);
    std::memcpy(line.get(), data, size);
    line[size] = 'x';
    std::vector<std::string_view> expected = expected_tokens({reinterpret_cast<const char*>(data), size});

    char* tokens[max_line_tokens + 1];
    int count = tokenize_line(line.get(), size, tokens);

    FUZZ_CHECK(count >= 0 && count <= max_line_tokens);
    FUZZ_CHECK(static_cast<size_t>(count) == expected.size());
    FUZZ_CHECK(tokens[count] == nullptr);
    for (int k = 0; k < count; ++k) {
        FUZZ_CHECK(tokens[k] >= line.get() && tokens[k] < line.get() + size);
        std::string_view token(tokens[k]);
        FUZZ_CHECK(!token.empty() && token.find(' ') == std::string_view::npos);
        FUZZ_CHECK(token == expected[static_cast<size_t>(k)]);
    }
    return 0;
}
