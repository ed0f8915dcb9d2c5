#include "platform/x11/x11_capture_stream.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/linux/shared/capture_loop_requests.h"
#include "platform/linux/shared/frame_interval.h"
#include "platform/x11/x11_capture_frames.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_main_display.h"
#include "platform/x11/x11_screen_grab.h"

namespace x11 {

namespace {

using Clock = std::chrono::steady_clock;

// Grabs that fail in a row before the stream stops: a frame interval or two
// covers a change of the monitors under way while the area was read.
constexpr int failed_grab_limit = 3;

// The stream's own connection and what the loop keeps of it. The grabber is
// destroyed first, while its segment can still be detached on the connection.
struct CaptureConnection {
    Display display;
    MonitorLayout monitors;  // the monitors as last read, forgotten at each change notice
    MonitorArea area;        // the one shown
    ChangeNotices notices;
    FrameMaker frames;
    ScreenGrabber grabber;

    xcb_connection_t* connection() const { return display.connection.get(); }
};

platform::CaptureError connection_lost() { return x11_error(X11Error::connection_lost); }
platform::CaptureError screen_unreadable() { return x11_error(X11Error::screen_unreadable); }

// Connects and asks for the change notices; the error that prevented it, if
// any. Only here, in next_frame and in follow_main_monitor does the loop write
// to the server, so only there can a lost server raise SIGPIPE; the rest of
// the loop just reads.
platform::CaptureResult open_capture(uint32_t display_id, CaptureConnection& capture) {
    SigpipeBlocked quiet;
    capture.display = connect_display();
    xcb_connection_t* connection = capture.connection();
    if (connection == nullptr) return x11_error(X11Error::display_unreachable);
    const xcb_screen_t* screen = capture.display.screen;
    if (!root_is_bgrx(connection, screen)) return x11_error(X11Error::pixel_format_unsupported);
    // The monitors' notices are asked for on the way, as the desktop's own
    // connection asks for them.
    const std::vector<Monitor>& monitors = current_monitors(connection, screen, capture.monitors);
    auto shown = std::find_if(monitors.begin(), monitors.end(),
                              [display_id](const Monitor& monitor) { return monitor.id == display_id; });
    if (shown == monitors.end()) return x11_error(X11Error::screen_not_found);
    capture.area = shown->area;
    if (!watch_for_changes(connection, screen, capture.notices)) return x11_error(X11Error::damage_missing);
    capture.grabber = make_grabber(connection, screen);
    // Selecting the notices can answer with one at once (the current cursor);
    // the first frame shows that state anyway.
    round_trip(connection);
    drain_events(connection, capture.notices, capture.monitors);
    if (xcb_connection_has_error(connection)) return connection_lost();
    return std::nullopt;
}

// The pointer's picture is asked for before the damage is taken, so that both
// answers come in one round trip. On a display of several screens the
// pointer may be on another, where the picture's place is not on ours: it is
// drawn only when the pointer is here (asked in the same round trip).
MadeFrame next_frame(CaptureConnection& capture, const platform::StreamConfiguration& configuration) {
    SigpipeBlocked quiet;
    xcb_connection_t* connection = capture.connection();
    bool with_cursor = configuration.shows_cursor && capture.notices.xfixes_event != 0;
    bool ask_screen = with_cursor && has_several_screens(connection);
    xcb_xfixes_get_cursor_image_cookie_t asked{};
    xcb_query_pointer_cookie_t pointer_asked{};
    if (with_cursor) asked = xcb_xfixes_get_cursor_image(connection);
    if (ask_screen) pointer_asked = xcb_query_pointer(connection, capture.display.screen->root);
    // Changes from here on raise a new notice, so none is missed.
    std::optional<std::vector<image::PixelBox>> damaged = take_damage(connection, capture.notices, capture.area);
    Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        with_cursor ? xcb_xfixes_get_cursor_image_reply(connection, asked, nullptr) : nullptr);
    Reply<xcb_query_pointer_reply_t> pointer(
        ask_screen ? xcb_query_pointer_reply(connection, pointer_asked, nullptr) : nullptr);
    if (ask_screen && (!pointer || !pointer->same_screen)) cursor.reset();
    std::optional<CursorPicture> picture;
    if (cursor)
        picture = CursorPicture{xcb_xfixes_get_cursor_image_cursor_image(cursor.get()), cursor->width, cursor->height,
                                cursor->x - cursor->xhot - capture.area.x, cursor->y - cursor->yhot - capture.area.y};
    return make_next_frame(capture.frames, capture.grabber, capture.area, damaged, picture ? &*picture : nullptr,
                           configuration);
}

// Monitor ids are places in the server's list, which a change can reorder:
// from the first change on, the stream shows the main monitor, as input
// follows it. True when that is another area than before.
bool follow_main_monitor(CaptureConnection& capture) {
    SigpipeBlocked quiet;
    MonitorArea main = current_main_monitor(capture.connection(), capture.display.screen, capture.monitors);
    if (main == capture.area) return false;
    capture.area = main;
    return true;
}

class X11CaptureLoop final : public platform::CaptureLoop {
public:
    X11CaptureLoop(uint32_t display_id, const platform::StreamConfiguration& configuration,
                   platform::CaptureSinks sinks)
        : display_id_(display_id), sinks_(std::move(sinks)), first_configuration_(configuration),
          requests_(configuration) {}

    void run(const std::function<void(platform::CaptureResult)>& started) override;
    void reconfigure(const platform::StreamConfiguration& configuration,
                     std::function<void(platform::CaptureResult)> answered) override {
        requests_.reconfigure(configuration, std::move(answered));
    }
    void stop() override { requests_.stop(); }

private:
    // Ends the loop; a stream that stopped on its own (stopped_by) tells its
    // sink, unless the tool has let go of it.
    void end(const platform::CaptureResult& stopped_by) {
        bool stopping = requests_.end(stopped_by ? *stopped_by : connection_lost());
        if (stopped_by && !stopping) sinks_.stopped(*stopped_by);
    }

    const uint32_t display_id_;
    const platform::CaptureSinks sinks_;
    const platform::StreamConfiguration first_configuration_;
    platform::LoopRequests requests_;
};

void X11CaptureLoop::run(const std::function<void(platform::CaptureResult)>& started) {
    CaptureConnection capture;
    platform::CaptureResult failure =
        requests_.wakeable() ? open_capture(display_id_, capture) : x11_error(X11Error::stream_wake_failed);
    xcb_connection_t* connection = capture.connection();
    // Reconfigurations asked for meanwhile make the loop's next frame.
    platform::StreamConfiguration configuration = first_configuration_;
    // The start is answered once the first frame is in: a screen that cannot
    // be read fails the start instead of leaving an older frame to be shown.
    Clock::time_point next_allowed = Clock::now() + platform::frame_interval(configuration);
    if (!failure) {
        MadeFrame first = next_frame(capture, configuration);
        if (xcb_connection_has_error(connection))
            failure = connection_lost();
        else if (!first.frame)
            failure = screen_unreadable();
        else
            sinks_.frame({platform::frame_status_complete, first.frame, std::move(first.changed)});
    }
    started(failure);
    if (failure) return end(std::nullopt);

    bool dirty = false;
    bool changed = false;
    int failed_grabs = 0;  // in a row
    auto take_in = [&](const Changes& changes) {
        if (changes.monitors && follow_main_monitor(capture)) dirty = true;
        if (changes.picture) dirty = true;
    };
    for (;;) {
        // A reconfiguration is answered once a frame made with it is in, so
        // that the shot that asked for it does not scale up a smaller frame
        // made before.
        if (requests_.take_news(configuration, changed)) break;
        if (changed) dirty = true;
        if (xcb_connection_has_error(connection)) return end(connection_lost());

        Clock::time_point now = Clock::now();
        if (dirty && now >= next_allowed) {
            MadeFrame made = next_frame(capture, configuration);
            if (xcb_connection_has_error(connection)) return end(connection_lost());
            next_allowed = now + platform::frame_interval(configuration);
            if (made.frame) {
                dirty = false;
                failed_grabs = 0;
                sinks_.frame({platform::frame_status_complete, std::move(made.frame), std::move(made.changed)});
                requests_.answer_waiting();
            } else if (++failed_grabs >= failed_grab_limit) {
                // Better no stream than one whose newest frame silently ages.
                return end(screen_unreadable());
            }
        }

        // Replies read while grabbing may have brought events along; those sit
        // in XCB's queue, where poll cannot see them.
        take_in(drain_events(connection, capture.notices, capture.monitors));

        // Asleep until the server or the stream has news; a pending change
        // waits only for the frame interval to run out.
        int timeout_ms = -1;
        if (dirty) {
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_allowed - Clock::now()).count();
            timeout_ms = static_cast<int>(std::max<decltype(wait)>(wait, 0));
        }
        pollfd watched[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {requests_.wake_fd(), POLLIN, 0}};
        if (poll(watched, 2, timeout_ms) < 0 && errno != EINTR) return end(connection_lost());
        if (watched[1].revents & POLLIN) requests_.clear_wake();
        if (watched[0].revents & (POLLERR | POLLHUP)) return end(connection_lost());
        take_in(drain_events(connection, capture.notices, capture.monitors));
    }
    end(std::nullopt);
}

}  // namespace

std::unique_ptr<platform::CaptureLoop> capture_loop(uint32_t display_id,
                                                    const platform::StreamConfiguration& configuration,
                                                    platform::CaptureSinks sinks) {
    return std::make_unique<X11CaptureLoop>(display_id, configuration, std::move(sinks));
}

}  // namespace x11
