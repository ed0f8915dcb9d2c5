// The user switches keyboard layouts while a serve process lives, as sway's
// input configuration does it: sway puts a keymap of its own on every
// keyboard, ours included. The keys and text that come after must arrive as
// the new layout says (wev reports keysyms, foot keeps text), and a command
// that runs across the switch finishes on a layout it has read or fails.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "image/base64_encode.h"
#include "tests/support/child_process.h"
#include "tests/support/text_compare.h"
#include "tests/wayland/foot_session.h"
#include "tests/wayland/sway_suite.h"
#include "tests/wayland/wev_session.h"

namespace {

using wayland_test::control_bit;
using wayland_test::count_state;
using wayland_test::field;
using wayland_test::FootSession;
using wayland_test::named;
using wayland_test::SwaySuite;
using wayland_test::WevEvent;
using wayland_test::WevSession;
using Events = std::vector<WevEvent>;

const std::string layout_changed = "La disposition du clavier a changé pendant la commande";

std::string type_request(int id, const std::string& text) {
    return std::to_string(id) + " type " +
           image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The serve process of a test: every request gets its reply.
class Serve {
public:
    explicit Serve(const SwayServer& server) : child_({MORVIK_INPUT, "serve"}, server.client_environment()) {}
    std::string ask(const std::string& request) {
        child_.write_line(request);
        return child_.read_line(std::chrono::seconds(20)).value_or("(nothing)");
    }
    ChildProcess& child() { return child_; }

private:
    ChildProcess child_;
};

class WaylandLayoutSwitchTest : public SwaySuite<WaylandLayoutSwitchTest> {
protected:
    // Each test starts where the user has the US layout.
    void SetUp() override {
        SwaySuite::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) configure({"xkb_layout us"});
    }

    // Sway's input configuration of every keyboard, as the user changes it:
    // "xkb_layout de", "xkb_switch_layout next". A layout list is quoted, so
    // that its comma separates no commands.
    void configure(const std::vector<std::string>& settings) {
        for (const std::string& setting : settings) server().message({"input type:keyboard " + setting});
    }
};

// A switch of the user's, and where ctrl+z arrives after it: the key that
// types z on the new layout (on a layout of several groups, in the first
// group: a client that is not focused is told no group, so our keys stay on
// the first).
struct SwitchCase {
    std::string name;
    std::vector<std::string> settings;  // sway's input settings, in order
    std::string z_keycode;              // as wev prints it: the evdev code + 8
};

const std::vector<SwitchCase> switch_cases{
    {"us to de", {"xkb_layout de"}, "29"},
    {"us to fr", {"xkb_layout fr"}, "25"},
    {"us to us,de, then its second group", {"xkb_layout \"us,de\"", "xkb_switch_layout next"}, "52"},
};

// The text that the keys pressed without Control typed, as wev reports it.
std::string text_of(const Events& events) {
    std::string text;
    for (const WevEvent& event : named(events, "wl_keyboard", "key")) {
        std::string utf8 = field(event, "utf8");
        if (field(event, "state") == "1" && (event.depressed & control_bit) == 0 && utf8.size() > 2)
            text += utf8.substr(1, utf8.size() - 2);
    }
    return text;
}

// Every key that went down came up: the lines of each press have all come.
bool all_released(const Events& events) {
    return count_state(events, "key", "1") == count_state(events, "key", "0");
}

// Keys that went down with Control: "KEYCODE SYM".
std::vector<std::string> control_keys(const Events& events) {
    std::vector<std::string> keys;
    for (const WevEvent& event : named(events, "wl_keyboard", "key"))
        if (field(event, "state") == "1" && event.depressed == control_bit)
            keys.push_back(field(event, "key") + " " + field(event, "sym"));
    return keys;
}

// Characters that the layout before the switch lacks are bound to keys of our
// own first, so that text after it would land on those keys too.
TEST_F(WaylandLayoutSwitchTest, KeysAfterASwitchArriveAsTheNewLayoutSays) {
    for (const SwitchCase& c : switch_cases) {
        configure({"xkb_layout us"});
        WevSession wev(server());
        Serve serve(server());
        EXPECT_EQ(serve.ask(type_request(1, "ä€")), "1 ok ") << c.name;
        EXPECT_EQ(serve.ask("2 key ctrl+z"), "2 ok ") << c.name;
        configure(c.settings);
        EXPECT_EQ(serve.ask("3 key ctrl+z"), "3 ok ") << c.name;
        EXPECT_EQ(serve.ask(type_request(4, "zyäq")), "4 ok ") << c.name;
        EXPECT_EQ(serve.ask(type_request(5, "zy@€")), "5 ok ") << c.name;
        const std::string text = "ä€zyäqzy@€";
        auto arrived = [&](const Events& seen) {
            return text_of(seen).size() >= text.size() && all_released(seen);
        };
        Events events = wev.read_until(arrived);
        EXPECT_EQ(text_of(events), text) << c.name;
        const std::vector<std::string> expected{"52 z", c.z_keycode + " z"};
        EXPECT_EQ(control_keys(events), expected) << c.name;
        EXPECT_EQ(serve.child().finish(), 0) << serve.child().err();
    }
}

// The same text in a real terminal.
TEST_F(WaylandLayoutSwitchTest, TextAfterASwitchArrivesIntactInATerminal) {
    for (size_t i = 0; i < switch_cases.size(); ++i) {
        const SwitchCase& c = switch_cases[i];
        configure({"xkb_layout us"});
        FootSession foot(server(), "switch-" + std::to_string(i));
        Serve serve(server());
        EXPECT_EQ(serve.ask(type_request(1, "ä€ ")), "1 ok ") << c.name;
        ASSERT_EQ(foot.typed(as_typed("ä€ ").size()), "ä€ ") << c.name;
        configure(c.settings);
        EXPECT_EQ(serve.ask(type_request(2, "zyäq zy@€")), "2 ok ") << c.name;
        EXPECT_EQ(foot.typed(as_typed("ä€ zyäq zy@€").size()), "ä€ zyäq zy@€") << c.name;
        EXPECT_EQ(serve.child().finish(), 0) << serve.child().err();
    }
}

// A configuration read again (sway's reload) puts the compositor's keymap on
// our keyboard even where the layout stays: the keys of our own that it lacks
// (ä, on US) are bound again before the next key.
TEST_F(WaylandLayoutSwitchTest, AKeymapPutOnOursWithTheSameLayoutIsReplacedBeforeTheNextKey) {
    WevSession wev(server());
    Serve serve(server());
    EXPECT_EQ(serve.ask(type_request(1, "ä")), "1 ok ");
    EXPECT_EQ(serve.ask("2 key ctrl+z"), "2 ok ");
    server().message({"reload"});
    EXPECT_EQ(serve.ask(type_request(3, "ä")), "3 ok ");
    EXPECT_EQ(serve.ask("4 key ctrl+z"), "4 ok ");
    auto arrived = [](const Events& seen) {
        return control_keys(seen).size() >= 2 && text_of(seen).size() >= 4 && all_released(seen);
    };
    Events events = wev.read_until(arrived);
    EXPECT_EQ(text_of(events), "ää");
    const std::vector<std::string> expected{"52 z", "52 z"};
    EXPECT_EQ(control_keys(events), expected);
    EXPECT_EQ(serve.child().finish(), 0) << serve.child().err();
}

// A switch while a key combination repeats: the repetitions stop with every
// key let go of, and the session goes on on the new layout.
TEST_F(WaylandLayoutSwitchTest, ASwitchWhileAKeyRepeatsFailsTheCommandWithNothingHeld) {
    WevSession wev(server());
    Serve serve(server());
    serve.child().write_line("1 key ctrl+z 100");
    auto pressed = [](const Events& seen) { return count_state(seen, "key", "1") >= 3; };
    ASSERT_TRUE(pressed(wev.read_until(pressed)));
    configure({"xkb_layout de"});
    EXPECT_EQ(serve.child().read_line(std::chrono::seconds(20)).value_or("(nothing)"), "1 err " + layout_changed);
    EXPECT_EQ(serve.ask("2 key ctrl+z"), "2 ok ");
    EXPECT_EQ(serve.child().finish(), 0) << serve.child().err();
    auto settled = [](const Events& seen) {
        Events modifiers = named(seen, "wl_keyboard", "modifiers");
        return all_released(seen) && !modifiers.empty() &&
               modifiers.back().depressed == 0 && !control_keys(seen).empty() && control_keys(seen).back() == "29 z";
    };
    Events events = wev.read_until(settled);
    EXPECT_TRUE(settled(events));
    std::vector<std::string> keys = control_keys(events);
    EXPECT_LT(keys.size(), 100u);
    EXPECT_EQ(keys.back(), "29 z");
}

// Text typed while the user switches: it goes on on the new layout, or stops
// with the layout's message where a key went out on the compositor's keymap;
// what went out before that key stays typed.
TEST_F(WaylandLayoutSwitchTest, TextTypedAcrossASwitchIsIntactOrStopsWithTheLayoutsMessage) {
    FootSession foot(server(), "across");
    Serve serve(server());
    std::string text;
    for (int i = 0; i < 150; ++i) text += "zyäq";
    serve.child().write_line(type_request(1, text));
    // The switch comes once some of the text has arrived.
    ASSERT_GE(foot.typed(40, std::chrono::seconds(10)).size(), 40u);
    configure({"xkb_layout de"});
    std::string reply = serve.child().read_line(std::chrono::seconds(20)).value_or("(nothing)");
    if (reply == "1 ok ") {
        EXPECT_EQ(foot.typed(text.size()), text);
    } else {
        EXPECT_EQ(reply, "1 err " + layout_changed);
        std::u32string arrived = code_points(foot.typed(text.size(), std::chrono::milliseconds(500)));
        ASSERT_FALSE(arrived.empty());
        // The last key may have been read with the compositor's keymap.
        arrived.pop_back();
        EXPECT_EQ(code_points(text).substr(0, arrived.size()), arrived);
    }
    EXPECT_EQ(serve.child().finish(), 0) << serve.child().err();
}

// Another tool's virtual keyboard carries a keymap of the few keys it types:
// it is no layout of the user's, neither for a process that starts while the
// seat has it nor for one that sees it announced.
TEST_F(WaylandLayoutSwitchTest, AToolsKeymapIsNoLayoutOfTheUsers) {
    WevSession wev(server());
    Serve serve(server());
    EXPECT_EQ(serve.ask("1 key ctrl+z"), "1 ok ");
    // wtype keeps its keyboard, the seat's since it typed, while it sleeps.
    ChildProcess wtype(server().user_command({"wtype", "x", "-s", "3000"}), server().user_environment());
    auto typed_x = [](const Events& seen) { return text_of(seen).find('x') != std::string::npos && all_released(seen); };
    ASSERT_TRUE(typed_x(wev.read_until(typed_x)));
    Outcome one_shot = run({MORVIK_INPUT, "key", "ctrl+z"}, server().client_environment());
    EXPECT_EQ(one_shot.exit_status, 0) << one_shot.err;
    EXPECT_EQ(serve.ask("2 key ctrl+z"), "2 ok ");
    EXPECT_EQ(serve.child().finish(), 0) << serve.child().err();
    auto arrived = [](const Events& seen) { return control_keys(seen).size() >= 3 && all_released(seen); };
    const std::vector<std::string> expected{"52 z", "52 z", "52 z"};
    EXPECT_EQ(control_keys(wev.read_until(arrived)), expected);
}

}  // namespace
