// Where a process's window stands, from the simulated desktop's window list:
// the window of that title when the process has several, else its first one,
// none where the desktop does not tell its place or has no such window.
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "platform/desktop_windows.h"

namespace {

TEST(WindowOrigin, TheWindowOfThatTitleElseTheProcesssFirst) {
    // Read at the first use of the simulated desktop's windows, which is this test's.
    setenv("MORVIK_SIM_WINDOWS",
           "0x1|7|10,20,100x100|A|Main;*0x2|7|300,40,50x50|A|Dialog;0x3|8|-|B|Other;0x4|9|-5,6,10x10|C|Left", 1);
    struct Case {
        int64_t pid;
        const char* title;
        std::optional<platform::Point> origin;
    };
    for (const Case& c : {Case{7, "Dialog", platform::Point{300, 40}}, Case{7, "Main", platform::Point{10, 20}},
                          Case{7, "Gone", platform::Point{10, 20}}, Case{9, "Left", platform::Point{-5, 6}},
                          Case{8, "Other", std::nullopt}, Case{42, "Main", std::nullopt}}) {
        std::optional<platform::Point> origin = platform::window_origin(c.pid, c.title);
        ASSERT_EQ(origin.has_value(), c.origin.has_value()) << c.pid << " " << c.title;
        if (!origin) continue;
        EXPECT_EQ(origin->x, c.origin->x) << c.title;
        EXPECT_EQ(origin->y, c.origin->y) << c.title;
    }
}

}  // namespace
