// The backend's pointer and keyboard, each run a fresh process, as a real
// client (wev) on a headless sway reports them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/wayland/sway_suite.h"
#include "tests/wayland/wev_session.h"

namespace {

using wayland_test::alt_bit;
using wayland_test::control_bit;
using wayland_test::count_state;
using wayland_test::field;
using wayland_test::named;
using wayland_test::position;
using wayland_test::shift_bit;
using wayland_test::super_bit;
using wayland_test::SwaySuite;
using wayland_test::WevEvent;
using wayland_test::WevSession;
using Events = std::vector<WevEvent>;

// Drives the backend through the driver program and compares what wev saw with what was asked. A
// test opens wev first, so that a window is there to receive the input, then runs the driver to
// its end, in some tests once per case, and reads events until a predicate is content or the time
// runs out. The tests share one sway, so the pointer starts wherever earlier input left it, and
// the pointer tests drop or ignore what came before their own moves.
class WaylandInputTest : public SwaySuite<WaylandInputTest> {
protected:
    // The driver with these actions, in the keyboard layout given through the
    // XKB environment.
    Outcome drive(const std::vector<std::string>& actions, const std::string& layout = "us") {
        std::vector<std::string> command{MORVIK_WAYLAND_DRIVER};
        command.insert(command.end(), actions.begin(), actions.end());
        return run(command, server().client_environment(layout), {}, std::chrono::seconds(20));
    }
};

// The name and count are captured by value because the predicate outlives this call. It asks for
// at least count releases, so events that follow the last one do not undo it.
auto releases(const std::string& name, size_t count) {
    return [name, count](const Events& events) { return count_state(events, name, "0") >= count; };
}

// Every key that went down came up, and the modifiers that this left came after.
bool keys_settled(const Events& events) {
    const WevEvent* last = nullptr;
    for (const WevEvent& event : events)
        if (event.interface == "wl_keyboard" && (event.name == "key" || event.name == "modifiers")) last = &event;
    // At least one press is required, or a stream still empty would count as settled. Equal counts
    // are not enough either: the modifiers event that follows the last key must be there too, with
    // its text read as far as "locked", since tests go on to read its mask.
    return count_state(events, "key", "1") > 0 && count_state(events, "key", "1") == count_state(events, "key", "0") &&
           last != nullptr && last->name == "modifiers" && last->text.find("locked") != std::string::npos;
}

TEST_F(WaylandInputTest, PointerMovesArriveWhereTheyWereAimed) {
    WevSession wev(server());
    const std::vector<std::pair<double, double>> points{{100.5, 200}, {0, 0}, {1279, 719}, {640.25, 360.75}};
    std::vector<std::string> actions;
    // All the moves go to one driver process, so the points arrive in this order from a single
    // pointer.
    for (const auto& [x, y] : points) actions.insert(actions.end(), {"move", std::to_string(x), std::to_string(y)});
    Outcome outcome = drive(actions);
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    // The pointer enters the window where the compositor had it, then moves.
    auto positions = [](const Events& seen) {
        std::vector<std::pair<double, double>> out;
        for (const WevEvent& event : seen)
            if (event.interface == "wl_pointer" && (event.name == "enter" || event.name == "motion"))
                out.push_back(position(event));
        return out;
    };
    auto at_last_point = [&](const Events& seen) {
        auto so_far = positions(seen);
        // The comparison needs a tolerance: Wayland carries coordinates in steps of 1/256, about
        // 0.004, which 0.01 leaves room for.
        return !so_far.empty() && std::abs(so_far.back().first - points.back().first) < 0.01 &&
               std::abs(so_far.back().second - points.back().second) < 0.01;
    };
    std::vector<std::pair<double, double>> arrived = positions(wev.read_until(at_last_point));
    ASSERT_GE(arrived.size(), points.size());
    // Keeps the last four positions, one per point, and drops the entry into the window and
    // whatever preceded them. The size check above keeps the subtraction inside the vector.
    arrived.erase(arrived.begin(), arrived.end() - static_cast<long>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(arrived[i].first, points[i].first, 0.01) << i;
        EXPECT_NEAR(arrived[i].second, points[i].second, 0.01) << i;
    }
}

TEST_F(WaylandInputTest, EveryButtonGoesDownAndUpWithTheModifiersHeld) {
    WevSession wev(server());
    struct Case {
        std::string button;
        std::string code;
        std::string mods;
        uint32_t depressed;
    };
    const std::vector<Case> cases{{"left", "272", "", 0},
                                  {"right", "273", "ctrl", control_bit},
                                  {"middle", "274", "shift,alt", shift_bit | alt_bit},
                                  {"back", "275", "super", super_bit},
                                  {"forward", "276", "ctrl,shift", control_bit | shift_bit}};
    std::vector<std::string> actions{"move", "300", "300"};
    // Each hold replaces the one before, so no case has to let go of its modifiers: "super" after
    // "shift,alt" leaves only Super down. For the left button the empty word must still be passed,
    // as hold takes the next word whatever it is.
    for (const Case& c : cases)
        actions.insert(actions.end(), {"hold", c.mods, "button", c.button, "down", "button", c.button, "up"});
    Outcome outcome = drive(actions);
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    Events buttons = named(wev.read_until(releases("button", cases.size())), "wl_pointer", "button");
    // Exactly ten events, a press and a release per case, which is what makes the index 2 * i + k
    // below valid: the middle button, i = 2, has its press at 4 and its release at 5.
    ASSERT_EQ(buttons.size(), 2 * cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        for (size_t k = 0; k < 2; ++k) {
            const WevEvent& event = buttons[2 * i + k];
            EXPECT_EQ(field(event, "button"), cases[i].code) << cases[i].button;
            EXPECT_EQ(field(event, "state"), k == 0 ? "1" : "0") << cases[i].button;
            EXPECT_EQ(event.depressed, cases[i].depressed) << cases[i].button;
        }
    }
}

// A drag: the button goes down at the first point, the pointer moves with it
// held, and it comes up at the last.
TEST_F(WaylandInputTest, MovesWithTheButtonHeldArriveBetweenItsPressAndRelease) {
    WevSession wev(server());
    Outcome outcome = drive({"move", "100", "100", "button", "left", "down", "move", "150", "120", "move", "200",
                             "140", "button", "left", "up"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    Events events = wev.read_until(releases("button", 1));
    // From the press on: where the pointer entered the window before it depends on earlier tests.
    std::vector<std::string> order;
    for (const WevEvent& event : events)
        if (event.interface == "wl_pointer" && (event.name == "button" || (event.name == "motion" && !order.empty())))
            order.push_back(event.name == "button" ? "button " + field(event, "state")
                                                   : "motion " + std::to_string(std::lround(position(event).first)));
    const std::vector<std::string> expected{"button 1", "motion 150", "motion 200", "button 0"};
    EXPECT_EQ(order, expected);
}

TEST_F(WaylandInputTest, TheWheelTurnsInFourDirectionsByWholeSteps) {
    WevSession wev(server());
    Outcome outcome = drive({"move", "300", "300", "wheel", "vertical", "-1", "wheel", "vertical", "3", "wheel",
                             "horizontal", "-2", "wheel", "horizontal", "1"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    Events axes = named(wev.read_until([](const Events& seen) { return named(seen, "wl_pointer", "axis").size() >= 4; }),
                        "wl_pointer", "axis");
    ASSERT_EQ(axes.size(), 4u);
    // A step is worth 15 and one wheel action arrives as one axis event, whatever its number of
    // steps: 3 steps give a single 45, and -2 give -30. Axis 0 is the vertical one, axis 1 the
    // horizontal.
    const std::vector<std::pair<std::string, double>> expected{{"0", -15}, {"0", 45}, {"1", -30}, {"1", 15}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(field(axes[i], "axis"), expected[i].first) << i;
        EXPECT_DOUBLE_EQ(std::stod(field(axes[i], "value")), expected[i].second) << i;
    }
}

// A key named by its keysym, with modifiers held as event flags, on the
// layout that the user set: the client sees the key of that layout, the
// symbol, and the modifiers while it is down; nothing stays down after.
struct KeyCase {
    std::string layout;
    std::string keysym;
    std::string mods;
    std::string keycode;  // as wev prints it: the evdev code + 8
    std::string sym;
    // The whole modifier mask expected at the press, including a Shift that the layout needs but
    // mods does not name.
    uint32_t depressed;
};

TEST_F(WaylandInputTest, KeyCombinationsFollowTheLayout) {
    // The same symbol sits on different keys: z is evdev 44 on "us", shown as 52, but evdev 21 on
    // "de", shown as 29. "A" on "us" and "1" on "fr" name no modifier and yet expect Shift,
    // because the symbol is on the shifted level of its key there.
    const std::vector<KeyCase> cases{
        {"us", "z", "ctrl", "52", "z", control_bit},
        {"de", "z", "ctrl", "29", "z", control_bit},
        {"fr", "a", "ctrl", "24", "a", control_bit},
        {"fr", "q", "ctrl,shift", "38", "Q", control_bit | shift_bit},
        {"us", "A", "", "38", "A", shift_bit},
        {"fr", "1", "", "10", "1", shift_bit},
        {"de", "Return", "alt", "36", "Return", alt_bit},
        {"us", "F5", "super", "71", "F5", super_bit},
    };
    for (const KeyCase& c : cases) {
        WevSession wev(server());
        // The mods word is passed even when empty, since the driver's key action reads two words.
        Outcome outcome = drive({"key", c.keysym, c.mods}, c.layout);
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
        Events events = wev.read_until(keys_settled);
        std::string label = c.layout + " " + c.mods + "+" + c.keysym;
        Events keys = named(events, "wl_keyboard", "key");
        std::optional<WevEvent> pressed;
        std::string arrived;
        for (const WevEvent& event : keys) {
            // Modifiers arrive as key presses of their own, so the key is searched for by its code
            // instead of taken as the first event. The full list in arrived serves only the
            // failure message.
            if (field(event, "key") == c.keycode && field(event, "state") == "1") pressed = event;
            arrived += field(event, "key") + " " + field(event, "sym") + " " + field(event, "state") + "; ";
        }
        ASSERT_TRUE(pressed) << label << ": " << arrived;
        EXPECT_EQ(field(*pressed, "sym"), c.sym) << label;
        EXPECT_EQ(pressed->depressed, c.depressed) << label;
        EXPECT_EQ(count_state(events, "key", "1"), count_state(events, "key", "0")) << label;
        EXPECT_EQ(named(events, "wl_keyboard", "modifiers").back().depressed, 0u) << label;
    }
}

TEST_F(WaylandInputTest, ModifiersHeldForFlagsAreLetGoWhenTheProcessEnds) {
    WevSession wev(server());
    // No ordinary key and no explicit release: the driver lets go of what it holds after its last
    // action, and that is what is tested.
    Outcome outcome = drive({"hold", "ctrl,shift,alt,super"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    Events events = wev.read_until(keys_settled);
    Events modifiers = named(events, "wl_keyboard", "modifiers");
    ASSERT_FALSE(modifiers.empty());
    uint32_t most = 0;
    // A mask with all four bits is greater than any that lacks some of them, so the maximum equals
    // the full mask only if the four were down together at some moment.
    for (const WevEvent& event : modifiers) most = std::max(most, event.depressed);
    EXPECT_EQ(most, shift_bit | control_bit | alt_bit | super_bit);
    EXPECT_EQ(modifiers.back().depressed, 0u);
    // Holding flags presses real modifier keys, one for each of the four.
    EXPECT_EQ(count_state(events, "key", "1"), 4u);
    EXPECT_EQ(count_state(events, "key", "0"), 4u);
}

TEST_F(WaylandInputTest, AModifierDownAsAKeyStaysDownWhileFlagsComeAndGo) {
    WevSession wev(server());
    // Keycode 50 is the left Shift, evdev 42 + 8. The empty word after "b" is its modifiers;
    // without it the driver would take "keyup" for them and then fail on "50" as an action.
    Outcome outcome = drive({"keydown", "50", "key", "a", "ctrl,shift", "key", "b", "", "keyup", "50"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    Events keys = named(wev.read_until(keys_settled), "wl_keyboard", "key");
    std::vector<std::string> presses;
    for (const WevEvent& event : keys)
        if (field(event, "state") == "1")
            presses.push_back(field(event, "sym") + " " + std::to_string(event.depressed));
    // A press carries the mask from before it, hence Shift_L with 0. For "a" only Control is
    // pressed, as Shift is already down; letting go of the flags afterwards releases Control
    // alone, so "b" still comes out as B with Shift.
    const std::vector<std::string> expected{"Shift_L 0", "Control_L " + std::to_string(shift_bit),
                                            "A " + std::to_string(shift_bit | control_bit),
                                            "B " + std::to_string(shift_bit)};
    EXPECT_EQ(presses, expected);
    EXPECT_EQ(count_state(keys, "key", "0"), 4u);
}

// The first key of a fresh process is one the layout lacks: the keymap that
// binds it is there before it, and the client decodes it.
TEST_F(WaylandInputTest, TheKeymapIsInPlaceBeforeTheFirstKey) {
    WevSession wev(server());
    Outcome outcome = drive({"type", "€"}, "us");
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    Events events = wev.read_until(releases("key", 1));
    Events keyboard;
    // Keymaps and keys are kept in one list because their relative order is the point: a keymap
    // must be the first of them.
    for (const WevEvent& event : events)
        if (event.interface == "wl_keyboard" && (event.name == "keymap" || event.name == "key")) keyboard.push_back(event);
    ASSERT_FALSE(keyboard.empty());
    EXPECT_EQ(keyboard.front().name, "keymap");
    Events keys = named(events, "wl_keyboard", "key");
    // One press and one release: the character has a key to itself in the new keymap and needs no
    // modifier.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(field(keys[0], "sym"), "EuroSign");
    EXPECT_EQ(field(keys[0], "utf8"), "'€'");
}

// With a keyboard on the seat (one that another process holds, as a user's
// own keyboard), its keymap is the user's layout, whatever the environment says.
TEST_F(WaylandInputTest, TheSeatsKeymapIsTheLayoutWhenTheSeatHasAKeyboard) {
    // Typing a space makes this process open its keyboard under "de"; "wait" then keeps it on the
    // seat until its standard input ends.
    ChildProcess user_keyboard({MORVIK_WAYLAND_DRIVER, "key", "space", "", "wait"}, server().client_environment("de"));
    // The line comes after the space has been typed, so the driver below cannot start before the
    // seat has its keyboard.
    ASSERT_EQ(user_keyboard.read_line(std::chrono::seconds(10)).value_or(""), "waiting");
    WevSession wev(server());
    // The environment says "us" on purpose: a driver that followed it would print "environment"
    // and press z at 52.
    Outcome outcome = drive({"layout", "key", "z", "ctrl"}, "us");
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "compositor\n");
    // Two releases, of z and of Control, so the press of z has been read by then.
    Events keys = named(wev.read_until(releases("key", 2)), "wl_keyboard", "key");
    bool de_z = false;
    // Code and symbol must match in the same event: 29 gives z on "de" but y on "us".
    for (const WevEvent& event : keys) de_z = de_z || (field(event, "key") == "29" && field(event, "sym") == "z");
    EXPECT_TRUE(de_z);
}

// Input that cannot be typed fails with a message, before any key.
TEST_F(WaylandInputTest, WhatCannotBeTypedFailsBeforeAnyKey) {
    struct Case {
        std::vector<std::string> actions;
        std::string message;
    };
    // The unknown name is refused before the driver holds any flag, so not even Control goes down.
    // In the second case the bytes ED A0 80 decode to 0xD << 12 | 0x20 << 6 | 0 = 0xD800, and "ab"
    // must not be typed ahead of the failure.
    const std::vector<Case> cases{
        {{"key", "NoSuchKey", "ctrl"}, "Touche inconnue : NoSuchKey\n"},
        // A lone surrogate, as CESU-8 writes it, after letters that could be typed.
        {{"type", "ab\xED\xA0\x80"}, "Caractère impossible à taper : U+D800.\n"},
    };
    for (const Case& c : cases) {
        WevSession wev(server());
        Outcome outcome = drive(c.actions);
        EXPECT_EQ(outcome.exit_status, 1) << c.message;
        EXPECT_EQ(outcome.err, c.message);
        // A predicate that is never content makes this wait out the full 300 ms: that no key came
        // can only be told after giving one time to arrive.
        Events events = wev.read_until([](const Events&) { return false; }, std::chrono::milliseconds(300));
        EXPECT_TRUE(named(events, "wl_keyboard", "key").empty()) << c.message;
    }
}

// A key sent after the compositor put a keymap of its own on ours (the user
// switched layouts), before the process had heard of it, was read with that
// keymap: it fails with the layout's message instead of passing for the key
// it was meant to be, and goes back up.
TEST_F(WaylandInputTest, AKeyReadWithAKeymapThatTheCompositorPutOnOursFailsAndGoesUp) {
    struct BackToUs {
        const SwayServer& server;
        ~BackToUs() { server.message({"input type:keyboard xkb_layout us"}); }
    } back_to_us{server()};
    WevSession wev(server());
    // Nothing is dispatched while it waits: the second z goes out on what
    // it knew before.
    ChildProcess driver({MORVIK_WAYLAND_DRIVER, "key", "z", "", "wait", "key", "z", ""}, server().client_environment());
    ASSERT_EQ(driver.read_line(std::chrono::seconds(10)).value_or(""), "waiting");
    server().message({"input type:keyboard xkb_layout de"});
    EXPECT_EQ(driver.finish(), 1);
    EXPECT_EQ(driver.err(), "La disposition du clavier a changé pendant la commande\n");
    Events keys = named(wev.read_until(releases("key", 2)), "wl_keyboard", "key");
    std::vector<std::string> presses;
    for (const WevEvent& event : keys)
        if (field(event, "state") == "1") presses.push_back(field(event, "key") + " " + field(event, "sym"));
    // The key of US z, as the German layout reads it.
    const std::vector<std::string> expected{"52 z", "52 y"};
    EXPECT_EQ(presses, expected);
    EXPECT_EQ(count_state(keys, "key", "0"), 2u);
}

}  // namespace
