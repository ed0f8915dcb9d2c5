/*
 * Builds the one table of cases that the desktops are held to: commands for the tool, run as fresh
 * processes or as requests of one serve session, and what must come of them. Small helpers make
 * the steps (succeeds, fails, types, asks) and the expected event lines (clicks, key, held, join);
 * make_cases puts them together row by row, and desktop_cases builds the table on its first call.
 * Where a backend differs by nature, the row's not_on names it with the reason, often the row that
 * covers the same ground there.
 */
#include "tests/desktops/desktop_cases.h"

#include <algorithm>

#include "tests/x11/keyboard_harness.h"

namespace desktops {

namespace {

using Lines = std::vector<std::string>;
using x11_test::base64_of;

// Expects status 0 and nothing on standard error. With out left at its default the command is to
// print nothing; a result is given with its line feed, as "640 360\n".
OneShot succeeds(std::vector<std::string> arguments, std::string out = "") {
    return {.arguments = std::move(arguments), .input = "", .status = 0, .out = std::move(out), .err = ""};
}

// Expects status 1 and nothing on standard output. The line feed after message is added here, so
// callers pass the message without one. input comes last because few failures need it: here the
// invalid UTF-8 given to type.
OneShot fails(std::vector<std::string> arguments, const std::string& message, std::string input = "") {
    return {.arguments = std::move(arguments), .input = std::move(input), .status = 1, .out = "", .err = message + "\n"};
}

// The text goes in on standard input, not as an argument. A serve session gets it as base64
// instead, since a line break in the text would end the request line.
OneShot types(std::string text) {
    return {.arguments = {"type"}, .input = std::move(text), .status = 0, .out = "", .err = ""};
}

// The reply is the whole line, id first. A command with no result still has the space after "ok",
// so the expected text is "1 ok " and dropping that last space would change it.
Request asks(std::string line, std::string reply) {
    return {.line = std::move(line), .reply = std::move(reply), .paint = "", .shown = std::nullopt, .waited = std::nullopt};
}

// The user switches to layout between two requests of a session.
// The same commands twice: each in a fresh process, then as the requests of
// one serve session.
std::vector<OneShot> each_in_a_process(const std::vector<std::vector<std::string>>& commands) {
    // succeeds gets no output here, so the commands must be ones that print nothing: cursor or
    // info would not fit.
    std::vector<OneShot> steps;
    for (const std::vector<std::string>& command : commands) steps.push_back(succeeds(command));
    return steps;
}

// Ids count from 1 and words are joined by single spaces: {"move", "100", "200"} as the first
// command becomes the line "1 move 100 200" with the reply "1 ok ". Nothing quotes a word, so none
// may hold a space, and none may be a command that answers with a result.
std::vector<Request> as_requests(const std::vector<std::vector<std::string>>& commands) {
    std::vector<Request> requests;
    for (size_t i = 0; i < commands.size(); ++i) {
        std::string id = std::to_string(i + 1), line = id;
        for (const std::string& word : commands[i]) line += " " + word;
        requests.push_back(asks(line, id + " ok "));
    }
    return requests;
}

// A step that sends no request: line and reply stay empty and switch_layout alone is set. It takes
// no id, so the requests around it go on counting: 1, the switch, 2.
Request switches_to(std::string layout) {
    return {.line = "", .reply = "", .paint = "", .switch_layout = std::move(layout), .shown = std::nullopt,
            .waited = std::nullopt};
}

// COUNT clicks of BUTTON with MODS held.
Lines clicks(const std::string& button, int count, const std::string& mods = "-") {
    // A count of 2 gives press, release, press, release: a double click is two full pairs, and
    // both lines of a pair carry the same modifiers, since a button changes none of them.
    Lines lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back("press " + button + " " + mods);
        lines.push_back("release " + button + " " + mods);
    }
    return lines;
}

// Keeps the parts in the order given and adds nothing between them. A single line is passed as a
// list of its own, {"motion 140 230"}, beside the helpers that return Lines.
Lines join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A key's press and release with MODS held by keys pressed before it.
Lines key(const std::string& keycode, const std::string& sym, const std::string& mods = "-") {
    // Both lines carry the same keysym and modifiers, which is right only while neither the layout
    // nor a modifier changes between press and release. Where one does, the row spells out its
    // lines, as key_held_across_a_layout_switch does.
    return {"key-press " + keycode + " " + sym + " " + mods, "key-release " + keycode + " " + sym + " " + mods};
}

// The modifier keys of the flags, pressed in the tool's order (Shift,
// Control, Alt, Super) around what they hold, and let go in the same order.
struct Modifier {
    // As MODS writes it: names_of joins these names with '+', and modifier_line finds Shift by its
    // name.
    std::string name;
    // The number as X counts keys, evdev + 8: left Shift is 42 in evdev, so 50 here.
    std::string keycode;
    std::string sym;
    std::string sym_under_shift;  // the key's Shift level
};
// Lists of these modifiers have to be in the order shift, ctrl, alt, super. It is both the order
// in which the tool presses them and the order in which MODS names them, and held and names_of
// keep the order they are given without sorting.
const Modifier shift{"shift", "50", "Shift_L", "Shift_L"};
const Modifier ctrl{"ctrl", "37", "Control_L", "Control_L"};
// Among the four, this key alone has another keysym under Shift. With Shift already down its press
// reads "key-press 64 Meta_L shift"; once Shift has gone up first, its release reads "key-release
// 64 Alt_L alt".
const Modifier alt{"alt", "64", "Alt_L", "Meta_L"};
const Modifier super{"super", "133", "Super_L", "Super_L"};

// The names of mods[first] to mods[last - 1], as the normalized lines write them.
std::string names_of(const std::vector<Modifier>& mods, size_t first, size_t last) {
    // The range leaves out last. For shift, ctrl, alt the range 1 to 3 gives "ctrl+alt"; an empty
    // range gives "-", as for the first modifier to go down.
    std::string out;
    for (size_t i = first; i < last; ++i) out += (i == first ? "" : "+") + mods[i].name;
    return first == last ? "-" : out;
}

// The line of mods[i] going down or up while mods[first] to mods[last - 1] are held.
std::string modifier_line(const std::string& kind, const std::vector<Modifier>& mods, size_t i, size_t first,
                          size_t last) {
    // The range is what the client knew as held before the event, so it decides both the keysym
    // and the MODS of the line. When Shift itself goes up it is in its own range, which changes
    // nothing: its two keysyms are the same.
    bool shifted = std::any_of(mods.begin() + static_cast<long>(first), mods.begin() + static_cast<long>(last),
                               [](const Modifier& m) { return m.name == shift.name; });
    return kind + " " + mods[i].keycode + " " + (shifted ? mods[i].sym_under_shift : mods[i].sym) + " " +
           names_of(mods, first, last);
}

// A press sees the modifiers before it, 0 to i; a release sees those not yet let go, itself
// included, i to the end. For shift and ctrl that is "key-press 50 Shift_L -", "key-press 37
// Control_L shift", then inside, then "key-release 50 Shift_L shift+ctrl" and "key-release 37
// Control_L ctrl". The lines of inside are copied as they are, so the caller must have written the
// held modifiers into them.
Lines held(const std::vector<Modifier>& mods, const Lines& inside) {
    Lines lines;
    for (size_t i = 0; i < mods.size(); ++i) lines.push_back(modifier_line("key-press", mods, i, 0, i));
    lines.insert(lines.end(), inside.begin(), inside.end());
    for (size_t i = 0; i < mods.size(); ++i) lines.push_back(modifier_line("key-release", mods, i, i, mods.size()));
    return lines;
}

// ASCII, accents, Greek, CJK, emoji (one with a skin tone), Tab and every
// kind of line break: on each layout some of it is on keys and some is not.
const std::string mixed_text = "Ça déjà vu — Ωμέγα λόγος 中文字符 😀👍🏽\tTab\nligne 2 €½ ß@#~ {[|]}\r\nfin\rz";

// This and the constants after it are reasons for not_on, shared by the rows that a backend leaves
// out on the same ground. Those that name another row rely on its name: renaming that row means
// changing the text here too.
const std::string fresh_process_cursor =
    "a fresh process cannot know where the pointer is: Wayland lets no client read it, and the backend knows only "
    "the positions it set itself (serve cases cover the cursor)";

// The order of the keys, the lack of spaces and the line feed at the end are part of the expected
// text. A screen turned by a quarter passes its sides traded, 720 and 1280.
std::string info_of(int width, int height) {
    return R"({"width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) +
           R"(,"accessibility":true,"screen":true,"serve":true})" + "\n";
}

const std::string fresh_process_mouse =
    "mouse presses where the pointer is, which a fresh process does not know on Wayland: the row "
    "at_the_pointer_in_a_fresh_process";

const std::string keyboard_of_its_process =
    "a virtual keyboard (kwin's fake device too) is its process's: a key held with keydown goes up when the process "
    "ends (the row keydown_ends_with_its_process)";

const std::string kwin_whole_pixels =
    "kwin puts the pointer on whole pixels: the row fractional_move_to_the_nearest_pixel";

// Why rows do not apply to the GNOME desktop of the tests (headless mutter).
const std::string gnome_layouts =
    "mutter alone keeps the us layout (the input sources that set others are gnome-shell's): the GNOME tests "
    "(tests/gnome) press keys and type on us, fr and de, and switch layouts, under gnome-shell";
const std::string gnome_one_monitor =
    "the GNOME desktop of the tests has one monitor, not turned: a display's other screens have no counterpart, "
    "and mutter turns monitors through a display configuration that the tests do not drive";
const std::string gnome_fresh_process_cursor =
    "a fresh process cannot know where the pointer is: GNOME lets no client read it, and the backend knows only "
    "the positions it set itself (serve cases cover the cursor)";
const std::string gnome_keys_of_the_session =
    "a remote desktop session's keys are its process's: a key held with keydown goes up when the process ends "
    "(the row keydown_ends_with_its_process)";

// The tool's message as it stands, without a line feed: fails adds one for a fresh process, and
// the serve row puts the text after "1 err ".
const std::string unknown_position =
    "position du pointeur inconnue : ce bureau ne la donne pas, déplacez d'abord le pointeur (move)";

// In each row, events lists the lines of the whole row in order, whichever step caused them. A
// move to where the pointer already is gives no line, so several commands at one point list its
// motion once, and where one command leaves the pointer decides what the next one reports. A
// backend whose result differs has to be named in not_on, with its reason.
std::vector<DesktopCase> make_cases() {
    std::vector<DesktopCase> cases;
    // Takes the row by value and moves it in, so a row can be written in place or, as for the
    // letters of each layout, filled step by step and then handed over.
    auto add = [&cases](DesktopCase c) { cases.push_back(std::move(c)); };

    // The pointer.
    add({.name = "move_then_cursor_in_serve",
         .serve = {asks("1 move 100 200", "1 ok "), asks("2 cursor", "2 ok 100 200"), asks("3 move 5000 -20", "3 ok "),
                   asks("4 cursor", "4 ok 1279 0"), asks("5 move -3 719.9", "5 ok "), asks("6 cursor", "6 ok 0 719")},
         .events = {"motion 100 200", "motion 1279 0", "motion 0 719"}});
    // A point between pixels: the client sees the nearest pixel on both.
    add({.name = "fractional_move_to_the_nearest_pixel",
         .serve = {asks("1 move 10.6 20.4", "1 ok "), asks("2 cursor", "2 ok 11 20")},
         .events = {"motion 11 20"},
         .not_on = {{Backend::gnome, "GNOME keeps the fraction, as Wayland does: the row fractional_move_keeps_the_fraction"}, {Backend::wayland, "Wayland keeps the fraction (the pointer is at 10.6, 20.4), which cursor truncates: "
                                       "the row fractional_move_keeps_the_fraction"}}});
    // The client is told 10.6, 20.4 and its line is rounded to 11 20, while cursor cuts the same
    // position down to 10 20. So the events equal those of the nearest-pixel row and the reply
    // alone tells the two apart.
    add({.name = "fractional_move_keeps_the_fraction",
         .serve = {asks("1 move 10.6 20.4", "1 ok "), asks("2 cursor", "2 ok 10 20")},
         .events = {"motion 11 20"},
         .not_on = {{Backend::x11, "X11 puts the pointer on the nearest pixel: the row fractional_move_to_the_nearest_pixel"},
                    {Backend::kde, kwin_whole_pixels}}});
    // Clamped to the screen; what is no decimal number reads as 0.
    add({.name = "move_then_cursor_one_shot",
         .one_shots = {succeeds({"move", "640", "360"}), succeeds({"cursor"}, "640 360\n"),
                       succeeds({"move", "10.6", "20.4"}), succeeds({"cursor"}, "11 20\n"),
                       succeeds({"move", "5000", "-20"}), succeeds({"cursor"}, "1279 0\n"),
                       succeeds({"move", "-3", "719.9"}), succeeds({"cursor"}, "0 719\n"),
                       succeeds({"move", "abc", "10"}), succeeds({"cursor"}, "0 10\n"),
                       succeeds({"move", "nan", "7"}), succeeds({"cursor"}, "0 7\n"),
                       succeeds({"move", "-inf", "inf"}), succeeds({"cursor"}, "0 0\n"),
                       succeeds({"move", "1e300", "-1e300"}), succeeds({"cursor"}, "1279 0\n")},
         .events = {"motion 640 360", "motion 11 20", "motion 1279 0", "motion 0 719", "motion 0 10", "motion 0 7",
                    "motion 0 0", "motion 1279 0"},
         .not_on = {{Backend::wayland, fresh_process_cursor}, {Backend::kde, fresh_process_cursor},
                    {Backend::gnome, gnome_fresh_process_cursor}}});
    // click takes X, Y, button, count and modifiers, with "-" for no modifier. The pointer goes to
    // the point before the button does anything, hence the motion line first.
    add({.name = "click_once",
         .one_shots = {succeeds({"click", "140", "230", "left", "1", "-"})},
         .events = join({{"motion 140 230"}, clicks("left", 1)})});
    // The motion stands once, before both pairs: the count repeats the button, not the move.
    add({.name = "double_click_right",
         .one_shots = {succeeds({"click", "700", "400", "right", "2", "-"})},
         .events = join({{"motion 700 400"}, clicks("right", 2)})});
    add({.name = "triple_click_middle",
         .one_shots = {succeeds({"click", "20", "710", "middle", "3", "-"})},
         .events = join({{"motion 20 710"}, clicks("middle", 3)})});
    // The second process asks for the point where the first one left the pointer, so two clicks
    // have one motion line between them.
    add({.name = "back_and_forward_buttons",
         .one_shots = {succeeds({"click", "50", "60", "back", "1", "-"}), succeeds({"click", "50", "60", "forward", "1", "-"})},
         .events = join({{"motion 50 60"}, clicks("back", 1), clicks("forward", 1)})});
    // Any other button word is the fourth of the event services: forward. A
    // count of 0 clicks once.
    add({.name = "buttons_and_counts",
         .one_shots = {succeeds({"click", "140", "230", "right", "1", "-"}), succeeds({"click", "140", "230", "middle", "1", "-"}),
                       succeeds({"click", "140", "230", "Right", "1", "-"}), succeeds({"click", "140", "230", "right", "3", "-"}),
                       succeeds({"click", "140", "230", "left", "0", "-"})},
         .events = join({{"motion 140 230"}, clicks("right", 1), clicks("middle", 1), clicks("forward", 1), clicks("right", 3),
                         clicks("left", 1)})});
    // The commands share one point, so the first alone has a motion, and it lies inside super's
    // press and release: modifiers go down before the pointer moves. cmd means super here, and
    // words may be joined by '+' or by commas. Their order does not count: "ctrl,alt,shift,super"
    // is still pressed as shift, ctrl, alt, super. The last click, with "-", shows that nothing
    // stayed held.
    add({.name = "click_with_each_set_of_modifiers",
         .one_shots = {succeeds({"click", "140", "230", "left", "2", "cmd"}), succeeds({"click", "140", "230", "left", "2", "shift"}),
                       succeeds({"click", "140", "230", "left", "2", "ctrl"}), succeeds({"click", "140", "230", "left", "2", "alt"}),
                       succeeds({"click", "140", "230", "left", "2", "cmd+shift"}),
                       succeeds({"click", "140", "230", "left", "2", "ctrl,alt,shift,super"}),
                       succeeds({"click", "140", "230", "left", "2", "-"})},
         .events = join({held({super}, join({{"motion 140 230"}, clicks("left", 2, "super")})),
                         held({shift}, clicks("left", 2, "shift")), held({ctrl}, clicks("left", 2, "ctrl")),
                         held({alt}, clicks("left", 2, "alt")), held({shift, super}, clicks("left", 2, "shift+super")),
                         held({shift, ctrl, alt, super}, clicks("left", 2, "shift+ctrl+alt+super")), clicks("left", 2)})});
    // A serve process lets go of a command's modifiers at the command's end,
    // not at its own: the last command's too, while the session still runs.
    add({.name = "serve_lets_go_of_modifiers_after_each_command",
         .serve = {asks("1 click 140 230 left 1 cmd", "1 ok "), asks("2 click 140 230 right 1 -", "2 ok "),
                   asks("3 click 140 230 left 1 ctrl", "3 ok ")},
         .events = join({held({super}, join({{"motion 140 230"}, clicks("left", 1, "super")})), clicks("right", 1),
                         held({ctrl}, clicks("left", 1, "ctrl"))})});
    // The pointer commands in fresh processes, then the same in one session.
    {
        // The lines of one pass over the commands below, in their order. The drag goes in eight
        // steps of 12.5 by 5 pixels, so x reads 113 for 112.5, then 125, then 138 for 137.5. The
        // pass ends at 400 300 and begins with a move to 100 200: were the two points the same,
        // the second pass would lack its first motion line and could not be expected to equal the
        // first.
        const Lines once = join({{"motion 100 200"}, held({ctrl}, join({{"motion 300 310"}, clicks("left", 2, "ctrl")})),
                                 held({shift, alt}, join({{"motion 320 330"}, clicks("right", 1, "shift+alt")})),
                                 {"motion 340 350"}, clicks("middle", 1), held({super}, clicks("back", 1, "super")),
                                 clicks("forward", 1),
                                 held({shift}, {"motion 100 100", "press left shift", "motion 113 105", "motion 125 110",
                                                "motion 138 115", "motion 150 120", "motion 163 125", "motion 175 130",
                                                "motion 188 135", "motion 200 140", "release left shift"}),
                                 {"motion 400 300", "wheel up -", "wheel up -"}, held({ctrl}, {"wheel down ctrl"}),
                                 {"wheel left -", "wheel right -", "wheel right -", "wheel right -"}});
        // Each command has its lines at the same place in once, so the two lists change together.
        // The three clicks at 340 350 and the four scrolls at 400 300 each share one motion.
        const std::vector<std::vector<std::string>> commands{
            {"move", "100", "200"},
            {"click", "300", "310", "left", "2", "ctrl"},
            {"click", "320", "330", "right", "1", "shift+alt"},
            {"click", "340", "350", "middle", "1", "-"},
            {"click", "340", "350", "back", "1", "cmd"},
            {"click", "340", "350", "forward", "1", "-"},
            {"drag", "shift", "100,100", "200,140"},
            {"scroll", "400", "300", "up", "2", "-"},
            {"scroll", "400", "300", "down", "1", "ctrl"},
            {"scroll", "400", "300", "left", "1", "-"},
            {"scroll", "400", "300", "right", "3", "-"}};
        // Eleven processes, then requests 1 to 11 of one session: both ways of running the tool
        // have to give the same lines, hence once twice.
        add({.name = "pointer_commands_one_shot_and_serve",
             .one_shots = each_in_a_process(commands),
             .serve = as_requests(commands),
             .events = join({once, once})});
    }
    // The words name ctrl first, yet Shift goes down first: the tool's order holds, not the order
    // asked for. The next row shows the same for "cmd,alt", pressed as alt and then super.
    add({.name = "click_with_shift_and_ctrl",
         .one_shots = {succeeds({"click", "300", "200", "left", "2", "ctrl+shift"})},
         .events = held({shift, ctrl}, join({{"motion 300 200"}, clicks("left", 2, "shift+ctrl")}))});
    add({.name = "click_with_alt_and_super",
         .one_shots = {succeeds({"click", "310", "210", "right", "1", "cmd,alt"})},
         .events = held({alt, super}, join({{"motion 310 210"}, clicks("right", 1, "alt+super")}))});
    // "-" for X and Y stands for where the pointer is. The session knows that from its own move,
    // so the click adds no second motion.
    add({.name = "click_where_the_pointer_is",
         .serve = {asks("1 move 420 69", "1 ok "), asks("2 click - - left 1 -", "2 ok ")},
         .events = join({{"motion 420 69"}, clicks("left", 1)})});
    // mouse down leaves the button held after its request, so the move that follows is reported
    // between press and release, as in a drag made by hand.
    add({.name = "mouse_down_and_up",
         .serve = {asks("1 move 200 150", "1 ok "), asks("2 mouse down right", "2 ok "), asks("3 move 260 170", "3 ok "),
                   asks("4 mouse up right", "4 ok ")},
         .events = {"motion 200 150", "press right -", "motion 260 170", "release right -"}});
    // No request asks for the release: it is the one event that events_at_session_end counts, and
    // it comes when the session ends with the button still down.
    add({.name = "button_held_goes_up_with_its_process",
         .serve = {asks("1 move 200 150", "1 ok "), asks("2 mouse down left", "2 ok ")},
         // The compositor would keep a gone virtual pointer's button down for good.
         .events = {"motion 200 150", "press left -", "release left -"},
         .events_at_session_end = 1,
         .not_on = {{Backend::x11, "X11 keeps a button held with mouse down after its process, until its mouse up"}}});
    // Four processes: the button pressed by the second has to outlive it, through the move of the
    // third, until the fourth lets go. A button released with its process would put the release
    // line before the second motion.
    add({.name = "mouse_down_and_up_in_two_processes",
         .one_shots = {succeeds({"move", "230", "240"}), succeeds({"mouse", "down", "left"}),
                       succeeds({"move", "250", "260"}), succeeds({"mouse", "up", "left"})},
         .events = {"motion 230 240", "press left -", "motion 250 260", "release left -"},
         .not_on = {{Backend::wayland, fresh_process_mouse}, {Backend::kde, fresh_process_mouse},
                    {Backend::gnome, fresh_process_mouse}}});
    // A session knows where it put the pointer, fraction and all, and nothing before.
    add({.name = "at_the_pointer_once_the_session_moved_it",
         .serve = {asks("1 cursor", "1 err " + unknown_position), asks("2 move 210.7 220.2", "2 ok "),
                   asks("3 cursor", "3 ok 210 220"), asks("4 click - - right 1 -", "4 ok ")},
         .events = join({{"motion 211 220"}, clicks("right", 1)}),
         .not_on = {{Backend::x11, "X11 reads where the pointer is, and puts it on the nearest pixel"},
                    {Backend::kde, kwin_whole_pixels}}});
    // None of these processes has moved the pointer, so none knows where it is. One "-" is enough
    // to need the position, as "- 300" shows, and mouse needs it for up as well as for down. The
    // row lists no events, since a refused command is to post none.
    add({.name = "at_the_pointer_in_a_fresh_process",
         .one_shots = {fails({"cursor"}, unknown_position), fails({"click", "-", "-", "left", "1", "-"}, unknown_position),
                       fails({"click", "-", "300", "left", "1", "-"}, unknown_position),
                       fails({"mouse", "down", "left"}, unknown_position), fails({"mouse", "up", "right"}, unknown_position)},
         .not_on = {{Backend::x11, "X11 reads where the pointer is"}}});
    // The wheel turns where the pointer is, wherever that is: no position is needed.
    add({.name = "scroll_where_the_pointer_is_in_a_fresh_process",
         .one_shots = {succeeds({"move", "90", "80"}), succeeds({"scroll", "-", "-", "down", "1", "-"}),
                       succeeds({"scroll", "-", "-", "left", "2", "shift"})},
         .events = join({{"motion 90 80", "wheel down -"}, held({shift}, {"wheel left shift", "wheel left shift"})})});
    // Each leg takes eight steps: 10 by 5 pixels from 100,100 to 180,140, then 0 by -10 down to
    // 180,60. A leg ends exactly on its point, and the corner is reported once. The button goes
    // down at the first point and up at the last, not at the corner between.
    add({.name = "drag_along_a_path",
         .one_shots = {succeeds({"drag", "-", "100,100", "180,140", "180,60"})},
         .events = {"motion 100 100", "press left -",    "motion 110 105", "motion 120 110", "motion 130 115",
                    "motion 140 120", "motion 150 125", "motion 160 130", "motion 170 135", "motion 180 140",
                    "motion 180 130", "motion 180 120", "motion 180 110", "motion 180 100", "motion 180 90",
                    "motion 180 80",  "motion 180 70",  "motion 180 60",  "release left -"}});
    // Sixteen pixels take eight steps as well, of 2 pixels each: a short drag has shorter steps,
    // not fewer. Shift goes down before the pointer reaches the start and up after the button.
    add({.name = "drag_with_shift",
         .one_shots = {succeeds({"drag", "shift", "500,500", "516,500"})},
         .events = held({shift}, {"motion 500 500", "press left shift", "motion 502 500", "motion 504 500",
                                  "motion 506 500", "motion 508 500", "motion 510 500", "motion 512 500",
                                  "motion 514 500", "motion 516 500", "release left shift"})});
    // Half pixels round up, on both axes, with or without a modifier.
    add({.name = "drag_by_uneven_steps",
         .one_shots = {succeeds({"drag", "-", "140,230", "340,330"}), succeeds({"drag", "shift", "140,230", "340,330"})},
         .events = join({{"motion 140 230", "press left -", "motion 165 243", "motion 190 255", "motion 215 268",
                          "motion 240 280", "motion 265 293", "motion 290 305", "motion 315 318", "motion 340 330",
                          "release left -"},
                         held({shift}, {"motion 140 230", "press left shift", "motion 165 243", "motion 190 255",
                                        "motion 215 268", "motion 240 280", "motion 265 293", "motion 290 305",
                                        "motion 315 318", "motion 340 330", "release left shift"})})});
    // One wheel step per notch; a direction that is none turns nothing but
    // still moves the pointer there.
    add({.name = "wheel_notches_and_a_direction_of_none",
         .one_shots = {succeeds({"scroll", "140", "230", "sideways", "3", "-"}), succeeds({"scroll", "140", "230", "down", "3", "-"}),
                       succeeds({"scroll", "140", "230", "up", "1", "-"}), succeeds({"scroll", "140", "230", "left", "2", "-"}),
                       succeeds({"scroll", "140", "230", "right", "1", "-"})},
         .events = {"motion 140 230", "wheel down -", "wheel down -", "wheel down -", "wheel up -", "wheel left -",
                    "wheel left -", "wheel right -"}});
    // The amount counts notches and each notch is a line of its own: 2 up, 1 down, 3 left and 1
    // right make seven wheel lines after a single motion.
    add({.name = "wheel_in_four_directions",
         .one_shots = {succeeds({"scroll", "400", "300", "up", "2", "-"}), succeeds({"scroll", "400", "300", "down", "1", "-"}),
                       succeeds({"scroll", "400", "300", "left", "3", "-"}),
                       succeeds({"scroll", "400", "300", "right", "1", "-"})},
         .events = {"motion 400 300", "wheel up -", "wheel up -", "wheel down -", "wheel left -", "wheel left -",
                    "wheel left -", "wheel right -"}});
    // Ctrl is pressed once for the command and held over both notches, not pressed again for each.
    add({.name = "wheel_with_ctrl_where_the_pointer_is",
         .serve = {asks("1 move 90 80", "1 ok "), asks("2 scroll - - down 2 ctrl", "2 ok ")},
         .events = join({{"motion 90 80"}, held({ctrl}, {"wheel down ctrl", "wheel down ctrl"})})});

    // Keys.
    add({.name = "ctrl_a", .one_shots = {succeeds({"key", "ctrl+a"})}, .events = held({ctrl}, key("38", "a", "ctrl"))});
    // The key is still Tab's, 23, but at its Shift level the keysym is ISO_Left_Tab, and the
    // client reports the keysym of the level in force.
    add({.name = "shift_tab",
         .one_shots = {succeeds({"key", "shift+Tab"})},
         .events = held({shift}, key("23", "ISO_Left_Tab", "shift"))});
    // A modifier with nothing after it is pressed and released like another key: "key-press 133
    // Super_L -", then "key-release 133 Super_L super", as the client knew Super as held by then.
    add({.name = "super_alone", .one_shots = {succeeds({"key", "super"})}, .events = held({super}, {})});
    // The word after the key is a count, and each repeat is a full press and release.
    add({.name = "return_twice", .one_shots = {succeeds({"key", "Return", "2"})}, .events = join({key("36", "Return"), key("36", "Return")})});
    // No Shift is asked for, but the capital is on the Shift level of the key of a, so the tool
    // holds Shift around it by itself.
    add({.name = "capital_letter_with_shift", .one_shots = {succeeds({"key", "A"})}, .events = held({shift}, key("38", "A", "shift"))});
    // Page_Down comes back as Next: the two names belong to one keysym, and the client reports the
    // second.
    add({.name = "named_keysyms",
         .one_shots = {succeeds({"key", "Page_Down"}), succeeds({"key", "comma"}), succeeds({"key", "alt+F5"}),
                       succeeds({"key", "ctrl+slash"})},
         .events = join({key("117", "Next"), key("59", "comma"), held({alt}, key("71", "F5", "alt")),
                         held({ctrl}, key("61", "slash", "ctrl"))})});
    // In "3 3" the first word is the key and the second the count, so key 12 goes down three
    // times. Events name what the key gives with the modifiers held: minus under Shift reads
    // underscore on key 20, while plus, which needs Shift, gets it from the tool on key 21.
    add({.name = "key_combinations",
         .one_shots = {succeeds({"key", "ctrl+c"}), succeeds({"key", "shift+Tab"}), succeeds({"key", "F5"}),
                       succeeds({"key", "Return"}), succeeds({"key", "3", "3"}), succeeds({"key", "A"}),
                       succeeds({"key", "plus"}), succeeds({"key", "cmd+shift+minus"}), succeeds({"key", "alt+Left"})},
         .events = join({held({ctrl}, key("54", "c", "ctrl")), held({shift}, key("23", "ISO_Left_Tab", "shift")),
                         key("71", "F5"), key("36", "Return"), key("12", "3"), key("12", "3"), key("12", "3"),
                         held({shift}, key("38", "A", "shift")), held({shift}, key("21", "plus", "shift")),
                         held({shift, super}, key("20", "underscore", "shift+super")),
                         held({alt}, key("113", "Left", "alt"))})});
    // Each letter is the key that the layout names it on.
    for (const auto& [layout, keycodes] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"us", {"38", "24", "52", "29", "58"}}, {"fr", {"24", "38", "25", "29", "47"}},
             {"de", {"38", "24", "29", "52", "58"}}}) {
        // letters[i] goes with keycodes[i] of the layout, so the lists must keep one order. On fr,
        // a is on key 24 and q on 38, the reverse of us; z is on 25 and m on 47.
        const std::vector<std::string> letters{"a", "q", "z", "y", "m"};
        DesktopCase c{.name = "letters_on_" + layout, .layout = layout};
        // The us row keeps an empty not_on and so runs on GNOME too; fr and de are left out there.
        if (layout != "us") c.not_on[Backend::gnome] = gnome_layouts;
        // Each letter adds its command and its two lines in the same turn, so steps and events
        // cannot drift apart.
        for (size_t i = 0; i < letters.size(); ++i) {
            c.one_shots.push_back(succeeds({"key", letters[i]}));
            Lines pressed = key(keycodes[i], letters[i]);
            c.events.insert(c.events.end(), pressed.begin(), pressed.end());
        }
        add(std::move(c));
    }
    // exclam is at the Shift level of key 10, so a keysym given by name gets its Shift from the
    // tool just as a capital letter does.
    add({.name = "keysym_that_needs_shift",
         .one_shots = {succeeds({"key", "exclam"})},
         .events = held({shift}, key("10", "exclam", "shift"))});
    // The click is given "-" and still reports shift: "-" adds no modifier, and it does not lift
    // one that keydown holds.
    add({.name = "keydown_holds_across_commands",
         .serve = {asks("1 keydown shift", "1 ok "), asks("2 click 33 44 left 1 -", "2 ok "), asks("3 keyup shift", "3 ok ")},
         .events = held({shift}, join({{"motion 33 44"}, clicks("left", 1, "shift")}))});
    // The lines are spelled out because held would let Shift go before Ctrl. Here Ctrl belongs to
    // request 4 and goes up with it, while Shift stays down until request 5. For the same reason b
    // is reported as B, with shift+ctrl.
    add({.name = "keydown_holds_under_a_click_and_a_key",
         .serve = {asks("1 move 500 400", "1 ok "), asks("2 keydown shift", "2 ok "), asks("3 click - - left 1 -", "3 ok "),
                   asks("4 key ctrl+b", "4 ok "), asks("5 keyup shift", "5 ok ")},
         .events = {"motion 500 400", "key-press 50 Shift_L -", "press left shift", "release left shift",
                    "key-press 37 Control_L shift", "key-press 56 B shift+ctrl", "key-release 56 B shift+ctrl",
                    "key-release 37 Control_L shift+ctrl", "key-release 50 Shift_L shift"}});
    // Ctrl goes down in the first process and up in the third, and the click of the second, given
    // no modifier, has to report it as held.
    add({.name = "keydown_holds_across_processes",
         .one_shots = {succeeds({"keydown", "ctrl"}), succeeds({"click", "34", "45", "left", "1", "-"}),
                       succeeds({"keyup", "ctrl"})},
         .events = held({ctrl}, join({{"motion 34 45"}, clicks("left", 1, "ctrl")})),
         .not_on = {{Backend::wayland, keyboard_of_its_process}, {Backend::kde, keyboard_of_its_process},
                    {Backend::gnome, gnome_keys_of_the_session}}});
    // Flags that ask for the held modifier again neither press it twice nor
    // let go of it at the end of their command.
    add({.name = "keydown_shift_across_processes_under_its_own_flag",
         .one_shots = {succeeds({"keydown", "shift"}), succeeds({"click", "100", "100", "left", "1", "-"}),
                       succeeds({"click", "120", "100", "left", "1", "shift"}), succeeds({"key", "b"}),
                       succeeds({"keyup", "shift"})},
         .events = held({shift}, join({{"motion 100 100"}, clicks("left", 1, "shift"), {"motion 120 100"},
                                       clicks("left", 1, "shift"), key("56", "B", "shift")})),
         .not_on = {{Backend::wayland, keyboard_of_its_process}, {Backend::kde, keyboard_of_its_process},
                    {Backend::gnome, gnome_keys_of_the_session}}});
    // A key of the layout named by its keysym.
    add({.name = "keysym_held_across_processes",
         .one_shots = {succeeds({"keydown", "Page_Down"}), succeeds({"keyup", "Page_Down"})},
         .events = key("117", "Next"),
         .not_on = {{Backend::wayland, keyboard_of_its_process}, {Backend::kde, keyboard_of_its_process},
                    {Backend::gnome, gnome_keys_of_the_session}}});
    // The same three commands as in keydown_holds_across_processes, with the opposite outcome.
    // held with nothing inside puts Ctrl's release before the motion, so the click carries "-".
    // The last keyup finds the key already up: it still succeeds and adds no line.
    add({.name = "keydown_ends_with_its_process",
         .one_shots = {succeeds({"keydown", "ctrl"}), succeeds({"click", "34", "45", "left", "1", "-"}),
                       succeeds({"keyup", "ctrl"})},
         // The key goes up with its process, and with it the modifier that the client was told of.
         .events = join({held({ctrl}, {}), {"motion 34 45"}, clicks("left", 1)}),
         .not_on = {{Backend::x11, "X11 keeps a key held with keydown down across processes until its keyup"}}});
    // The combination follows the letter of the layout, not a fixed place on the keyboard: on fr,
    // a is key 24, which is q on us.
    add({.name = "ctrl_a_on_fr", .layout = "fr", .one_shots = {succeeds({"key", "ctrl+a"})},
         .events = held({ctrl}, key("24", "a", "ctrl")),
         .not_on = {{Backend::gnome, gnome_layouts}}});
    // Q is reported as a capital because Shift is among the modifiers asked for; the key, 38, is
    // the one that fr has q on.
    add({.name = "ctrl_shift_q_on_fr", .layout = "fr", .one_shots = {succeeds({"key", "ctrl+shift+q"})},
         .events = held({shift, ctrl}, key("38", "Q", "shift+ctrl")),
         .not_on = {{Backend::gnome, gnome_layouts}}});
    // A character is the key that types it with no modifier: on fr, 1 needs Shift.
    add({.name = "digit_on_fr_is_no_key", .layout = "fr", .one_shots = {fails({"key", "ctrl+1"}, "Touche inconnue : 1")},
         .not_on = {{Backend::gnome, gnome_layouts}}});
    // The counterpart of the row above: the same digit key, 10, is reached by the keysym that it
    // gives on fr without Shift.
    add({.name = "keysym_of_a_digit_on_fr", .layout = "fr", .one_shots = {succeeds({"key", "ampersand"})},
         .events = key("10", "ampersand"),
         .not_on = {{Backend::gnome, gnome_layouts}}});
    // z and y trade places on de against us: ctrl+z is key 29 here, and ctrl+y in the next row is
    // key 52.
    add({.name = "ctrl_z_on_de", .layout = "de", .one_shots = {succeeds({"key", "ctrl+z"})},
         .events = held({ctrl}, key("29", "z", "ctrl")),
         .not_on = {{Backend::gnome, gnome_layouts}}});
    add({.name = "ctrl_y_on_de", .layout = "de", .one_shots = {succeeds({"key", "ctrl+y"})},
         .events = held({ctrl}, key("52", "y", "ctrl")),
         .not_on = {{Backend::gnome, gnome_layouts}}});
    // Each layout's keys for combinations, symbols and keysyms, in fresh
    // processes and then in a session.
    struct LayoutKeys {
        std::string layout;
        // Without ids: as_requests numbers them for the session, and each_in_a_process takes them
        // as they are.
        std::vector<std::vector<std::string>> commands;
        // The lines of one pass over commands; the row below doubles them.
        Lines events;
    };
    // Each command lets go of what it pressed, so the pass in fresh processes and the one in the
    // session start from the same state and events is expected twice unchanged. eacute on fr (key
    // 11) and ssharp on de (key 20) are keysyms that these layouts have on a key without Shift.
    for (const LayoutKeys& on : std::vector<LayoutKeys>{
             {"us", {{"key", "ctrl+z"}, {"key", "A"}, {"key", "cmd+F5"}},
              join({held({ctrl}, key("52", "z", "ctrl")), held({shift}, key("38", "A", "shift")),
                    held({super}, key("71", "F5", "super"))})},
             {"fr", {{"key", "ctrl+a"}, {"key", "ctrl+shift+q"}, {"key", "shift+Tab"}, {"key", "eacute"}},
              join({held({ctrl}, key("24", "a", "ctrl")), held({shift, ctrl}, key("38", "Q", "shift+ctrl")),
                    held({shift}, key("23", "ISO_Left_Tab", "shift")), key("11", "eacute")})},
             {"de", {{"key", "ctrl+z"}, {"key", "ctrl+y"}, {"key", "alt+Return"}, {"key", "ssharp"}},
              join({held({ctrl}, key("29", "z", "ctrl")), held({ctrl}, key("52", "y", "ctrl")),
                    held({alt}, key("36", "Return", "alt")), key("20", "ssharp")})}})
        add({.name = "keys_one_shot_and_serve_on_" + on.layout, .layout = on.layout,
             .one_shots = each_in_a_process(on.commands), .serve = as_requests(on.commands),
             .events = join({on.events, on.events}),
         .not_on = {{Backend::gnome, gnome_layouts}}});
    // The user switches layouts while a serve session lives: each key after a
    // switch is the one of the new layout, and a key held across the switch
    // goes up as it went down.
    add({.name = "keys_after_layout_switches_in_serve",
         .serve = {asks("1 key ctrl+z", "1 ok "), switches_to("de"), asks("2 key ctrl+z", "2 ok "),
                   asks("3 key ctrl+y", "3 ok "), switches_to("fr"), asks("4 key ctrl+a", "4 ok "),
                   asks("5 key ctrl+z", "5 ok "), asks("6 key ampersand", "6 ok ")},
         .events = join({held({ctrl}, key("52", "z", "ctrl")), held({ctrl}, key("29", "z", "ctrl")),
                         held({ctrl}, key("52", "y", "ctrl")), held({ctrl}, key("24", "a", "ctrl")),
                         held({ctrl}, key("25", "z", "ctrl")), key("10", "ampersand")}),
         .not_on = {{Backend::gnome, gnome_layouts}}});
    // keyup has to let go of the key that keydown pressed, 52, and not look z up again: de has z
    // on key 29, and 52 would stay down. The release reads y because the client names the key
    // through the layout now in force.
    add({.name = "key_held_across_a_layout_switch",
         .serve = {asks("1 keydown z", "1 ok "), switches_to("de"), asks("2 keyup z", "2 ok ")},
         // The key that went down for z, which types y once it has gone up.
         .events = {"key-press 52 z -", "key-release 52 y -"},
         .not_on = {{Backend::gnome, gnome_layouts}}});

    // Text, from the first key of a fresh process, then of a session.
    for (const char* layout : {"us", "fr", "de"})
        add({.name = std::string("mixed_text_on_") + layout, .layout = layout, .one_shots = {types(mixed_text)},
             .serve = {asks("1 type " + base64_of(mixed_text), "1 ok ")}, .receiver = Receiver::text,
             .text = mixed_text + mixed_text,
             .not_on = std::string(layout) == "us" ? std::map<Backend, std::string>{}
                                                   : std::map<Backend, std::string>{{Backend::gnome, gnome_layouts}}});
    // Text after a switch of layouts, with characters that the layout before
    // it lacked typed first.
    add({.name = "text_after_layout_switches_in_serve",
         .serve = {asks("1 type " + base64_of("ä€ "), "1 ok "), switches_to("de"),
                   asks("2 type " + base64_of("zyäq zy@€ "), "2 ok "), switches_to("fr"),
                   asks("3 type " + base64_of("zy@€ ça"), "3 ok ")},
         .receiver = Receiver::text, .text = "ä€ zyäq zy@€ zy@€ ça",
         .not_on = {{Backend::gnome, gnome_layouts}}});
    // The two texts arrive joined, with nothing between them. The second has characters that the
    // first lacks, such as « and ✓, so the session has to reach new ones after typing a long text.
    add({.name = "mixed_text_in_serve",
         .serve = {asks("1 type " + base64_of(mixed_text), "1 ok "), asks("2 type " + base64_of("«ok» ✓"), "2 ok ")},
         .receiver = Receiver::text, .text = mixed_text + "«ok» ✓"});

    // What the desktop is, and bad input, which posts nothing.
    add({.name = "info", .one_shots = {succeeds({"info"}, info_of(screen_width, screen_height))}});
    // Key names keep their case: return and page_down are refused though Return and Page_Down
    // exist. The message names the word that failed, and a bad word at the end refuses the whole
    // combination, so the ctrl and Page_Down before it are not pressed. The byte ff cannot occur
    // in UTF-8, and with it the valid "ab" is refused too.
    add({.name = "bad_input_one_shot",
         .one_shots = {fails({"key", "NoSuchKey"}, "Touche inconnue : NoSuchKey"),
                       fails({"key", "ctrl+return"}, "Touche inconnue : return"),
                       fails({"keydown", "shift+page_down"}, "Touche inconnue : page_down"),
                       fails({"keydown", "ctrl+Page_Down+page_down"}, "Touche inconnue : page_down"),
                       fails({"drag", "-", "10,10", "20"}, "drag : point invalide"),
                       fails({"drag", "-", "10,10", "x,20,"}, "drag : point invalide"),
                       fails({"click", "10", "20"}, "click : X Y BOUTON NOMBRE MODS"),
                       fails({"move", "10"}, "move : X Y"),
                       fails({"scroll", "10", "20", "up"}, "scroll : X Y DIRECTION QUANTITE MODS"),
                       fails({"type"}, "Texte UTF-8 invalide.", "ab\xff"),
                       fails({"frobnicate"}, "Commande inconnue.")}});
    // In a session an error is a reply of its own, id, "err" and the message, and the next request
    // is answered as usual. The text of request 3 ends in the middle of a character: c3 opens one
    // of two bytes.
    add({.name = "bad_input_in_serve",
         .serve = {asks("1 key ctrl+NoSuchKey", "1 err Touche inconnue : NoSuchKey"),
                   asks("2 drag ctrl 5,5 6;6", "2 err drag : point invalide"),
                   asks("3 type " + base64_of("a\xc3"), "3 err Texte UTF-8 invalide."),
                   asks("4 mouse", "4 err mouse : down|up BOUTON")}});

    // Shots and settling, against a known picture.
    auto shows = [](std::string line, Shown shown) {
        // The reply is left empty, since a shot's answer is not spelled out in the table; shown
        // gives the size and the picture to expect instead.
        return Request{.line = std::move(line), .reply = "", .paint = "", .shown = std::move(shown), .waited = std::nullopt};
    };
    // The order matters: shots 2 to 4 see the opening quads, request 5 has the window painted in
    // one colour, and shot 6 has to show that colour. Requests 5 and 7 give a pair of numbers in
    // waited where the others give a fixed reply, because a measured time differs from run to run.
    // The sizes asked for need not have the screen's proportions, as 100 by 300 shows, but 8 by 8
    // is refused.
    add({.name = "shot_and_settle",
         .serve = {asks("1 settle 0 100 500", "1 ok -1"), shows("2 shot 640 360", {640, 360, "quads"}),
                   shows("3 shot 1280 720 0.9", {1280, 720, "quads"}), shows("4 shot 100 300", {100, 300, "quads"}),
                   {.line = "5 settle 0 300 3000", .reply = "", .paint = "solid 20c040", .shown = std::nullopt,
                    .waited = std::pair{200, 3000}},
                   shows("6 shot 64 36", {64, 36, "solid 20c040"}),
                   // A still screen: calm from the start.
                   {.line = "7 settle 100 250 3000", .reply = "", .paint = "", .shown = std::nullopt,
                    .waited = std::pair{100, 1000}},
                   asks("8 shot 8 8", "8 err taille de capture invalide")},
         .receiver = Receiver::painter});

    // A turned screen, and the second screen of an X display: its size, a
    // click and shots in its own coordinates, as its clients see them.
    struct Screen {
        // The start of the names of both rows: second_screen gives second_screen_info_and_click
        // and second_screen_shots.
        std::string name;
        int screen;
        std::string transform;
        bool quarter;  // turned by a quarter: the sides trade places
    };
    // The second screen is not turned, and the turned ones below are all screen 0, so a failing
    // row points to one of the two causes and not to a mix.
    std::vector<Screen> screens{{"second_screen", 1, "normal", false}};
    for (const char* transform : {"90", "180", "270", "flipped", "flipped-90", "flipped-180", "flipped-270"}) {
        std::string name = std::string("turned_") + transform;
        // Row names in this table have underscores and no hyphens: flipped-90 gives
        // turned_flipped_90. The transform itself keeps its hyphen, as use_screen takes the names
        // that sway uses.
        std::replace(name.begin(), name.end(), '-', '_');
        // Looks for the digits anywhere in the name, so the flipped quarter turns are found as
        // well. 180 and flipped contain neither 90 nor 270 and keep their sides as they are.
        screens.push_back({name, 0, transform, name.find("90") != std::string::npos || name.find("270") != std::string::npos});
    }
    for (const Screen& on : screens) {
        // 1280 by 720, or 720 by 1280 after a quarter turn. The point below follows from these
        // sides: 337, 551 on the first and 197, 971 on the second.
        int w = on.quarter ? screen_height : screen_width, h = on.quarter ? screen_width : screen_height;
        // Off the middle on both axes and off every diagonal: a point that no turn maps onto itself.
        std::string x = std::to_string(w / 4 + 17), y = std::to_string(h * 3 / 4 + 11);
        // Turned rows run on X11 and Wayland, and those of the second screen on X11 alone: GNOME
        // and KDE are left out of both kinds, KDE with a reason that depends on which it is.
        std::map<Backend, std::string> not_on{{Backend::gnome, gnome_one_monitor}};
        if (on.screen != 0) not_on[Backend::wayland] = "a Wayland desktop has no screens of a display for DISPLAY to name";
        not_on[Backend::kde] = on.screen != 0 ? "a Wayland desktop has no screens of a display for DISPLAY to name"
                                              : "the test session has no client that turns kwin's output "
                                                "(kde_output_management_v2): the KDE desktop's one screen is not turned";
        // info has to give the sides as they are after the turn. The click is asked for in those
        // same coordinates, and the client has to report the very point that was asked, whatever
        // the turn.
        add({.name = on.name + "_info_and_click", .screen = on.screen, .transform = on.transform,
             .one_shots = {succeeds({"info"}, info_of(w, h)), succeeds({"click", x, y, "left", "1", "-"})},
             .events = join({{"motion " + x + " " + y}, clicks("left", 1)}), .not_on = not_on});
        // The first shot has the screen's full size, the second half its width and a third of its
        // height: 640 by 240, or 360 by 426 after a quarter turn, as 1280 / 3 drops its remainder.
        // The quarters must keep their places in both, which a picture turned or mirrored the
        // wrong way would not do.
        add({.name = on.name + "_shots", .screen = on.screen, .transform = on.transform,
             .serve = {shows("1 shot " + std::to_string(w) + " " + std::to_string(h) + " 0.9", {w, h, "quads"}),
                       shows("2 shot " + std::to_string(w / 2) + " " + std::to_string(h / 3), {w / 2, h / 3, "quads"})},
             .receiver = Receiver::painter, .not_on = not_on});
    }
    return cases;
}

}  // namespace

// The table is built in the first call and lives until the program ends, so references to its rows
// stay valid. Building it reads constants of this file such as shift and mixed_text, so the first
// call has to come after they are initialized.
const std::vector<DesktopCase>& desktop_cases() {
    static const std::vector<DesktopCase> cases = make_cases();
    return cases;
}

}  // namespace desktops
