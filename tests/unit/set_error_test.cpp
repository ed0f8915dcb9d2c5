// How capture messages are written into the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "capture/set_error.h"
#include "tests/case_name.h"

namespace {

using namespace capture;

struct MessageCase {
    std::string name;
    // Where this is nullopt, the expected result is the fallback "erreur", cut to size like any
    // other text.
    std::optional<std::string> text;
    size_t size;
    std::string written;
};

class SetError : public testing::TestWithParam<MessageCase> {};

TEST_P(SetError, CutsToTheBufferAndFallsBackToErreur) {
    // Larger than the biggest size in the cases, 300, so that buffer[size] stays inside the array
    // and can be checked. The '#' fill makes a stray write visible.
    char buffer[400];
    std::memset(buffer, '#', sizeof buffer);
    set_error(buffer, GetParam().size, GetParam().text);
    EXPECT_EQ(std::string(buffer), GetParam().written);
    // With "abcd" and size 5, the letters and the terminator take indexes 0 to 4, so index 5 must
    // still hold '#'.
    EXPECT_EQ(buffer[GetParam().size], '#') << "nothing written past the buffer";
}

// Sizes count bytes and include the terminator: "écran" with size 2 keeps one byte, the first half
// of the é. Invalid UTF-8 in the input replaces the whole message.
INSTANTIATE_TEST_SUITE_P(
    Messages, SetError,
    testing::Values(MessageCase{"Fits", "flux refusé", 300, "flux refusé"},
                    MessageCase{"CutToSizeLessOne", std::string(350, 'a'), 300, std::string(299, 'a')},
                    MessageCase{"ExactFit", "abcd", 5, "abcd"}, MessageCase{"OneTooMany", "abcde", 5, "abcd"},
                    MessageCase{"SizeOne", "abc", 1, ""}, MessageCase{"Missing", std::nullopt, 300, "erreur"},
                    MessageCase{"MissingCut", std::nullopt, 4, "err"},
                    MessageCase{"NotUtf8", std::string("a\xC3\x28"), 300, "erreur"},
                    MessageCase{"OverlongUtf8", std::string("\xC0\xAF"), 300, "erreur"},
                    MessageCase{"Surrogate", std::string("\xED\xA0\x80"), 300, "erreur"},
                    MessageCase{"TruncatedSequence", std::string("caf\xC3"), 300, "erreur"},
                    MessageCase{"FourByteCharacter", std::string("\xF0\x9F\x96\xA5 écran"), 300,
                                std::string("\xF0\x9F\x96\xA5 écran")},
                    MessageCase{"CharacterCutByTheSize", "écran", 2, std::string("\xC3")}),
    case_name<MessageCase>);

TEST(SetError, WithoutABufferWritesNothing) {
    set_error(nullptr, 300, "permission:ecran");
    char buffer[4] = {'x', 'y', 'z', 'w'};
    set_error(buffer, 0, "permission:ecran");
    // The length is given because these four bytes have no terminator.
    EXPECT_EQ(std::string(buffer, 4), "xyzw");
}

}  // namespace
