/*
 * Checks the error text kept for a reply in serve mode. set_serve_error stores a message in the
 * global serve_error, cut to 511 bytes and with line breaks turned into spaces, and a table covers
 * both rules. Further tests overwrite one message with another and follow fail, which stores its
 * message the same way and then throws.
 */
#include <string>

#include <gtest/gtest.h>

#include "front/report.h"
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
    set_serve_error(c.message.c_str());
    EXPECT_EQ(std::string(serve_error), c.kept);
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
    // Cut to 511 bytes, so it fills all the room there is before the short message comes.
    set_serve_error(std::string(600, 'x').c_str());
    set_serve_error("move : X Y");
    EXPECT_STREQ(serve_error, "move : X Y");
}

// In serve mode a failure abandons the request by throwing; the reply carries
// the cut message.
TEST(Fail, InServeModeAbandonsTheRequestWithTheCutMessage) {
    // A global that other tests in the same program share, so it is set back at the end.
    serving = true;
    std::string message = std::string(700, 'm') + "\n";
    try {
        fail(message.c_str());
        ADD_FAILURE() << "fail returned";
    } catch (const request_failure& failure) {
        EXPECT_EQ(failure.kind, failure_kind::error);
        // The line feed was byte 701, beyond the cut, so no space ends the kept text.
        EXPECT_EQ(std::string(serve_error), std::string(511, 'm'));
    }
    serving = false;
}

}  // namespace
