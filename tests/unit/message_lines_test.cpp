#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "front/mcp/stdio.h"
#include "tests/case_name.h"

namespace {

using namespace mcp;

struct LinesCase {
    const char* name;
    std::string input;
    // In bytes, without the line feed: with 4, "abcd" passes and "abcde" is too long.
    size_t limit;
    // What next_line gives, in order, up to the end: the line, or "<too long>".
    std::vector<std::string> lines;
};

class NextLine : public testing::TestWithParam<LinesCase> {};

TEST_P(NextLine, SplitsTheInputIntoBoundedLines) {
    const LinesCase& c = GetParam();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Written from another thread, so that input longer than a pipe holds
    // comes in pieces, as from a host.
    std::thread writer([&] {
        size_t done = 0;
        // write may take only a part of what it is given, so the loop goes on from where it
        // stopped.
        while (done < c.input.size()) {
            ssize_t wrote = write(ends[1], c.input.data() + done, c.input.size() - done);
            if (wrote <= 0) break;
            done += static_cast<size_t>(wrote);
        }
        // This close is what the reader sees as the end of input; without it the loop below would
        // wait for ever.
        close(ends[1]);
    });
    MessageInput input{ends[0], {}, false};
    std::vector<std::string> got;
    std::string line;
    for (line_status status; (status = next_line(input, line, c.limit)) != line_status::end;)
        got.push_back(status == line_status::too_long ? "<too long>" : line);
    // Joined before the read end is closed, as writing to a pipe without a reader raises SIGPIPE.
    writer.join();
    close(ends[0]);
    EXPECT_EQ(got, c.lines);
}

const std::string big(200000, 'z');

// A line that is too long is reported once and skipped whole, so the line after it is still read
// properly.
INSTANTIATE_TEST_SUITE_P(
    Inputs, NextLine,
    testing::Values(LinesCase{"nothing", "", 100, {}},
                    LinesCase{"lines", "a\nbc\n", 100, {"a", "bc"}},
                    LinesCase{"crlf", "a\r\nb\r\n", 100, {"a", "b"}},
                    LinesCase{"inner_cr_stays", "a\rb\n", 100, {"a\rb"}},
                    LinesCase{"last_line_without_lf", "a\nb", 100, {"a", "b"}},
                    LinesCase{"empty_lines_count", "\n\na\n", 100, {"", "", "a"}},
                    LinesCase{"exactly_the_limit", "abcd\nx\n", 4, {"abcd", "x"}},
                    LinesCase{"one_past_the_limit", "abcde\nx\n", 4, {"<too long>", "x"}},
                    LinesCase{"long_line_in_pieces", "a\n" + big + "\nb\n", 1000, {"a", "<too long>", "b"}},
                    LinesCase{"long_last_line", "a\n" + big, 1000, {"a", "<too long>"}},
                    LinesCase{"long_line_under_a_large_limit", big + "\n", 1000000, {big}}),
    case_name<LinesCase>);

}  // namespace
