// The keyboard commands on a real X server, as a real X client receives them:
// text typed whatever the layout or the modifiers held, with the keymap left
// as it was found, and keys from the keymap of the device they go through.
// What each key command gives is the desktop table's (tests/desktops).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/x11/keyboard_harness.h"
#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

using namespace std::chrono_literals;

std::string repeated(const std::string& piece, size_t times) {
    std::string all;
    for (size_t i = 0; i < times; ++i) all += piece;
    return all;
}

// ASCII, accented letters, Greek, CJK, characters outside the BMP, Tab and
// line breaks: on every layout some of it is on keys and some is not.
const std::string mixed_text =
    "Hello, World! \xc3\xa9\xc3\xa8\xc3\xa7\xc3\xa0\xc3\xb9 \xc3\x9f\xc3\xbc\xc3\xb6 "
    "\xce\xb1\xce\xb2\xce\xb3 \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1\t\xe4\xb8\xad\xe6\x96\x87 "
    "\xf0\x9f\x98\x80\xf0\x9f\x8e\x89\n{[|]}~^`@#$%&*()_+=-\r\n\xe2\x82\xac 12345 yzqwam\r end";

class KeyboardTest : public X11DesktopTest {
protected:
    RecorderSession recorder{server.display(), 0, 0, 640, 480};

    std::vector<std::string> display_environment() const { return environment_with_display(server.display()); }

    void use_layout(const std::string& layout) {
        Outcome set = run({"setxkbmap", "-layout", layout}, display_environment());
        ASSERT_EQ(set.exit_status, 0) << set.err;
    }

    std::string keymaps() const { return x11_test::keymaps(server.display()); }
};

// Text types what it says even under a Shift that is held down: the small
// letters then come from spare keys, which no modifier changes.
TEST_F(KeyboardTest, TextUnderAHeldShiftStaysAsWritten) {
    ASSERT_EQ(tool({"keydown", "shift"}).exit_status, 0);
    ChildProcess type({morvik_input, "type"}, display_environment());
    type.write_line("aB1!\xc3\xa9");
    EXPECT_EQ(type.finish(), 0);
    ASSERT_EQ(tool({"keyup", "shift"}).exit_status, 0);
    EXPECT_EQ(typed_text(recorder.events_so_far(probe)), "aB1!\xc3\xa9\r");
    EXPECT_FALSE(probe.any_key_down());
}

// Under Caps Lock the second character of a spare key comes without Shift
// and the first with it; the layout's small letters come with Shift too.
TEST_F(KeyboardTest, TextUnderCapsLockStaysAsWritten) {
    ASSERT_EQ(tool({"key", "Caps_Lock"}).exit_status, 0);
    const std::string text = "aB1!" + code_point_run(0x3b1, 12) + "xY" + code_point_run(0x430, 12);
    ChildProcess type({morvik_input, "type"}, display_environment());
    type.write_line(text);
    EXPECT_EQ(type.finish(), 0);
    ASSERT_EQ(tool({"key", "Caps_Lock"}).exit_status, 0);
    std::string typed = typed_text(recorder.events_so_far(probe));
    EXPECT_EQ(typed, text + "\r");
    EXPECT_FALSE(probe.any_key_down());
}

// On a server where no key has been pressed yet, a keymap given to the XTEST
// device alone (device 5: the servers create the two master devices first,
// then the two XTEST devices) leaves the core keyboard's as it was; our key
// events go through the XTEST device, so its keymap decides what they type.
TEST_F(KeyboardTest, KeysComeFromTheKeymapOfTheDeviceTheEventsGoThrough) {
    Outcome set = run({"sh", "-c", "setxkbmap -layout fr -print | xkbcomp -w 0 -i 5 - \"$DISPLAY\""},
                      display_environment());
    ASSERT_EQ(set.exit_status, 0) << set.err;
    ASSERT_EQ(tool({"key", "a"}).exit_status, 0);
    ASSERT_EQ(tool({"key", "m"}).exit_status, 0);
    ChildProcess type({morvik_input, "type"}, display_environment());
    type.write_line("aqzm");
    EXPECT_EQ(type.finish(), 0);
    std::vector<Recorded> presses = only(recorder.events_so_far(probe), "key-press");
    EXPECT_EQ(typed_text(presses), "amaqzm\r");
    ASSERT_FALSE(presses.empty());
    EXPECT_EQ(presses.front().number("keycode"), 24);  // a on the French layout
}

class LayoutText : public KeyboardTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LayoutText, ArrivesIntactAndTheKeymapIsPutBack) {
    use_layout(GetParam());
    const std::string before = keymaps();
    ChildProcess serve({morvik_input, "serve"}, display_environment());
    serve.write_line("1 type " + base64_of(mixed_text));
    EXPECT_EQ(serve.read_line(30s), "1 ok ");
    EXPECT_EQ(typed_text(recorder.events_so_far(probe)), as_typed(mixed_text));
    // Put back at the first quiet moment, with the process still running,
    // and the records of its keys gone with them.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(keymaps(), before);
    EXPECT_FALSE(probe.root_property("_MORVIK_SPARE_KEYS"));
    EXPECT_EQ(serve.finish(), 0);
    EXPECT_FALSE(probe.any_key_down());
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutText, ::testing::Values("us", "fr", "de"));

// The C locale of a bare container: nothing of the typing may depend on it.
std::vector<std::string> in_c_locale(std::vector<std::string> environment) {
    std::erase_if(environment, [](const std::string& entry) {
        return entry.rfind("LANG=", 0) == 0 || entry.rfind("LC_", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0;
    });
    environment.push_back("LC_ALL=C");
    return environment;
}

TEST_F(KeyboardTest, OneShotTypeFromStandardInputPutsTheKeymapBackBeforeItEnds) {
    const std::string before = keymaps();
    ChildProcess type({morvik_input, "type"}, in_c_locale(display_environment()));
    type.write_line(mixed_text);  // and a final line feed
    EXPECT_EQ(type.finish(), 0);
    EXPECT_EQ(keymaps(), before);
    EXPECT_FALSE(probe.root_property("_MORVIK_SPARE_KEYS"));
    EXPECT_EQ(typed_text(recorder.events_so_far(probe)), as_typed(mixed_text + "\n"));
}

// Characters, not bytes: every byte but a continuation byte starts one.
size_t characters_in(const std::string& text) {
    size_t count = 0;
    for (char byte : text) count += (static_cast<unsigned char>(byte) & 0xc0) != 0x80;
    return count;
}

TEST_F(KeyboardTest, FiveThousandCharactersArriveIntact) {
    // Mostly on keys, with characters off the keymap all along the way.
    std::string text;
    const char* pieces[] = {"The quick brown fox ", "\xc3\xa9t\xc3\xa9 ", "\xce\xbb", "\xe4\xb8\xad ", "\xf0\x9f\x98\x80"};
    for (size_t i = 0; characters_in(text) < 5000; ++i) text += pieces[i % 5];
    ChildProcess serve({morvik_input, "serve"}, display_environment());
    serve.write_line("1 type " + base64_of(text));
    EXPECT_EQ(serve.read_line(60s), "1 ok ");
    EXPECT_EQ(typed_text(recorder.events_so_far(probe)), text);
    EXPECT_EQ(serve.finish(), 0);
}

TEST_F(KeyboardTest, RepeatedCharactersOffTheKeymapReuseTheirKeys) {
    const std::string before = keymaps();
    ChildProcess serve({morvik_input, "serve"}, display_environment());
    // Twenty requests in a row, each with the same characters off the keymap,
    // and a failed request between them: the keys stay bound and put back once.
    const std::string text = "\xc3\xa9\xce\xa9\xe2\x82\xac";
    for (int i = 0; i < 20; ++i) {
        serve.write_line(std::to_string(i) + " type " + base64_of(text));
        EXPECT_EQ(serve.read_line(), std::to_string(i) + " ok ");
        if (i == 10) {
            serve.write_line("f key return");
            EXPECT_EQ(serve.read_line(), "f err Touche inconnue : return");
        }
    }
    EXPECT_EQ(typed_text(recorder.events_so_far(probe)), repeated(text, 20));
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(keymaps(), before);
    EXPECT_EQ(serve.finish(), 0);
}

// That many different CJK ideographs from U+4E00 on, in UTF-8: off the keymap
// of every layout here, so each goes out on a spare key.
std::string ideographs(char32_t count) {
    std::string text;
    for (char32_t c = 0x4e00; c < 0x4e00 + count; ++c) {
        text += static_cast<char>(0xe0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    }
    return text;
}

// A type request interrupted between two chunks by each of the signals a host
// may send: the process ends by that signal and the keymap is put back.
class Interrupted : public KeyboardTest, public ::testing::WithParamInterface<int> {};

TEST_P(Interrupted, TypingPutsTheKeymapBackOnTheSignal) {
    const std::string before = keymaps();
    int to_child[2];
    ASSERT_EQ(pipe(to_child), 0);
    pid_t pid = start_process({morvik_input, "serve"}, display_environment(), {{to_child[0], 0}});
    close(to_child[0]);
    // Thousands of different characters off the keymap: seconds of typing, with
    // spare keys bound all along.
    std::string line = "1 type " + base64_of(ideographs(3000)) + "\n";
    ASSERT_EQ(write(to_child[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    std::this_thread::sleep_for(500ms);
    EXPECT_NE(keymaps(), before);  // spare keys bound at this moment
    ASSERT_EQ(kill(pid, GetParam()), 0);
    EXPECT_EQ(wait_status(pid), -1);  // ended by the signal
    close(to_child[1]);
    EXPECT_EQ(keymaps(), before);
    EXPECT_FALSE(probe.any_key_down());
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

// A host that goes away while a type request runs: the reply cannot be
// written, and the process ends as at the end of its input, with the keymap
// put back, instead of being killed by the broken pipe.
TEST_F(KeyboardTest, HostGoneDuringTypingEndsTheProcessWithTheKeymapPutBack) {
    const std::string before = keymaps();
    ChildProcess serve({morvik_input, "serve"}, display_environment());
    // Gone at once: the typing has hundreds of milliseconds to go.
    serve.write_line("1 type " + base64_of(ideographs(300)));
    serve.close_output();
    EXPECT_EQ(serve.finish(10s), 1);
    EXPECT_EQ(keymaps(), before);
    EXPECT_FALSE(probe.any_key_down());
}

}  // namespace
}  // namespace x11_test
