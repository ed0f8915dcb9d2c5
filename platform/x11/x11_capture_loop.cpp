#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>

#include "image/resample.h"
#include "platform/posix/frame_interval.h"
#include "platform/posix/serial_queue.h"
#include "platform/x11/x11_capture_notices.h"
#include "platform/x11/x11_capture_session.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_main_display.h"
#include "platform/x11/x11_capture_frames.h"
#include "platform/x11/x11_cursor_blend.h"
#include "platform/x11/x11_screen_grab.h"

namespace x11 {

CaptureSession::CaptureSession() : wake_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CaptureSession::~CaptureSession() {
    if (wake_fd >= 0) close(wake_fd);
}

void CaptureSession::wake() const {
    uint64_t one = 1;
    if (wake_fd >= 0 && write(wake_fd, &one, sizeof one) < 0) {
        // The counter is full, so a wake-up is pending anyway.
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// Grabs that fail in a row before the stream stops: a frame interval or two
// covers a change of the monitors under way while the area was read.
constexpr int failed_grab_limit = 3;

// The stream's own connection and what the loop keeps of it. The grabber is
// destroyed first, while its segment can still be detached on the connection.
struct CaptureConnection {
    Display display;
    MonitorArea area;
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
    if (!root_is_bgrx(connection, capture.display.screen))
        return x11_error(X11Error::pixel_format_unsupported);
    bool found = false;
    for (const Monitor& monitor : monitors(connection, capture.display.screen)) {
        if (monitor.id == display_id) {
            capture.area = monitor.area;
            found = true;
        }
    }
    if (!found) return x11_error(X11Error::screen_not_found);
    if (!watch_for_changes(connection, capture.display.screen, capture.notices))
        return x11_error(X11Error::damage_missing);
    capture.grabber = make_grabber(connection, capture.display.screen);
    // Selecting the notices can answer with one at once (the current cursor);
    // the first frame shows that state anyway.
    Reply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    drain_events(connection, capture.notices);
    if (xcb_connection_has_error(connection)) return connection_lost();
    return std::nullopt;
}

// The pointer's picture is asked for before the damage is taken, so that both
// answers come in one round trip.
MadeFrame next_frame(CaptureConnection& capture, const platform::StreamConfiguration& configuration) {
    SigpipeBlocked quiet;
    xcb_connection_t* connection = capture.connection();
    bool with_cursor = configuration.shows_cursor && capture.notices.xfixes_event != 0;
    xcb_xfixes_get_cursor_image_cookie_t asked{};
    if (with_cursor) asked = xcb_xfixes_get_cursor_image(connection);
    // Changes from here on raise a new notice, so none is missed.
    std::optional<std::vector<image::PixelBox>> damaged = take_damage(connection, capture.notices, capture.area);
    Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        with_cursor ? xcb_xfixes_get_cursor_image_reply(connection, asked, nullptr) : nullptr);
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
    MonitorArea main = main_monitor(capture.connection(), capture.display.screen);
    if (main == capture.area) return false;
    capture.area = main;
    return true;
}

platform::StreamConfiguration current_configuration(CaptureSession& session) {
    std::lock_guard<std::mutex> hold(session.lock);
    return session.configuration;
}

// A reconfiguration is answered once a frame made with it is in, so that the
// shot that asked for it does not scale up a smaller frame made before. The
// first count pending ones were asked for before the frame's configuration
// was read; later ones wait for the next frame.
void answer_updates(CaptureSession& session, size_t count) {
    std::vector<std::function<void(platform::CaptureResult)>> answered;
    {
        std::lock_guard<std::mutex> hold(session.lock);
        auto end = session.pending_updates.begin() +
                   static_cast<std::ptrdiff_t>(std::min(count, session.pending_updates.size()));
        std::move(session.pending_updates.begin(), end, std::back_inserter(answered));
        session.pending_updates.erase(session.pending_updates.begin(), end);
    }
    for (auto& handler : answered) handler(std::nullopt);
}

// Ends the loop; a stream that stopped on its own (stopped_by) tells its delegate.
void end_loop(const std::shared_ptr<CaptureSession>& session, const platform::CaptureResult& stopped_by) {
    std::vector<std::function<void(platform::CaptureResult)>> unanswered;
    bool stopping = false;
    {
        std::lock_guard<std::mutex> hold(session->lock);
        session->loop_ended = true;
        stopping = session->stopping;
        unanswered.swap(session->pending_updates);
    }
    for (auto& handler : unanswered) handler(stopped_by ? *stopped_by : connection_lost());
    // A stream that the tool let go of needs no news; the stop is told on a
    // thread of its own, since the receiver may drop the stream and with it
    // this queue.
    if (stopped_by && !stopping) {
        std::shared_ptr<platform::StreamOutput> delegate = session->delegate;
        platform::CaptureError error = *stopped_by;
        platform::run_on_platform_thread([delegate, error] { delegate->stream_did_stop(error); });
    }
}

}  // namespace

void run_capture(const std::shared_ptr<CaptureSession>& session, std::function<void(platform::CaptureResult)> started) {
    CaptureConnection capture;
    platform::CaptureResult failure = open_capture(session->display_id, capture);
    xcb_connection_t* connection = capture.connection();
    platform::StreamConfiguration configuration = current_configuration(*session);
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
            session->output->stream_did_output({platform::frame_status_complete, first.frame, std::move(first.changed)},
                                               platform::OutputType::screen);
    }
    started(failure);
    if (failure) return end_loop(session, std::nullopt);

    bool dirty = false;
    int failed_grabs = 0;  // in a row
    size_t updates_in_configuration = 0;
    auto take_in = [&](const Changes& changes) {
        if (changes.monitors && follow_main_monitor(capture)) dirty = true;
        if (changes.picture) dirty = true;
    };
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(session->lock);
            if (session->stopping) break;
            configuration = session->configuration;
            updates_in_configuration = session->pending_updates.size();
            if (session->configuration_changed) {
                session->configuration_changed = false;
                dirty = true;
            }
        }
        if (xcb_connection_has_error(connection)) return end_loop(session, connection_lost());

        Clock::time_point now = Clock::now();
        if (dirty && now >= next_allowed) {
            MadeFrame made = next_frame(capture, configuration);
            if (xcb_connection_has_error(connection)) return end_loop(session, connection_lost());
            next_allowed = now + platform::frame_interval(configuration);
            if (made.frame) {
                dirty = false;
                failed_grabs = 0;
                session->output->stream_did_output(
                    {platform::frame_status_complete, std::move(made.frame), std::move(made.changed)},
                    platform::OutputType::screen);
                answer_updates(*session, updates_in_configuration);
            } else if (++failed_grabs >= failed_grab_limit) {
                // Better no stream than one whose newest frame silently ages.
                return end_loop(session, screen_unreadable());
            }
        }

        // Replies read while grabbing may have brought events along; those sit
        // in XCB's queue, where poll cannot see them.
        take_in(drain_events(connection, capture.notices));

        // Asleep until the server or the stream has news; a pending change
        // waits only for the frame interval to run out.
        int timeout_ms = -1;
        if (dirty) {
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_allowed - Clock::now()).count();
            timeout_ms = static_cast<int>(std::max<decltype(wait)>(wait, 0));
        }
        pollfd watched[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {session->wake_fd, POLLIN, 0}};
        if (poll(watched, 2, timeout_ms) < 0 && errno != EINTR) return end_loop(session, connection_lost());
        if (watched[1].revents & POLLIN) {
            uint64_t count = 0;
            if (read(session->wake_fd, &count, sizeof count) < 0) {
                // Already drained: nothing to do.
            }
        }
        if (watched[0].revents & (POLLERR | POLLHUP)) return end_loop(session, connection_lost());
        take_in(drain_events(connection, capture.notices));
    }
    end_loop(session, std::nullopt);
}

}  // namespace x11
