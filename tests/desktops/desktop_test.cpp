// The table of desktop_cases.cpp, run with the real morvik-input against each
// desktop: one server per backend for the whole table (each case starts the
// client it needs), and for each case the commands' replies, exit statuses and
// what the receiving client reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <tuple>

#include "tests/desktops/desktop_cases.h"
#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/text_compare.h"

namespace desktops {
namespace {

constexpr const char* morvik_input = MORVIK_INPUT;

using Param = std::tuple<Backend, DesktopCase>;

// Cases share one desktop per backend through the static map, while clients and tool processes
// belong to a single case. SetUp either leaves desktop_ set or ends the case, because GoogleTest
// does not run the body after a skip or a fatal failure there.
class DesktopCases : public ::testing::TestWithParam<Param> {
public:
    // GoogleTest makes a separate suite of each instantiation below, so this runs after each
    // backend's cases and ends its desktop before the next backend starts one.
    static void TearDownTestSuite() { started().clear(); }

protected:
    // The desktop is set only when the start succeeded; otherwise one of the two messages says why
    // it is not there.
    struct Started {
        std::unique_ptr<Desktop> desktop;
        std::string unavailable;
        std::string failed;
    };
    static std::map<Backend, Started>& started() {
        static std::map<Backend, Started> desktops;
        return desktops;
    }

    void SetUp() override {
        Backend backend = std::get<0>(GetParam());
        // Only the first case of a backend inserts the slot and tries to start. The outcome is
        // kept even when it is a failure, so later cases report it at once and don't wait for
        // another start.
        auto [slot, first] = started().try_emplace(backend);
        if (first) {
            try {
                slot->second.desktop = start_desktop(backend);
            } catch (const DesktopUnavailable& error) {
                slot->second.unavailable = error.what();
            } catch (const std::exception& error) {
                slot->second.failed = error.what();
            }
        }
        // A desktop that this machine can't run skips its cases; one that broke while starting
        // fails each of them.
        if (!slot->second.unavailable.empty()) GTEST_SKIP() << slot->second.unavailable;
        ASSERT_TRUE(slot->second.failed.empty()) << slot->second.failed;
        desktop_ = slot->second.desktop.get();
    }

    // The command and environment are asked for anew on each call, since they can depend on the
    // case: the Wayland desktop puts the layout of the last use_layout into the environment.
    Outcome tool(const OneShot& step) const {
        std::vector<std::string> command{morvik_input};
        command.insert(command.end(), step.arguments.begin(), step.arguments.end());
        return run(desktop_->tool_command(command), desktop_->tool_environment(), step.input, std::chrono::seconds(30));
    }

    Desktop* desktop_ = nullptr;
};

std::string command_line(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + argument;
    return line;
}

// "ID ok MS" within [first, second).
void expect_waited(const std::string& reply, const std::string& id, std::pair<int, int> range) {
    ASSERT_EQ(reply.rfind(id + " ok ", 0), 0u) << reply;
    // The 4 skips " ok ", which the assertion above has shown to be there: for id "7" and reply "7
    // ok 120", parsing starts at offset 5 and gives 120.
    int waited = std::atoi(reply.c_str() + id.size() + 4);
    EXPECT_GE(waited, range.first) << reply;
    EXPECT_LT(waited, range.second) << reply;
}

// JPEG keeps flat colours within a few levels; the samples are away from the
// edges between colours and from the pointer, which is parked at the top left.
void expect_shown(const std::string& reply, const std::string& id, const Shown& shown) {
    std::optional<std::vector<uint8_t>> jpeg = shot_bytes(reply, id);
    // A fatal assertion leaves only this helper, so the session goes on with its next request.
    ASSERT_TRUE(jpeg) << reply.substr(0, 120);
    std::optional<Picture> picture = decode_jpeg(*jpeg);
    ASSERT_TRUE(picture) << "not a JPEG";
    ASSERT_EQ(picture->width, shown.width);
    ASSERT_EQ(picture->height, shown.height);
    constexpr int tolerance = 12;
    int w = shown.width, h = shown.height;
    if (shown.picture == "quads") {
        // The middle of each quarter: an 800 by 600 picture is sampled at x 200 and 600 and y 150
        // and 450.
        expect_colour(*picture, w / 4, h / 4, 255, 0, 0, tolerance);
        expect_colour(*picture, 3 * w / 4, h / 4, 0, 255, 0, tolerance);
        expect_colour(*picture, w / 4, 3 * h / 4, 0, 0, 255, tolerance);
        expect_colour(*picture, 3 * w / 4, 3 * h / 4, 255, 255, 255, tolerance);
        return;
    }
    ASSERT_EQ(shown.picture.rfind("solid ", 0), 0u) << shown.picture;
    // The colour follows the six characters of "solid ": "ff8000" is split below into 255, 128 and
    // 0.
    unsigned long rgb = std::strtoul(shown.picture.c_str() + 6, nullptr, 16);
    // The centre and points two pixels from the right and bottom edges, so a picture that stops
    // short of those edges fails too.
    for (int y : {h / 2, h - 2})
        for (int x : {w / 2, w - 2})
            expect_colour(*picture, x, y, static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xff),
                          static_cast<int>(rgb & 0xff), tolerance);
}

TEST_P(DesktopCases, RepliesAndWhatTheClientReceived) {
    const DesktopCase& c = std::get<1>(GetParam());
    // The server still has the layout and screen of the case before, so both are set each time,
    // before any client opens its window.
    desktop_->use_layout(c.layout);
    desktop_->use_screen(c.screen, c.transform);
    std::unique_ptr<EventClient> events;
    std::unique_ptr<TextClient> text;
    std::unique_ptr<PainterClient> painter;
    Outcome parked = tool({.arguments = {"move", std::to_string(park_x), std::to_string(park_y)}});
    ASSERT_EQ(parked.exit_status, 0) << parked.err;
    if (c.receiver == Receiver::events) {
        events = desktop_->event_client();
        events->events_so_far();  // what came with its window, before the case
    } else if (c.receiver == Receiver::text) {
        text = desktop_->text_client();
    } else {
        painter = desktop_->painter();
    }

    std::vector<std::string> received;  // by the event client
    for (const OneShot& step : c.one_shots) {
        SCOPED_TRACE("morvik-input " + command_line(step.arguments));
        Outcome outcome = tool(step);
        EXPECT_EQ(outcome.exit_status, step.status) << outcome.err;
        EXPECT_EQ(outcome.out, step.out);
        EXPECT_EQ(outcome.err, step.err);
    }
    if (!c.serve.empty()) {
        ChildProcess session(desktop_->tool_command({morvik_input, "serve"}), desktop_->tool_environment());
        for (const Request& request : c.serve) {
            // Only a case whose receiver is the painter may have paint steps: the pointer is null
            // for the others.
            if (!request.paint.empty()) painter->paint(request.paint);
            if (!request.switch_layout.empty()) desktop_->switch_layout(request.switch_layout);
            if (request.line.empty()) continue;
            SCOPED_TRACE(request.line.substr(0, 80));
            session.write_line(request.line);
            // A timeout or an ended process becomes a text that matches no expected reply, so the
            // case fails and still goes on.
            std::string reply = session.read_line(std::chrono::seconds(20)).value_or("(no reply)");
            std::string id = request.line.substr(0, request.line.find(' '));
            if (request.shown)
                expect_shown(reply, id, *request.shown);
            else if (request.waited)
                expect_waited(reply, id, *request.waited);
            else
                EXPECT_EQ(reply, request.reply);
        }
        if (events) {
            std::vector<std::string> during = events->events_so_far();
            // Keeps the subtraction below from going before the first event. With five events and
            // two at the session's end, the first three must be there now.
            ASSERT_GE(c.events.size(), c.events_at_session_end);
            auto session_end = c.events.end() - static_cast<long>(c.events_at_session_end);
            EXPECT_EQ(during, std::vector<std::string>(c.events.begin(), session_end)) << "while the session runs";
            received = std::move(during);
        }
        // The tool must end by itself with status 0; what it lets go of in ending is read
        // afterwards.
        EXPECT_EQ(session.finish(), 0) << session.err();
    }

    if (events) {
        // Without a serve session this is the first reading since the client started, and so holds
        // all events of the one-shot runs.
        std::vector<std::string> rest = events->events_so_far();
        received.insert(received.end(), rest.begin(), rest.end());
        EXPECT_EQ(received, c.events);
    }
    if (text) {
        // The client gets the expected text too, so that it can tell how much to wait for.
        EXPECT_EQ(text->text_so_far(as_typed(c.text)), as_typed(c.text));
    }
}

// Excluded cases are left out of the table, so they don't show up as skipped tests.
std::vector<Param> cases_on(Backend backend) {
    std::vector<Param> params;
    for (const DesktopCase& c : desktop_cases())
        if (c.not_on.count(backend) == 0) params.emplace_back(backend, c);
    return params;
}

// GoogleTest needs these names to be unique within a backend and made of letters, digits and
// underscores.
std::string param_name(const ::testing::TestParamInfo<Param>& info) { return std::get<1>(info.param).name; }

}  // namespace

// Found by argument-dependent lookup in the namespace of the type; otherwise GoogleTest would
// print the bytes of the object.
void PrintTo(const DesktopCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(Backend backend, std::ostream* out) { *out << name_of(backend); }

INSTANTIATE_TEST_SUITE_P(X11, DesktopCases, ::testing::ValuesIn(cases_on(Backend::x11)), param_name);
INSTANTIATE_TEST_SUITE_P(Wayland, DesktopCases, ::testing::ValuesIn(cases_on(Backend::wayland)), param_name);
INSTANTIATE_TEST_SUITE_P(Kde, DesktopCases, ::testing::ValuesIn(cases_on(Backend::kde)), param_name);
INSTANTIATE_TEST_SUITE_P(Gnome, DesktopCases, ::testing::ValuesIn(cases_on(Backend::gnome)), param_name);

}  // namespace desktops
