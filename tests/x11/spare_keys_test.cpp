// Spare keys shared by the processes on one display: several typing at once
// into one window, one holding keys while another types, one killed while it
// typed and the next one putting its keys back; and clients that apply
// keymap changes late.
#include <signal.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/shared/pc_key_codes.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_spare_key_claims.h"
#include "platform/x11/x11_spare_keys.h"
#include "platform/x11/x11_xkb_protocol.h"
#include "tests/x11/keyboard_harness.h"
#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* no_spare_key = "X : aucune touche libre pour le texte";
constexpr const char* records = "_MORVIK_SPARE_KEYS";

class SpareKeysTest : public X11DesktopTest {
protected:
    // A window that answers pings, as browser and GTK windows do: these tests
    // are about sharing the keys, and a window that takes no pings is only given
    // a time, which a recorder slowed down enough (a sanitizer build on a loaded
    // machine) outlasts; the late-client tests below cover that.
    RecorderSession recorder{server.display(), 0, 0, 640, 480, std::nullopt, true};
    const std::vector<std::string> environment = environment_with_display(server.display());

    std::string keymaps() const { return x11_test::keymaps(server.display()); }
    std::vector<Recorded> events() { return recorder.events_so_far(probe); }
    bool records_on_root() { return probe.root_property(records).has_value(); }
};

// The keycodes of the presses that typed something.
std::set<long> typing_keys(const std::vector<Recorded>& events) {
    std::set<long> keys;
    for (const Recorded& press : only(events, "key-press"))
        if (press.fields.at("text") != "\"\"") keys.insert(press.number("keycode"));
    return keys;
}

TEST_F(SpareKeysTest, AKilledProcessesKeysArePutBackByTheNextOneWhichTypesIntact) {
    const std::string before = keymaps();
    // All off the keymap, all different, and more than it types in the time it is given.
    const std::string text = code_point_run(0x4e00, 1000);
    ChildProcess killed({morvik_input, "serve"}, environment);
    killed.write_line("1 type " + base64_of(text));
    std::this_thread::sleep_for(300ms);
    killed.send_signal(SIGKILL);
    EXPECT_EQ(killed.finish(), ended_by_signal);
    ASSERT_LT(code_points(typed_text(events())).size(), 1000u) << "killed once done";
    ASSERT_NE(keymaps(), before) << "its keys are still bound";

    ASSERT_TRUE(records_on_root());

    Outcome next = run({morvik_input, "type"}, environment, text);
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_EQ(typed_text(events()), text);
    EXPECT_EQ(keymaps(), before);
    EXPECT_FALSE(records_on_root()) << "the dead process's records, or empty ones, are left";
}

struct Script {
    char32_t first;
    size_t count;
};

// Four processes at once, each typing its own script twice over in requests
// of 16 characters, more than its share of the spare keys at a time.
TEST_F(SpareKeysTest, FourProcessesTypingAtOnceEachGetEveryCharacterInOrder) {
    const std::string before = keymaps();
    const Script scripts[] = {{0x4e00, 32}, {0x1f600, 32}, {0xac00, 32}, {0x410, 32}};  // CJK, emoji, Hangul, Cyrillic
    constexpr int requests = 4;
    std::vector<std::unique_ptr<ChildProcess>> typists;
    for (size_t p = 0; p < std::size(scripts); ++p)
        typists.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{morvik_input, "serve"}, environment));
    for (int r = 0; r < requests; ++r) {
        for (size_t p = 0; p < std::size(scripts); ++p) {
            std::string piece = code_point_run(scripts[p].first + 16 * (r % 2), 16);
            typists[p]->write_line(std::to_string(r) + " type " + base64_of(piece));
        }
    }
    for (auto& typist : typists)
        for (int r = 0; r < requests; ++r) EXPECT_EQ(typist->read_line(30s), std::to_string(r) + " ok ");

    std::u32string received = code_points(typed_text(events()));
    size_t accounted = 0;
    for (const Script& script : scripts) {
        std::u32string own;
        for (char32_t c : received)
            if (c >= script.first && c < script.first + script.count) own += c;
        std::u32string all = code_points(code_point_run(script.first, script.count));
        EXPECT_EQ(own, all + all) << "script from U+" << std::hex << static_cast<uint32_t>(script.first);
        accounted += own.size();
    }
    EXPECT_EQ(accounted, received.size()) << "characters that nobody typed";
    for (auto& typist : typists) EXPECT_EQ(typist->finish(), 0);
    EXPECT_EQ(keymaps(), before);
    EXPECT_FALSE(records_on_root());
}

// The keysym maps of every key of the XTEST keyboard (the device that our key
// events go through, whose keymap spare keys change), read on a connection
// of the test's own.
x11::KeySymMaps xtest_key_maps(const std::string& display, int32_t device) {
    x11::ConnectionRef connection(xcb_connect(display.c_str(), nullptr));
    x11::Reply<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(connection.get(), xcb_xkb_use_extension(connection.get(), 1, 0), nullptr));
    std::optional<x11::KeySymMaps> maps = x11::get_key_sym_maps(connection.get(), device, 8, 255, true);
    if (!xkb || !maps) throw std::runtime_error("no keysym maps");
    return *maps;
}

// Records that no process of ours wrote, as any client may put on the root:
// keys of the layout's letters (a, q, z) to be "put back" to another letter
// or to nothing, and a spare key to one that types something. Not one of them
// is ours to act on: the text comes out as written, the keymap stays as it
// was, and the records go with the next change of ours.
TEST_F(SpareKeysTest, RecordsThatNoProcessOfOursWroteRewriteNoKey) {
    const std::string before = keymaps();
    const int32_t device = probe.input_device("Virtual core XTEST keyboard");
    const x11::KeySymMaps maps = xtest_key_maps(server.display(), device);
    const x11::KeySymMap e_acute = x11::spare_key_map(x11::alphabetic_type, {0xe9, 0xc9});
    const x11::KeySymMap nothing = x11::spare_key_map(x11::alphabetic_type, {0, 0});
    unsigned spare = 8;
    while (platform::keycode_has_virtual_key(static_cast<uint8_t>(spare)) || !x11::types_nothing(maps.of(spare))) ++spare;
    std::vector<x11::SpareKeyRecord> forged;
    for (uint8_t user : {uint8_t{7}, uint8_t{8}})  // users that nobody holds: their keys read as left over
        for (unsigned letter : {38u, 24u, 52u})
            forged.push_back({static_cast<xcb_keycode_t>(letter), user, static_cast<uint16_t>(device),
                              user == 7 ? e_acute : nothing, maps.of(letter), maps.of(letter)});
    forged.push_back({static_cast<xcb_keycode_t>(spare), 9, static_cast<uint16_t>(device), e_acute, maps.of(spare),
                      maps.of(spare)});
    probe.set_root_property(records, x11::encode_records(forged));

    const std::string text = "aqz\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80";  // aqzé中😀
    Outcome typed = run({morvik_input, "type"}, environment, text);
    EXPECT_EQ(typed.exit_status, 0) << typed.err;
    EXPECT_EQ(typed_text(events()), text);
    EXPECT_EQ(keymaps(), before);
    EXPECT_FALSE(records_on_root());
}

// A process that holds spare keys and cannot run (stopped: its keys stay
// bound, its connection open) keeps them: another one types the same
// characters on keys of its own, and leaves the holder's as they are.
TEST_F(SpareKeysTest, KeysHeldByAnotherLiveProcessAreNeitherPressedNorRebound) {
    const std::string before = keymaps();
    const std::string held = "\xce\xb1\xce\xb2\xce\xb3\xce\xb4\xce\xb5\xce\xb6";  // six Greek letters
    ChildProcess holder({morvik_input, "serve"}, environment, ProcessGroup::own);
    holder.write_line("1 type " + base64_of(held));
    ASSERT_EQ(holder.read_line(), "1 ok ");
    ASSERT_TRUE(holder.stop()) << holder.err();
    const std::string holding = keymaps();
    ASSERT_NE(holding, before);
    const std::set<long> holders_keys = typing_keys(events());

    const std::string text = held + "\xcf\x89\xcf\x88\xcf\x87\xe4\xb8\xad\xe6\x96\x87";
    Outcome other = run({morvik_input, "type"}, environment, text);
    EXPECT_EQ(other.exit_status, 0) << other.err;
    std::vector<Recorded> typed = events();
    EXPECT_EQ(typed_text(typed), text);
    for (long key : typing_keys(typed)) EXPECT_EQ(holders_keys.count(key), 0u) << "pressed the holder's key " << key;
    EXPECT_EQ(keymaps(), holding);
    EXPECT_TRUE(records_on_root()) << "the holder's records went with the other's";

    holder.send_signal(SIGCONT);
    EXPECT_EQ(holder.finish(), 0);
    EXPECT_EQ(keymaps(), before);
    EXPECT_FALSE(records_on_root());
}

// With every spare key held by a stopped process, text off the keymap cannot
// be typed: the request fails after a bounded wait, having typed nothing.
TEST_F(SpareKeysTest, TextFailsClearlyWhileAnotherProcessHoldsEverySpareKey) {
    const std::string before = keymaps();
    ChildProcess holder({morvik_input, "serve"}, environment, ProcessGroup::own);
    // More characters than the four levels of every spare key hold.
    holder.write_line("1 type " + base64_of(code_point_run(0x3b1, 40) + code_point_run(0x430, 40)));
    ASSERT_EQ(holder.read_line(), "1 ok ");
    ASSERT_TRUE(holder.stop()) << holder.err();
    const std::string holding = keymaps();
    ASSERT_NE(holding, before);
    events();

    ChildProcess other({morvik_input, "serve"}, environment);
    other.write_line("1 type " + base64_of("\xe4\xb8\xad"));
    EXPECT_EQ(other.read_line(20s), std::string("1 err ") + no_spare_key);
    EXPECT_TRUE(only(events(), "key-press").empty());
    EXPECT_EQ(keymaps(), holding);
    EXPECT_EQ(other.finish(), 0);

    holder.send_signal(SIGCONT);
    EXPECT_EQ(holder.finish(), 0);
    EXPECT_EQ(keymaps(), before);
}

// Under a held Shift a spare key has one level to offer. With its share of
// the keys all bound to characters that the text wants, and none free, a
// character that is missing takes the key of the one wanted last.
TEST_F(SpareKeysTest, AMissingCharacterTakesTheKeyOfOneWantedLaterWhenNoOtherCanBeHad) {
    ChildProcess holder({morvik_input, "serve"}, environment, ProcessGroup::own);
    holder.write_line("1 type " + base64_of(code_point_run(0x430, 18)));  // nine keys of two levels
    ASSERT_EQ(holder.read_line(), "1 ok ");
    ASSERT_TRUE(holder.stop()) << holder.err();
    ASSERT_EQ(tool({"keydown", "shift"}).exit_status, 0);
    events();

    // Ten keys, all there is and its share beside the holder: then one more.
    const std::string bound = code_point_run(0x3b1, 10);
    ChildProcess typist({morvik_input, "serve"}, environment);
    typist.write_line("1 type " + base64_of(bound));
    EXPECT_EQ(typist.read_line(), "1 ok ");
    typist.write_line("2 type " + base64_of("\xe4\xb8\xad" + bound));
    EXPECT_EQ(typist.read_line(), "2 ok ");
    EXPECT_EQ(typed_text(events()), bound + "\xe4\xb8\xad" + bound);
    EXPECT_EQ(typist.finish(), 0);
    ASSERT_EQ(tool({"keyup", "shift"}).exit_status, 0);
    holder.send_signal(SIGCONT);
    EXPECT_EQ(holder.finish(), 0);
}

// The focus moves while text is typed, to a client that reads its keys far
// behind and answers pings as late: its answers, not those of the window that
// had the focus, tell when the keys that went to it may be rebound. Every
// character reaches one of the two windows right, in order.
TEST_F(SpareKeysTest, FocusMovingMidTextToAClientFarBehindLosesNoCharacter) {
    RecorderSession behind{server.display(), 700, 0, 300, 300, -300, true};
    probe.focus(recorder.window());
    // All different, so that spare keys are rebound all along after the move.
    const std::string text = code_point_run(0x4e00, 300);
    ChildProcess serve({morvik_input, "serve"}, environment);
    serve.write_line("1 type " + base64_of(text));
    std::string before_move;
    while (before_move.empty()) before_move = typed_text(events());
    probe.focus(behind.window());
    EXPECT_EQ(serve.read_line(30s), "1 ok ");
    std::string after_move = typed_text(behind.events_so_far(probe));
    EXPECT_FALSE(after_move.empty());
    EXPECT_EQ(before_move + typed_text(events()) + after_move, text);
    EXPECT_EQ(serve.finish(), 0);
}

// A client that applies keymap changes late (a positive lag), or that reads
// its keys late with the keymaps that came meanwhile (a negative one), as a
// browser under load does, by less than the times that the typing allows for;
// or one that has fallen far behind, which says when it has caught up.
struct Lateness {
    int lag;
    bool answers_pings;
    const char* name;
};

void PrintTo(const Lateness& lateness, std::ostream* out) { *out << lateness.name; }

class LateClient : public X11DesktopTest, public ::testing::WithParamInterface<Lateness> {
protected:
    RecorderSession recorder{server.display(), 0, 0, 640, 480, GetParam().lag, GetParam().answers_pings};
};

TEST_P(LateClient, GetsEveryCharacterOffTheKeymapRight) {
    // All different, so that spare keys are rebound all along.
    const std::string text = code_point_run(0x4e00, 120) + code_point_run(0x410, 64) + code_point_run(0x3b1, 24);
    ChildProcess serve({morvik_input, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 type " + base64_of(text));
    EXPECT_EQ(serve.read_line(30s), "1 ok ");
    EXPECT_EQ(typed_text(recorder.events_so_far(probe)), text);
    // The keymap put back at the end only once the client has read the last keys.
    const std::string last = code_point_run(0x4f00, 40);
    serve.write_line("2 type " + base64_of(last));
    EXPECT_EQ(serve.read_line(30s), "2 ok ");
    EXPECT_EQ(serve.finish(), 0);
    EXPECT_EQ(typed_text(recorder.events_so_far(probe)), last);
}

// A process of its own ends without waiting for quiet, but not before the
// client has read its last keys: the characters all arrive right, and the
// keymap is as it was as soon as the process has ended.
TEST_P(LateClient, OneShotTypeEndsWithEveryCharacterRightAndTheKeymapAsFound) {
    const std::string before = keymaps(server.display());
    const std::string text = code_point_run(0x4e00, 100) + code_point_run(0x3b1, 20);
    Outcome typed = run({morvik_input, "type"}, environment_with_display(server.display()), text);
    EXPECT_EQ(typed.exit_status, 0) << typed.err;
    EXPECT_EQ(keymaps(server.display()), before);
    EXPECT_EQ(typed_text(recorder.events_so_far(probe)), text);
}

std::string lateness_name(const ::testing::TestParamInfo<Lateness>& lateness) { return lateness.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Lags, LateClient,
    ::testing::Values(Lateness{static_cast<int>(x11::binding_settle.count() * 3 / 4), false, "AppliesChangesLate"},
                      Lateness{-static_cast<int>(x11::rebind_guard.count() * 3 / 4), false, "ReadsKeysLate"},
                      Lateness{-300, true, "ReadsKeysFarBehindAndAnswersPings"}),
    lateness_name);

}  // namespace
}  // namespace x11_test
