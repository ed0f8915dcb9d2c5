#include <string>

#include <gtest/gtest.h>

#include "front/failure.h"
#include "front/serve.h"
#include "tests/case_name.h"

namespace {

struct ErrorCase {
    const char* name;
    std::string message;
    std::string kept;
};

class SetServeError : public testing::TestWithParam<ErrorCase> {};

TEST_P(SetServeError, KeepsAtMost511BytesOnOneLine) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(front::one_line_message(c.message), c.kept);
}

// Each line-break byte becomes one space, so the length stays the same and "\r\n" gives two. After
// 510 letters the first line feed is byte 511 and is kept as a space, while what follows is
// dropped. In long_cut, 300 + 211 makes 511.
INSTANTIATE_TEST_SUITE_P(
    Messages, SetServeError,
    testing::Values(ErrorCase{"short", "Commande inconnue.", "Commande inconnue."},
                    ErrorCase{"empty", "", ""},
                    ErrorCase{"exactly_511", std::string(511, 'a'), std::string(511, 'a')},
                    ErrorCase{"512_cut", std::string(512, 'b'), std::string(511, 'b')},
                    ErrorCase{"long_cut", std::string(300, 'c') + std::string(5000, 'd'),
                              std::string(300, 'c') + std::string(211, 'd')},
                    ErrorCase{"line_feed", "a\nb", "a b"},
                    ErrorCase{"carriage_return", "a\rb", "a b"},
                    ErrorCase{"cr_lf", "a\r\nb\n", "a  b "},
                    ErrorCase{"line_break_at_the_cut", std::string(510, 'e') + "\n\nz", std::string(510, 'e') + " "},
                    ErrorCase{"line_break_beyond_the_cut", std::string(511, 'f') + "\n", std::string(511, 'f')}),
    case_name<ErrorCase>);

// A longer message written after a short one must not leave the short one's
// tail behind, nor the other way round.
TEST(SetServeError, OverwritesThePreviousMessageWhole) {
    EXPECT_EQ(front::one_line_message(std::string(600, 'x')), std::string(511, 'x'));
    EXPECT_EQ(front::one_line_message("move : X Y"), "move : X Y");
}

// In serve mode a failed request's reply is its status word and the cut message.
TEST(Fail, InServeModeAbandonsTheRequestWithTheCutMessage) {
    std::string message = std::string(700, 'm') + "\n";
    testing::internal::CaptureStdout();
    front::write_reply("9", front::Failure{front::FailureKind::usage, message});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "9 err " + std::string(511, 'm') + "\n");
}

}  // namespace
