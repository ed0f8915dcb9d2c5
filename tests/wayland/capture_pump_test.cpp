// The capture pump against a real compositor: a private headless sway, our
// painter client showing known pictures fullscreen, frames compared with them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/wayland/wayland_capture.h"
#include "platform/wayland/wayland_main_output.h"
#include "platform/wayland/wayland_pointer.h"
#include "tests/support/child_process.h"
#include "tests/support/sway_server.h"
#include "tests/wayland/painter_session.h"
#include "tests/wayland/sway_suite.h"

namespace {

using namespace std::chrono_literals;

// Frames and the stop notice as the pump delivers them, for a test to wait on.
class Received {
public:
    // Both callbacks keep a pointer to this object and run while the test waits on another thread,
    // hence the lock. A Received must be declared before the pump that uses it, so that it is
    // destroyed after the pump has stopped.
    platform::CaptureSinks sinks() {
        return {[this](const platform::Sample& sample) {
                    std::lock_guard<std::mutex> hold(lock_);
                    frames_.push_back(sample.frame);
                    changed_.notify_all();
                },
                [this](const platform::CaptureError& error) {
                    std::lock_guard<std::mutex> hold(lock_);
                    stop_ = error;
                    changed_.notify_all();
                }};
    }

    // The count doubles as a bookmark: taken before a change and passed to wait_for as its
    // starting index, it leaves out the frames that came earlier.
    size_t count() {
        std::lock_guard<std::mutex> hold(lock_);
        return frames_.size();
    }

    // The first frame from index on that satisfies wanted, within the wait.
    platform::FrameRef wait_for(size_t from, const std::function<bool(const platform::Frame&)>& wanted,
                                std::chrono::milliseconds wait = 5s) {
        // The lock is held while wanted runs, so wanted must not call back into this object, and
        // new frames wait until the scan is done.
        std::unique_lock<std::mutex> hold(lock_);
        platform::FrameRef found;
        // The index moves on across wake-ups, so a rejected frame is not examined again. The
        // predicate is tested at least once even with a zero wait, which makes that a plain search
        // of the frames already here. On a timeout found stays empty.
        changed_.wait_for(hold, wait, [&] {
            for (; from < frames_.size(); ++from)
                if (wanted(*frames_[from])) return static_cast<bool>(found = frames_[from]);
            return false;
        });
        return found;
    }

    // A stop that came before the call is returned at once; an empty result means that none came
    // within the wait.
    std::optional<platform::CaptureError> wait_for_stop(std::chrono::milliseconds wait = 5s) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait_for(hold, wait, [&] { return stop_.has_value(); });
        return stop_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<platform::FrameRef> frames_;
    std::optional<platform::CaptureError> stop_;
};

// A pump on a thread of its own, stopped and joined at the end.
class RunningPump {
public:
    // The thread starts inside the initializer list, and the start's result is handed over under
    // the lock to whoever waits in started().
    RunningPump(const platform::StreamConfiguration& configuration, Received& received)
        : pump(0, configuration, received.sinks()), thread([this] {
              pump.run([this](platform::CaptureResult result) {
                  std::lock_guard<std::mutex> hold(lock);
                  start = std::move(result);
                  answered = true;
                  changed.notify_all();
              });
          }) {}
    // The order matters: stop lets run return, and join then guarantees that no callback touches
    // these members or the Received afterwards.
    ~RunningPump() {
        pump.stop();
        thread.join();
    }

    // The start's outcome: empty when it started.
    platform::CaptureResult started() {
        std::unique_lock<std::mutex> hold(lock);
        // A pump that never answers becomes an ordinary error, so the test fails on its assertion
        // instead of hanging.
        if (!changed.wait_for(hold, 5s, [&] { return answered; }))
            return platform::CaptureError{.message = "no answer to the start"};
        return start;
    }

    // Public so that tests can reconfigure it and read its count of copied pictures while it runs.
    wayland::CapturePump pump;

private:
    std::mutex lock;
    std::condition_variable changed;
    bool answered = false;
    platform::CaptureResult start;
    // Declared last, because members are constructed in order and the new thread uses the lock,
    // the condition and the result at once.
    std::thread thread;
};

// Leaves the remaining fields, the frame rate among them, at their defaults.
platform::StreamConfiguration sized(int32_t width, int32_t height) {
    platform::StreamConfiguration configuration;
    configuration.width = width;
    configuration.height = height;
    return configuration;
}

struct Rgb {
    int red, green, blue;
};

// Four bytes make a pixel, stored blue, green, red and a fourth that is ignored. Rows are stride
// bytes apart, which need not equal width times four. Coordinates are not checked and must lie
// inside the frame.
Rgb pixel(const platform::Frame& frame, int x, int y) {
    const uint8_t* p = frame.pixels() + static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x) * 4;
    return {p[2], p[1], p[0]};
}

bool same(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// The painter's quarters as they fall on a frame of any size.
Rgb quads_at(int x, int y, int width, int height) {
    // Works from the frame's own size, so a scaled or stretched picture is still judged by its
    // halves. Clockwise from the top left the quarters are red, green, white and blue.
    bool right = x >= width / 2, bottom = y >= height / 2;
    if (!bottom) return right ? Rgb{0, 255, 0} : Rgb{255, 0, 0};
    return right ? Rgb{255, 255, 255} : Rgb{0, 0, 255};
}

// Pixels off the picture; with a margin, only those farther than it from
// the lines between the quarters, where scaling mixes neighbours.
size_t pixels_off_quads(const platform::Frame& frame, int margin) {
    size_t off = 0;
    for (int y = 0; y < frame.height; ++y) {
        // With margin 2 and a height of 360, rows 179 to 181 are skipped. With margin 0 the
        // comparison is never true, so the whole picture is compared.
        if (std::abs(y - frame.height / 2) < margin) continue;
        for (int x = 0; x < frame.width; ++x) {
            if (std::abs(x - frame.width / 2) < margin) continue;
            if (!same(pixel(frame, x, y), quads_at(x, y, frame.width, frame.height))) ++off;
        }
    }
    return off;
}

bool all_one_colour(const platform::Frame& frame, Rgb colour) {
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (!same(pixel(frame, x, y), colour)) return false;
    return true;
}

// The pump connects where WAYLAND_DISPLAY says, as the tool does.
void use_server(const SwayServer& server) { setenv("WAYLAND_DISPLAY", server.socket_path().c_str(), 1); }

// Each case runs with the painter's window composed with the rest of the
// output (tiled) and shown as it is (fullscreen), where the compositor can
// hand its buffer over without composing.
class WaylandCapturePump : public wayland_test::SwaySuite<WaylandCapturePump>,
                           public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SwaySuite::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before the server is used.
        if (IsSkipped() || HasFatalFailure()) return;
        use_server(server());
        // A window left by the preceding test would share the output with the new one, which would
        // then not cover all of it.
        server().wait_until_no_window(wayland_test::painter_app_id);
        painter.emplace(server(), GetParam());
        // Alone on the output, the painter's window covers all of it.
        ASSERT_EQ(painter->width, server().options().width);
        ASSERT_EQ(painter->height, server().options().height);
    }

    // Optional because the session can be created only in SetUp, once the server is up.
    std::optional<wayland_test::PainterSession> painter;
    Received received;
};

INSTANTIATE_TEST_SUITE_P(Window, WaylandCapturePump, testing::Values("tiled", "fullscreen"),
                         [](const testing::TestParamInfo<const char*>& window) { return std::string(window.param); });

TEST_P(WaylandCapturePump, AFrameAtTheOutputsSizeIsThePaintersPictureExactly) {
    RunningPump running(sized(painter->width, painter->height), received);
    ASSERT_EQ(running.started(), std::nullopt);
    size_t off = 0;
    // Frames taken before the painter's picture is up may differ, so the test waits for a matching
    // one. The outer variable keeps the count of the last frame examined for the failure message.
    platform::FrameRef frame = received.wait_for(0, [&](const platform::Frame& f) {
        off = pixels_off_quads(f, 0);
        return f.width == painter->width && f.height == painter->height && off == 0;
    });
    EXPECT_TRUE(frame) << off << " pixels off the painter's picture in the last frame";
}

TEST_P(WaylandCapturePump, FramesHaveTheConfiguredSizeButNeverExceedTheOutput) {
    struct Case {
        int32_t width, height;  // asked for
        int32_t expected_width, expected_height;
    };
    int w = painter->width, h = painter->height;
    // Each side is capped by itself, without keeping the proportions: on a 1280 by 720 output, a
    // request for 2560 by 240 gives 1280 by 240, with the picture stretched to fit.
    for (Case c : {Case{w / 2, h / 2, w / 2, h / 2}, Case{1000, 300, std::min(w, 1000), std::min(h, 300)},
                   Case{w * 2, h / 3, w, h / 3}, Case{16, h + 100, 16, h}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // A fresh receiver for each case, so that a frame of the preceding size cannot satisfy the
        // wait.
        Received frames;
        RunningPump running(sized(c.width, c.height), frames);
        ASSERT_EQ(running.started(), std::nullopt);
        size_t off = 0;
        platform::FrameRef frame = frames.wait_for(0, [&](const platform::Frame& f) {
            off = pixels_off_quads(f, 2);
            return off == 0;
        });
        ASSERT_TRUE(frame) << off << " pixels away from the quarters' edges are off in the last frame";
        EXPECT_EQ(frame->width, c.expected_width);
        EXPECT_EQ(frame->height, c.expected_height);
    }
}

TEST_P(WaylandCapturePump, AStillScreenMakesNoFramesAndAChangeMakesOne) {
    RunningPump running(sized(painter->width, painter->height), received);
    ASSERT_EQ(running.started(), std::nullopt);
    ASSERT_TRUE(received.wait_for(0, [](const platform::Frame& f) { return pixels_off_quads(f, 0) == 0; }));
    // What the compositor had to show of the painter's start is out by now.
    std::this_thread::sleep_for(300ms);
    // Both counters are read after the pause, so that late frames of the painter's start are not
    // taken for activity on a still screen.
    size_t before = received.count();
    uint64_t copies_before = running.pump.pictures_copied();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(received.count(), before) << "frames came while nothing changed";
    // A composed window's stillness is known to the compositor, which then
    // copies nothing; a fullscreen one shown as it is counts as changed on
    // every frame, so the pictures are copied and found unchanged.
    if (std::string(GetParam()) == "tiled") {
        EXPECT_EQ(running.pump.pictures_copied(), copies_before);
    }

    // The colour is in hexadecimal: 20, 50 and c8 are the red 32, green 80 and blue 200 looked for
    // below.
    painter->paint("solid 2050c8");
    EXPECT_TRUE(received.wait_for(before, [](const platform::Frame& f) { return all_one_colour(f, {32, 80, 200}); }))
        << "no frame showed the change";
}

TEST_P(WaylandCapturePump, AReconfigurationIsAnsweredWithAFrameAtTheNewSizeOnAStillScreen) {
    RunningPump running(sized(painter->width, painter->height), received);
    ASSERT_EQ(running.started(), std::nullopt);
    ASSERT_TRUE(received.wait_for(0, [](const platform::Frame& f) { return pixels_off_quads(f, 0) == 0; }));
    std::mutex lock;
    std::condition_variable changed;
    std::optional<platform::CaptureResult> answer;
    size_t frames_when_answered = 0;
    size_t before = received.count();
    // The callback notes how many frames had arrived at the moment of the answer. That shows the
    // frame came first, since on a still screen nothing else would produce one.
    running.pump.reconfigure(sized(painter->width / 4, painter->height / 4), [&](platform::CaptureResult result) {
        std::lock_guard<std::mutex> hold(lock);
        answer = std::move(result);
        frames_when_answered = received.count();
        changed.notify_all();
    });
    // Taken only after the call: the callback needs the same lock, and holding it earlier would
    // deadlock if the answer came on this thread.
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(changed.wait_for(hold, 5s, [&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
    ASSERT_GT(frames_when_answered, before);
    // The zero wait searches what has already been delivered and gives a late frame no time to
    // arrive.
    platform::FrameRef frame =
        received.wait_for(before, [&](const platform::Frame& f) { return f.width == painter->width / 4; }, 0ms);
    ASSERT_TRUE(frame) << "no frame at the new size before the answer";
    EXPECT_EQ(frame->height, painter->height / 4);
    EXPECT_EQ(pixels_off_quads(*frame, 2), 0u);
}

// Pixels off the quarters inside and outside a box around a point.
struct OffAround {
    size_t inside = 0, outside = 0;
};
OffAround off_quads_around(const platform::Frame& frame, int x0, int y0) {
    OffAround off;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            if (same(pixel(frame, x, y), quads_at(x, y, frame.width, frame.height))) continue;
            // The box is 64 pixels a side and leans down and right of the point, where an arrow
            // extends from its tip: for 300, 200 it spans columns 284 to 347 and rows 184 to 247.
            bool near = x >= x0 - 16 && x < x0 + 48 && y >= y0 - 16 && y < y0 + 48;
            ++(near ? off.inside : off.outside);
        }
    return off;
}

TEST_P(WaylandCapturePump, ThePointerIsDrawnInAndItsMovesMakeFrames) {
    std::string why;
    // The moves go through a connection of their own, so the pump has to learn of them from the
    // compositor like those of any other client.
    wayland::ConnectionRef input = wayland::connect_compositor(
        nullptr, {wayland::Protocol::seat, wayland::Protocol::output, wayland::Protocol::xdg_output,
                  wayland::Protocol::virtual_pointer},
        why);
    ASSERT_TRUE(input) << why;
    wayland::OutputPlaces places;
    wayland::PointerDevice pointer;
    // Placed before the pump starts, so that the first wait does not depend on a move being
    // noticed.
    ASSERT_EQ(wayland::move_pointer(*input, places, pointer, {300, 200}), std::nullopt);

    RunningPump running(sized(painter->width, painter->height), received);
    ASSERT_EQ(running.started(), std::nullopt);
    OffAround off;
    // The pointer's picture around its spot, nothing else off the painter's.
    auto drawn_at = [&](int x, int y) {
        // The coordinates are captured by value because drawn_at has returned by the time the
        // predicate runs; only the counts are shared with the test.
        return [&off, x, y](const platform::Frame& f) {
            off = off_quads_around(f, x, y);
            // More than 20 differing pixels in the box show that the pointer is drawn. None
            // outside shows that it is drawn once: after the move to 900, 500, a picture left at
            // 300, 200 would count as outside.
            return off.inside > 20 && off.outside == 0;
        };
    };
    ASSERT_TRUE(received.wait_for(0, drawn_at(300, 200)))
        << off.inside << " pixels off near the pointer, " << off.outside << " elsewhere";

    size_t before = received.count();
    ASSERT_EQ(wayland::move_pointer(*input, places, pointer, {900, 500}), std::nullopt);
    EXPECT_TRUE(received.wait_for(before, drawn_at(900, 500)))
        << off.inside << " pixels off near the pointer, " << off.outside << " elsewhere";
}

TEST_P(WaylandCapturePump, AChangingScreenGivesNoMoreFramesThanTheConfiguredRate) {
    platform::StreamConfiguration four_a_second = sized(painter->width, painter->height);
    // Four frames a second, which is the 250 ms interval used for the limit below.
    four_a_second.minimum_frame_interval_timescale = 4;
    RunningPump running(four_a_second, received);
    ASSERT_EQ(running.started(), std::nullopt);
    size_t before = received.count();
    auto start = std::chrono::steady_clock::now();
    // Each paint waits for the compositor to show it: tens of changes a second,
    // each to a colour not shown before.
    int paints = 0;
    for (; std::chrono::steady_clock::now() - start < 1500ms; ++paints) {
        char colour[16];
        // Steps of 4 give a different colour for each paint; after 52 of them the blue byte
        // carries into green, and the values still do not repeat.
        std::snprintf(colour, sizeof colour, "%06x", 0x102030 + paints * 4);
        painter->paint(std::string("solid ") + colour);
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    size_t frames = received.count() - before;
    // One frame a quarter second, and one that the interval in progress at the start allows.
    auto allowed = static_cast<size_t>(elapsed / 250ms) + 1;
    // Guards the meaning of the limit: with fewer changes than allowed frames, the test would pass
    // without any rate limiting.
    EXPECT_GT(paints, 10);
    EXPECT_LE(frames, allowed) << paints << " paints";
    EXPECT_GE(frames, 2u) << "the changes made no frames";
}

// A server of its own, since the test ends it.
class WaylandCaptureCompositorGone : public wayland_test::SwaySuite<WaylandCaptureCompositorGone> {};

TEST_F(WaylandCaptureCompositorGone, TheCompositorGoingAwayStopsThePumpWithAMessage) {
    use_server(server());
    Received received;
    RunningPump running(sized(640, 360), received);
    ASSERT_EQ(running.started(), std::nullopt);
    // The pump has started by now, so the loss must come through the stop callback, not as the
    // result of the start.
    server().stop();
    std::optional<platform::CaptureError> stop = received.wait_for_stop();
    ASSERT_TRUE(stop) << "the pump did not stop";
    ASSERT_TRUE(stop->message);
    // Searching backwards from position 0 can match only at the beginning, so this checks the
    // prefix and leaves the rest of the message free.
    EXPECT_EQ(stop->message->rfind("La connexion au compositeur Wayland est rompue", 0), 0u) << *stop->message;
}

TEST(WaylandCapturePumpStart, WithoutACompositorTheStartFailsWithAMessage) {
    // The variable stays set for the whole process, which is why tests that need a compositor set
    // it again before they create a pump.
    setenv("WAYLAND_DISPLAY", "morvik-no-such-compositor", 1);
    Received received;
    RunningPump running(sized(640, 480), received);
    platform::CaptureResult start = running.started();
    // A value here is an error, so this asserts that the start failed.
    ASSERT_TRUE(start);
    ASSERT_TRUE(start->message);
    EXPECT_EQ(start->message->rfind("Impossible de joindre le compositeur Wayland « morvik-no-such-compositor »", 0),
              0u)
        << *start->message;
    EXPECT_EQ(received.count(), 0u);
}

}  // namespace

// A server of its own, since the test adds an output.
class WaylandCaptureOutputs : public wayland_test::SwaySuite<WaylandCaptureOutputs> {};

TEST_F(WaylandCaptureOutputs, ThePumpCopiesTheOutputOfTheIdItIsGivenElseTheMainOne) {
    use_server(server());
    server().message({"create_output"});
    // Placed directly to the right of a 1280-wide first output and given another size, so that the
    // frame size alone tells which output was copied.
    server().message({"output", "HEADLESS-2", "mode", "640x480", "position", "1280", "0"});
    std::string why;
    wayland::ConnectionRef connection =
        wayland::connect_compositor(nullptr, {wayland::Protocol::output, wayland::Protocol::xdg_output}, why);
    ASSERT_TRUE(connection) << why;
    wayland::OutputPlaces places;
    ASSERT_TRUE(wayland::main_output(*connection, places, why)) << why;
    uint32_t first = 0, second = 0;  // registry names
    // The name is known to the place and the registry number to the global; the two are matched
    // through the output object they share.
    for (const std::unique_ptr<wayland::OutputPlace>& place : places.places)
        for (const std::unique_ptr<wayland::OutputGlobal>& global : connection->outputs)
            if (global->output.get() == place->output) (place->name == "HEADLESS-2" ? second : first) = global->global;
    // Zero means that the output was not found. It has to be ruled out, since zero is also a case
    // of its own below.
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);

    struct Case {
        uint32_t id;
        int32_t width, height;  // of the frames, asked for larger than any output
    };
    int32_t w = server().options().width, h = server().options().height;
    // The third number is larger than both known ones, so it belongs to neither output; it and
    // zero must lead to the main output.
    for (Case c : {Case{second, 640, 480}, Case{first, w, h}, Case{second + first + 1000, w, h}, Case{0, w, h}}) {
        SCOPED_TRACE("output " + std::to_string(c.id));
        Received frames;
        // Larger than both outputs on each side, so the frame comes out at the full size of the
        // one copied.
        platform::StreamConfiguration configuration = sized(4000, 4000);
        // Built directly because RunningPump always asks for output 0.
        wayland::CapturePump pump(c.id, configuration, frames.sinks());
        // Written on the pump's thread without a lock; reading it is sound only after the join.
        std::optional<platform::CaptureResult> start;
        std::thread thread([&] { pump.run([&](platform::CaptureResult result) { start = result; }); });
        platform::FrameRef frame = frames.wait_for(0, [](const platform::Frame&) { return true; });
        // Stop and join come before the assertions: a failed one returns from the test, and
        // destroying a thread that is still joinable would end the whole program.
        pump.stop();
        thread.join();
        ASSERT_TRUE(start);
        EXPECT_EQ(*start, std::nullopt);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, c.width);
        EXPECT_EQ(frame->height, c.height);
    }
}
