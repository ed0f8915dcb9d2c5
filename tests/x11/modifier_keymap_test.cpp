// Modifier keys are looked up in the keymap of the keyboard that XTest events
// go through, which can differ from the core keyboard's, and can change while
// a serve session runs.
#include <string>
#include <vector>

#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

constexpr long mod4 = 0x40;
constexpr long super_l = 0xffeb;

class XtestKeymap : public X11DesktopTest {
protected:
    RecorderSession recorder{server.display(), 40, 30, 800, 600};

    // Swaps the left Alt and Windows keys on the XTEST keyboard alone: Super_L
    // is then on another keycode there than on the server's own keyboard.
    void swap_alt_and_super_on_the_xtest_keyboard() {
        uint16_t xtest = probe.input_device("Virtual core XTEST keyboard");
        Outcome swapped = run({"setxkbmap", "-display", server.display(), "-device", std::to_string(xtest), "-option",
                               "altwin:swap_lalt_lwin"},
                              environment_with_display(server.display()));
        ASSERT_EQ(swapped.exit_status, 0) << swapped.err;
    }

    // The cmd click arrived with Mod4 and its modifier key typed Super_L.
    void expect_command_click(const std::vector<Recorded>& events) {
        std::vector<Recorded> buttons = buttons_only(events);
        ASSERT_EQ(buttons.size(), 2u);
        for (const Recorded& button : buttons) EXPECT_EQ(button.number("state") & modifier_bits, mod4);
        std::vector<Recorded> keys = only(events, "key-press");
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].number("keysym"), super_l);
        EXPECT_FALSE(probe.any_key_down());
    }
};

TEST_F(XtestKeymap, CommandPressesSuperOfTheXtestKeyboard) {
    swap_alt_and_super_on_the_xtest_keyboard();
    ASSERT_EQ(tool({"click", "140", "230", "left", "1", "cmd"}).exit_status, 0);
    expect_command_click(recorder.events_so_far(probe));
}

TEST_F(XtestKeymap, ServeModeFollowsAKeymapChange) {
    ChildProcess session({morvik_input, "serve"}, environment_with_display(server.display()));
    session.write_line("1 click 140 230 left 1 cmd");
    ASSERT_EQ(session.read_line(), "1 ok ");
    expect_command_click(recorder.events_so_far(probe));

    swap_alt_and_super_on_the_xtest_keyboard();
    session.write_line("2 click 140 230 left 1 cmd");
    ASSERT_EQ(session.read_line(), "2 ok ");
    expect_command_click(recorder.events_so_far(probe));
    EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace x11_test
