// The GNOME backend against a headless mutter as the program runs it: what
// the one table of tests/desktops cannot say. The first key of a session on
// a seat with no keyboard yet, a key that the layout lacks, text off the
// layout with no window to paste it and with the user's clipboard put back,
// the compositor going away and coming back, a termination signal mid-drag.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/base64_encode.h"
#include "tests/desktops/gtk_text_view_client.h"
#include "tests/desktops/recorder_client.h"
#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/gnome_server.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

std::string base64_of(const std::string& text) {
    return image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// One headless mutter per suite, skipped only where it cannot run at all.
template <typename Suite>
class MutterSuite : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        try {
            server_ = std::make_unique<GnomeServer>(GnomeOptions{.seat_devices = Suite::seat_devices});
        } catch (const GnomeUnavailable& error) {
            unavailable_ = error.what();
        } catch (const std::exception& error) {
            failed_ = error.what();
        }
    }
    static void TearDownTestSuite() { server_.reset(); }

protected:
    void SetUp() override {
        if (!unavailable_.empty()) GTEST_SKIP() << unavailable_;
        ASSERT_TRUE(failed_.empty()) << failed_;
    }
    static GnomeServer& server() { return *server_; }
    static Outcome tool(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> command{MORVIK_INPUT};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run(command, server().client_environment(), input, 30s);
    }
    static std::unique_ptr<desktops::RecorderClient> recorder() {
        auto client = std::make_unique<desktops::RecorderClient>(server().client_environment(), true);
        client->events_so_far();  // what came with its window
        return client;
    }

private:
    static inline std::unique_ptr<GnomeServer> server_;
    static inline std::string unavailable_;
    static inline std::string failed_;
};

// A seat with no input device at all, as a headless compositor has it.
class GnomeBareSeatTest : public MutterSuite<GnomeBareSeatTest> {
public:
    static constexpr bool seat_devices = false;
};

// The compositor drops the first key of a session whose keyboard joins the
// seat with it: each fresh process's first key must arrive all the same.
TEST_F(GnomeBareSeatTest, TheFirstKeyOfEachProcessArrives) {
    auto client = recorder();
    for (const char* letter : {"a", "b"}) {
        Outcome outcome = tool({"key", letter});
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    }
    Lines events = client->events_so_far();
    Lines keys;
    for (const std::string& line : events)
        if (line.rfind("key-", 0) == 0) keys.push_back(line);
    EXPECT_EQ(keys, (Lines{"key-press 38 a -", "key-release 38 a -", "key-press 56 b -", "key-release 56 b -"}));
}

class GnomeSessionTest : public MutterSuite<GnomeSessionTest> {
public:
    static constexpr bool seat_devices = true;
};

// The compositor would drop a keysym that its layout lacks without a word:
// the command fails first, and nothing of it is pressed.
TEST_F(GnomeSessionTest, AKeyThatTheLayoutLacksFailsBeforeAnyKey) {
    auto client = recorder();
    Outcome outcome = tool({"key", "ctrl+Greek_alpha"});
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err, "La disposition du clavier de GNOME n'a aucune touche pour Greek_alpha.\n");
    EXPECT_EQ(client->events_so_far(), Lines{});
}

// Text off the layout is pasted: a window that never reads the clipboard
// (the recorder) makes the command fail, with the reason.
TEST_F(GnomeSessionTest, TextOffTheLayoutFailsWhereNoWindowPastes) {
    auto client = recorder();
    Outcome outcome = tool({"type"}, "é");
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err,
              "Texte hors de la disposition du clavier non collé : aucune fenêtre n'a lu le presse-papiers.\n");
}

// The text that went through the clipboard does not stay there: the user's
// clipboard (copied in the view) pastes as it was once the command is done.
TEST_F(GnomeSessionTest, TextOffTheLayoutPutsTheUsersClipboardBack) {
    desktops::GtkTextView view(server());
    ChildProcess serve({MORVIK_INPUT, "serve"}, server().client_environment());
    for (const std::string& line : {"1 type " + base64_of("keep"), std::string("2 key ctrl+a"),
                                    std::string("3 key ctrl+c"), std::string("4 key ctrl+End"),
                                    "5 type " + base64_of(" été "), std::string("6 key ctrl+v")}) {
        serve.write_line(line);
        EXPECT_EQ(serve.read_line(20s), line.substr(0, 1) + " ok ") << serve.err();
    }
    EXPECT_EQ(serve.finish(), 0) << serve.err();
    EXPECT_EQ(view.text_so_far("keep été keep"), "keep été keep");
}

// The compositor goes away under a session and comes back: the request that
// finds it gone fails, the next one opens a new session on the new one.
TEST_F(GnomeSessionTest, TheCompositorGoesAwayAndComesBack) {
    ChildProcess serve({MORVIK_INPUT, "serve"}, server().client_environment());
    auto ask = [&](const std::string& line) {
        serve.write_line(line);
        return serve.read_line(20s).value_or("(nothing)");
    };
    EXPECT_EQ(ask("1 move 10 10"), "1 ok ");
    server().stop_compositor();
    // The reason is the first thing missing: the compositor's socket.
    std::string gone = ask("2 move 20 20");
    EXPECT_EQ(gone.rfind("2 err Impossible de joindre le compositeur Wayland", 0), 0u) << gone;
    server().start_compositor();
    auto client = recorder();
    EXPECT_EQ(ask("3 click 300 310 left 1 -"), "3 ok ");
    EXPECT_EQ(client->events_so_far(), (Lines{"motion 300 310", "press left -", "release left -"}));
    std::string shot = ask("4 shot 64 40");
    EXPECT_TRUE(shot_bytes(shot, "4")) << shot.substr(0, 80);
    EXPECT_EQ(serve.finish(), 0) << serve.err();
}

// A command cut short by a termination signal lets go of what it pressed: a
// drag stopped halfway releases its button, then the modifier it held.
TEST_F(GnomeSessionTest, ADragStoppedHalfwayLeavesNothingHeld) {
    auto client = recorder();
    ChildProcess serve({MORVIK_INPUT, "serve"}, server().client_environment());
    serve.write_line("1 drag shift 100,100 400,100 400,400 100,400 100,100");
    Lines events;
    auto pressed = [&] {
        for (const std::string& line : events)
            if (line == "press left shift") return true;
        return false;
    };
    for (auto give_up = std::chrono::steady_clock::now() + 10s; !pressed() && std::chrono::steady_clock::now() < give_up;) {
        Lines more = client->events_so_far();
        events.insert(events.end(), more.begin(), more.end());
    }
    ASSERT_TRUE(pressed());
    serve.send_signal(SIGTERM);
    serve.finish();
    Lines rest = client->events_so_far();
    events.insert(events.end(), rest.begin(), rest.end());
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "release left shift");
    EXPECT_EQ(events.back(), "key-release 50 Shift_L shift");
    // Halfway: the drag's last point was never reached.
    EXPECT_NE(events[events.size() - 3], "motion 100 100");
}

}  // namespace
