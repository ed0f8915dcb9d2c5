// The layout switched while a serve process lives: another layout chosen with
// setxkbmap, or another group of the layout put in effect, by a layout
// switcher or by the user's keys. Keys and text follow what the layout types
// now, a key held across the switch goes up as it went down, and the keymap
// changes that the typing makes itself are no switch.
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/case_name.h"
#include "tests/x11/keyboard_harness.h"
#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

using namespace std::chrono_literals;

constexpr long control_mask = 0x4;
constexpr uint8_t shift_l = 50;
constexpr uint8_t alt_l = 64;
constexpr const char* changed_mid_command = "La disposition du clavier a changé pendant la commande";

class LayoutSwitchTest : public X11DesktopTest {
protected:
    RecorderSession recorder{server.display(), 0, 0, 640, 480};

    void setxkbmap(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"setxkbmap"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Outcome set = run(command, environment_with_display(server.display()));
        ASSERT_EQ(set.exit_status, 0) << set.err;
    }

    std::vector<Recorded> presses() { return only(recorder.events_so_far(probe), "key-press"); }
};

// The keycodes of the presses that gave keysym under Control.
std::vector<long> control_presses_of(const std::vector<Recorded>& presses, long keysym) {
    std::vector<long> keycodes;
    for (const Recorded& press : presses)
        if (press.number("keysym") == keysym && (press.number("state") & control_mask) != 0)
            keycodes.push_back(press.number("keycode"));
    return keycodes;
}

enum class Switch { setxkbmap, group_locked, group_keys };

struct SwitchCase {
    std::string name;
    std::vector<std::string> first;  // setxkbmap's arguments before the session
    Switch how;
    std::string to;  // for setxkbmap: the layout switched to
    long z_keycode;  // where z is once switched
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class Switched : public LayoutSwitchTest, public ::testing::WithParamInterface<SwitchCase> {
protected:
    void switch_layout(const SwitchCase& c) {
        if (c.how == Switch::setxkbmap) setxkbmap({"-layout", c.to});
        if (c.how == Switch::group_locked) probe.lock_group(1);
        // Shift+Alt, which this keymap's option makes the next group's keys.
        if (c.how == Switch::group_keys) probe.tap_keys({shift_l, alt_l});
    }
};

TEST_P(Switched, KeysAndTextFollowTheLayoutAndAHeldKeyGoesUpAsItWentDown) {
    const SwitchCase& c = GetParam();
    setxkbmap(c.first);
    ChildProcess serve({morvik_input, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 key ctrl+z");
    EXPECT_EQ(serve.read_line(), "1 ok ");
    serve.write_line("2 keydown z");
    EXPECT_EQ(serve.read_line(), "2 ok ");
    EXPECT_EQ(control_presses_of(presses(), 'z'), std::vector<long>{52});

    switch_layout(c);
    serve.write_line("3 keyup z");
    EXPECT_EQ(serve.read_line(), "3 ok ");
    EXPECT_FALSE(probe.any_key_down()) << "the key that went down for z is still down";
    presses();
    serve.write_line("4 key ctrl+z");
    EXPECT_EQ(serve.read_line(), "4 ok ");
    EXPECT_EQ(control_presses_of(presses(), 'z'), std::vector<long>{c.z_keycode});
    const std::string text = "zy@\xe2\x82\xac";
    serve.write_line("5 type " + base64_of(text));
    EXPECT_EQ(serve.read_line(), "5 ok ");
    EXPECT_EQ(typed_text(presses()), text);
    EXPECT_EQ(serve.finish(), 0);
    EXPECT_FALSE(probe.any_key_down());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Switched,
    ::testing::Values(SwitchCase{"setxkbmap_de", {"-layout", "us"}, Switch::setxkbmap, "de", 29},
                      SwitchCase{"setxkbmap_fr", {"-layout", "us"}, Switch::setxkbmap, "fr", 25},
                      SwitchCase{"group_locked_by_a_switcher", {"-layout", "us,de"}, Switch::group_locked, "", 29},
                      SwitchCase{"group_switched_by_keys",
                                 {"-layout", "us,de", "-option", "grp:alt_shift_toggle"},
                                 Switch::group_keys,
                                 "",
                                 29}),
    case_name<SwitchCase>);

// A switch between the repetitions of a key: the rest would be another key,
// so the command stops, with nothing left down.
TEST_F(LayoutSwitchTest, ASwitchMidCommandStopsItWithNothingDown) {
    ChildProcess serve({morvik_input, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 key ctrl+z 200");
    while (control_presses_of(presses(), 'z').empty()) std::this_thread::sleep_for(10ms);
    setxkbmap({"-layout", "de"});
    EXPECT_EQ(serve.read_line(20s), std::string("1 err ") + changed_mid_command);
    std::vector<Recorded> after = presses();
    EXPECT_LT(control_presses_of(after, 'z').size(), 199u);
    EXPECT_EQ(control_presses_of(after, 'y'), std::vector<long>{}) << "the key of z on us types y on de";
    EXPECT_FALSE(probe.any_key_down());
    EXPECT_EQ(serve.finish(), 0);
}

// Text off the layout binds spare keys and puts them back while the key
// repeats: those keymap changes are the typing's own, and no switch.
TEST_F(LayoutSwitchTest, TheTypingsOwnKeymapChangesAreNoSwitch) {
    const std::string before = keymaps(server.display());
    ChildProcess serve({morvik_input, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 type " + base64_of(code_point_run(0x3b1, 20)));
    EXPECT_EQ(serve.read_line(), "1 ok ");
    serve.write_line("2 key ctrl+a 30");  // 1.6 s: the keys are put back meanwhile
    EXPECT_EQ(serve.read_line(20s), "2 ok ");
    // A key named by a keysym off the layout goes out on a spare key too.
    serve.write_line("3 key EuroSign");
    EXPECT_EQ(serve.read_line(), "3 ok ");
    serve.write_line("4 key ctrl+a 10");
    EXPECT_EQ(serve.read_line(20s), "4 ok ");
    EXPECT_EQ(control_presses_of(presses(), 'a').size(), 40u);
    EXPECT_EQ(keymaps(server.display()), before);
    EXPECT_EQ(serve.finish(), 0);
}

}  // namespace
}  // namespace x11_test
