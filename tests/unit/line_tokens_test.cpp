#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "front/serve.h"
#include "tests/case_name.h"

namespace {

using front::max_line_tokens;
using front::tokenize_line;

using namespace std::string_literals;

struct TokenCase {
    const char* name;
    // A std::string, since some rows hold a zero byte: the s literals keep the bytes after it,
    // where a plain literal would end.
    std::string line;
    std::vector<std::string> tokens;
};

// "t0 t1 ... t(n-1)" and the tokens it should give when cut at `kept`.
std::string numbered_line(int n) {
    std::string line;
    // The space goes before a token, except the first, so three tokens give "t0 t1 t2" with no
    // blank at either end.
    for (int i = 0; i < n; ++i) line += (i > 0 ? " t" : "t") + std::to_string(i);
    return line;
}

// numbered_tokens(159) ends at t158; set against numbered_line(160), it says that t159 is dropped.
std::vector<std::string> numbered_tokens(int n) {
    std::vector<std::string> tokens;
    for (int i = 0; i < n; ++i) tokens.push_back("t" + std::to_string(i));
    return tokens;
}

class TokenizeLine : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeLine, SplitsAtSpacesAfterTheLineEnd) {
    const TokenCase& c = GetParam();
    // Like the serve loop's line buffer, one byte past the line is there to hold a zero.
    std::vector<char> buffer(c.line.begin(), c.line.end());
    buffer.push_back('\0');
    // One slot more than max_line_tokens, for the closing null.
    char* tokens[max_line_tokens + 1];
    // The length passed leaves out the zero added above.
    int count = tokenize_line(buffer.data(), c.line.size(), tokens);

    // Stops the test on a wrong count, because the loop below indexes c.tokens by it.
    ASSERT_EQ(count, static_cast<int>(c.tokens.size()));
    for (int i = 0; i < count; ++i) EXPECT_EQ(std::string(tokens[i]), c.tokens[static_cast<size_t>(i)]) << "token " << i;
    EXPECT_EQ(tokens[count], nullptr);
}

// Line ends are taken off the tail first. In "1 cursor\r \n" the blank stops that after the line
// feed, so the carriage return stays in the token; a zero byte stops it likewise.
INSTANTIATE_TEST_SUITE_P(
    Lines, TokenizeLine,
    testing::Values(
        TokenCase{"request", "1 move 3 4\n", {"1", "move", "3", "4"}},
        TokenCase{"no_line_feed", "1 move 3 4", {"1", "move", "3", "4"}},
        TokenCase{"cr_lf", "1 cursor\r\n", {"1", "cursor"}},
        TokenCase{"lone_cr", "1 cursor\r", {"1", "cursor"}},
        TokenCase{"mixed_line_ends", "1 cursor\n\r\r\n\n\r", {"1", "cursor"}},
        TokenCase{"blank_before_line_end", "1 cursor \r\n", {"1", "cursor"}},
        TokenCase{"cr_inside_is_ordinary", "1 a\rb\n", {"1", "a\rb"}},
        TokenCase{"cr_before_blank_stays", "1 cursor\r \n", {"1", "cursor\r"}},
        TokenCase{"runs_of_spaces", "   1    move  3     4   ", {"1", "move", "3", "4"}},
        TokenCase{"tab_joins_id_and_word", "1\tmove 3 4\n", {"1\tmove", "3", "4"}},
        TokenCase{"empty", "", {}},
        TokenCase{"line_feed_only", "\n", {}},
        TokenCase{"line_ends_only", "\r\n\r\n\r", {}},
        TokenCase{"spaces_only", "     \n", {}},
        TokenCase{"one_token", "42\n", {"42"}},
        TokenCase{"one_token_among_spaces", "  42  \r\n", {"42"}},
        TokenCase{"zero_byte_ends_the_line", "1 move\0 3 4\n"s, {"1", "move"}},
        TokenCase{"zero_byte_inside_a_token", "1 mo\0ve 3\n"s, {"1", "mo"}},
        TokenCase{"zero_byte_first", "\0 1 move\n"s, {}},
        TokenCase{"line_end_before_zero_byte_is_kept", "1 a\r\0\n"s, {"1", "a\r"}},
        TokenCase{"tokens_158", numbered_line(158), numbered_tokens(158)},
        TokenCase{"tokens_159", numbered_line(159) + "\n", numbered_tokens(159)},
        TokenCase{"tokens_160_cut_to_159", numbered_line(160) + "\n", numbered_tokens(159)},
        TokenCase{"tokens_400_cut_to_159", numbered_line(400), numbered_tokens(159)}),
    case_name<TokenCase>);

}  // namespace
