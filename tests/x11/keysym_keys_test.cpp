// Keys named by their X keysym, beyond the key table, as a real X client
// receives them: on the layout's own keys, or on a spare key bound for the
// time of the press, with the keymap put back afterwards.
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/x11/keyboard_harness.h"
#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

using namespace std::chrono_literals;

constexpr long shift_mask = 0x1;
constexpr long control_mask = 0x4;
constexpr long f35 = 0xffe0;  // on no key of the server's layout

class KeysymKeys : public X11DesktopTest {
protected:
    RecorderSession recorder{server.display(), 0, 0, 640, 480};

    std::string keymaps() const { return x11_test::keymaps(server.display()); }

};

// The key events of that kind that give a keysym: a server's very first key
// event may come from a key of none.
std::vector<Recorded> keys_of(const std::vector<Recorded>& events, const char* kind) {
    std::vector<Recorded> keys;
    for (const Recorded& event : only(events, kind)) {
        if (event.number("keysym") != 0) keys.push_back(event);
    }
    return keys;
}

struct KeysymCase {
    std::vector<std::string> args;
    long keysym;  // of the last key press
    long state;   // its modifier bits
};

void PrintTo(const KeysymCase& c, std::ostream* out) {
    for (const std::string& arg : c.args) *out << arg << " ";
}

class KeysymArrives : public KeysymKeys, public ::testing::WithParamInterface<KeysymCase> {};

TEST_P(KeysymArrives, AsThatKeysymWithTheModifiersAndTheKeymapAsFound) {
    const KeysymCase& c = GetParam();
    const std::string before = keymaps();
    Outcome pressed = tool(c.args);
    ASSERT_EQ(pressed.exit_status, 0) << pressed.err;
    std::vector<Recorded> events = recorder.events_so_far(probe);
    std::vector<Recorded> key_presses = keys_of(events, "key-press");
    ASSERT_FALSE(key_presses.empty());
    EXPECT_EQ(key_presses.back().number("keysym"), c.keysym);
    EXPECT_EQ(key_presses.back().number("state") & modifier_bits, c.state);
    EXPECT_EQ(keys_of(events, "key-release").size(), key_presses.size());
    EXPECT_FALSE(probe.any_key_down());
    EXPECT_EQ(keymaps(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, KeysymArrives,
    ::testing::Values(KeysymCase{{"key", "Page_Down"}, 0xff56, 0}, KeysymCase{{"key", "comma"}, ',', 0},
                      KeysymCase{{"key", "ctrl+Print"}, 0xff61, control_mask},
                      // Num Lock is off, and no key gives KP_0 without it: a spare key.
                      KeysymCase{{"key", "KP_0"}, 0xffb0, 0},
                      KeysymCase{{"key", "exclam"}, '!', shift_mask},
                      // Off the keys that the key commands use: a spare key.
                      KeysymCase{{"key", "XF86AudioMute"}, 0x1008ff12, 0},
                      KeysymCase{{"key", "ctrl+F35"}, f35, control_mask},
                      KeysymCase{{"key", "shift+F35"}, f35, shift_mask}));

// Right after text that left the Shift level of a spare key free (three
// characters on two keys), a keysym on a spare key still shows only the
// combination's modifiers.
TEST_F(KeysymKeys, SpareKeyAfterTextShowsOnlyTheCombinationsModifiers) {
    ChildProcess serve({morvik_input, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 type zrHOss6z");  // Greek, off the layout
    EXPECT_EQ(serve.read_line(), "1 ok ");
    serve.write_line("2 key XF86AudioMute");
    EXPECT_EQ(serve.read_line(), "2 ok ");
    serve.close_input();
    EXPECT_EQ(serve.finish(10s), 0);
    std::vector<Recorded> key_presses = keys_of(recorder.events_so_far(probe), "key-press");
    ASSERT_FALSE(key_presses.empty());
    EXPECT_EQ(key_presses.back().number("keysym"), 0x1008ff12);
    EXPECT_EQ(key_presses.back().number("state") & modifier_bits, 0);
}

// A spare key held down by keydown stays bound, past the delay after which
// the keymap is put back, until its keyup.
TEST_F(KeysymKeys, SpareKeyHeldUntilItsKeyup) {
    const std::string before = keymaps();
    ChildProcess serve({morvik_input, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 keydown F35");
    EXPECT_EQ(serve.read_line(), "1 ok ");
    std::this_thread::sleep_for(400ms);
    serve.write_line("2 type eA==");  // x
    EXPECT_EQ(serve.read_line(), "2 ok ");
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(probe.any_key_down());
    EXPECT_NE(keymaps(), before);
    serve.write_line("3 keyup F35");
    EXPECT_EQ(serve.read_line(), "3 ok ");
    EXPECT_FALSE(probe.any_key_down());
    std::vector<Recorded> events = recorder.events_so_far(probe);
    std::vector<Recorded> key_presses = keys_of(events, "key-press");
    ASSERT_EQ(key_presses.size(), 2u);
    EXPECT_EQ(key_presses[0].number("keysym"), f35);
    EXPECT_EQ(key_presses[1].number("keysym"), 'x');
    std::vector<Recorded> releases = keys_of(events, "key-release");
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases.back().number("keysym"), f35);
    serve.close_input();
    EXPECT_EQ(serve.finish(10s), 0);
    EXPECT_EQ(keymaps(), before);
}

// A signal ends the process with the held spare key released and put back.
TEST_F(KeysymKeys, SignalReleasesAHeldSpareKey) {
    const std::string before = keymaps();
    ChildProcess serve({morvik_input, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 keydown XF86AudioMute");
    EXPECT_EQ(serve.read_line(), "1 ok ");
    EXPECT_TRUE(probe.any_key_down());
    serve.send_signal(SIGTERM);
    serve.finish(10s);
    EXPECT_FALSE(probe.any_key_down());
    EXPECT_EQ(keymaps(), before);
    std::vector<Recorded> releases = keys_of(recorder.events_so_far(probe), "key-release");
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].number("keysym"), 0x1008ff12);
}

}  // namespace
}  // namespace x11_test
