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

#include "image/resample.h"
#include "platform/posix/serial_queue.h"
#include "platform/x11/x11_capture_monitors.h"
#include "platform/x11/x11_capture_session.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_cursor_blend.h"
#include "platform/x11/x11_screen_grab.h"
#include "platform/x11/x11_sigpipe.h"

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

constexpr const char* x11_error_domain = "morvik.x11";

platform::CaptureError x11_error(int64_t code, const char* description) { return {x11_error_domain, code, description}; }

// What the server tells the loop that calls for a new frame.
struct ChangeNotices {
    uint8_t damage_event = 0;  // first event code of each extension
    uint8_t xfixes_event = 0;
    uint8_t xinput_opcode = 0;
    xcb_damage_damage_t damage = 0;
};

bool extension_present(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection, extension);
    return reply != nullptr && reply->present;
}

// Damage on the root reports drawing anywhere; XFixes reports a new cursor
// shape and XInput raw motion a moved pointer, which the server draws without
// damage. Without DAMAGE there is no way to wait for changes, so no capture.
bool watch_for_changes(xcb_connection_t* connection, const xcb_screen_t* screen, ChangeNotices& notices) {
    for (xcb_extension_t* extension : {&xcb_damage_id, &xcb_xfixes_id, &xcb_input_id})
        xcb_prefetch_extension_data(connection, extension);
    if (!extension_present(connection, &xcb_damage_id)) return false;
    Reply<xcb_damage_query_version_reply_t> damage_version(
        xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    if (!damage_version) return false;
    notices.damage_event = xcb_get_extension_data(connection, &xcb_damage_id)->first_event;
    notices.damage = xcb_generate_id(connection);
    xcb_damage_create(connection, notices.damage, screen->root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);

    if (extension_present(connection, &xcb_xfixes_id)) {
        Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
        if (version) {
            notices.xfixes_event = xcb_get_extension_data(connection, &xcb_xfixes_id)->first_event;
            xcb_xfixes_select_cursor_input(connection, screen->root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
        }
    }
    if (extension_present(connection, &xcb_input_id)) {
        Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 0), nullptr));
        if (version && version->major_version >= 2) {
            notices.xinput_opcode = xcb_get_extension_data(connection, &xcb_input_id)->major_opcode;
            struct {
                xcb_input_event_mask_t head;
                uint32_t mask;
            } motion = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
            xcb_input_xi_select_events(connection, screen->root, 1, &motion.head);
        }
    }
    xcb_flush(connection);
    return true;
}

// Reads every pending event; true when one of them calls for a new frame.
bool drain_events(xcb_connection_t* connection, const ChangeNotices& notices) {
    bool changed = false;
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
        uint8_t type = event->response_type & 0x7F;
        if (type == 0) continue;  // an error of a request sent without a check
        if (type == notices.damage_event + XCB_DAMAGE_NOTIFY) changed = true;
        if (notices.xfixes_event != 0 && type == notices.xfixes_event + XCB_XFIXES_CURSOR_NOTIFY) changed = true;
        if (type == XCB_GE_GENERIC && notices.xinput_opcode != 0 &&
            reinterpret_cast<xcb_ge_generic_event_t*>(event.get())->extension == notices.xinput_opcode)
            changed = true;
    }
    return changed;
}

void draw_cursor(xcb_connection_t* connection, uint8_t* pixels, const MonitorArea& area) {
    Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr));
    if (!cursor) return;
    CursorPicture picture{xcb_xfixes_get_cursor_image_cursor_image(cursor.get()), cursor->width, cursor->height,
                          cursor->x - cursor->xhot - area.x, cursor->y - cursor->yhot - area.y};
    blend_cursor(pixels, area.width, area.height, static_cast<size_t>(area.width) * 4, picture);
}

// The area's picture with the pointer in it, at the configured size.
platform::FrameRef take_frame(ScreenGrabber& grabber, const MonitorArea& area, bool with_cursor, bool has_xfixes,
                              const platform::StreamConfiguration& configuration) {
    uint8_t* pixels = grab_area(grabber, area);
    if (pixels == nullptr) return nullptr;
    if (with_cursor && has_xfixes) draw_cursor(grabber.connection, pixels, area);
    std::shared_ptr<platform::Frame> frame = platform::make_frame(configuration.width, configuration.height);
    size_t stride = static_cast<size_t>(area.width) * 4;
    if (configuration.width == area.width && configuration.height == area.height) {
        std::memcpy(frame->storage.get(), pixels, stride * static_cast<size_t>(area.height));
    } else if (!image::resample_bgra({pixels, area.width, area.height, stride},
                                     {frame->storage.get(), frame->width, frame->height, frame->stride})) {
        return nullptr;
    }
    return frame;
}

// The stream's own connection and what the loop keeps of it. The grabber is
// destroyed first, while its segment can still be detached on the connection.
struct CaptureConnection {
    Display display;
    MonitorArea area;
    ChangeNotices notices;
    ScreenGrabber grabber;
};

// Connects and asks for the change notices; the error that prevented it, if
// any. Only here and in next_frame does the loop write to the server, so only
// there can a lost server raise SIGPIPE; the rest of the loop just reads.
platform::CaptureResult open_capture(uint32_t display_id, CaptureConnection& capture) {
    SigpipeBlocked quiet;
    capture.display = connect_display();
    xcb_connection_t* connection = capture.display.connection.get();
    if (connection == nullptr) return x11_error(1, "X : affichage inaccessible");
    if (!root_is_bgrx(connection, capture.display.screen))
        return x11_error(3, "X : format de pixels non pris en charge");
    bool found = false;
    for (const CaptureMonitor& monitor : capture_monitors(connection, capture.display.screen)) {
        if (monitor.id == display_id) {
            capture.area = monitor.area;
            found = true;
        }
    }
    if (!found) return x11_error(4, "X : écran introuvable");
    if (!watch_for_changes(connection, capture.display.screen, capture.notices))
        return x11_error(5, "X : extension DAMAGE absente");
    capture.grabber = make_grabber(connection, capture.display.screen);
    // Selecting the notices can answer with one at once (the current cursor);
    // the first frame shows that state anyway.
    Reply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    drain_events(connection, capture.notices);
    return std::nullopt;
}

platform::FrameRef next_frame(CaptureConnection& capture, const platform::StreamConfiguration& configuration) {
    SigpipeBlocked quiet;
    // Changes from here on raise a new notice, so none is missed.
    xcb_damage_subtract(capture.display.connection.get(), capture.notices.damage, XCB_NONE, XCB_NONE);
    return take_frame(capture.grabber, capture.area, configuration.shows_cursor, capture.notices.xfixes_event != 0,
                      configuration);
}

Clock::duration frame_interval(const platform::StreamConfiguration& configuration) {
    if (configuration.minimum_frame_interval_timescale <= 0) return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(configuration.minimum_frame_interval_value) /
        configuration.minimum_frame_interval_timescale));
}

void end_loop(const std::shared_ptr<CaptureSession>& session, bool server_lost) {
    std::vector<std::function<void(platform::CaptureResult)>> unanswered;
    bool stopping = false;
    {
        std::lock_guard<std::mutex> hold(session->lock);
        session->loop_ended = true;
        stopping = session->stopping;
        unanswered.swap(session->pending_updates);
    }
    for (auto& handler : unanswered) handler(x11_error(2, "X : connexion perdue"));
    // A stream that the tool let go of needs no news; a lost server is told on
    // a thread of its own, since the receiver may drop the stream and with it
    // this queue.
    if (server_lost && !stopping) {
        std::shared_ptr<platform::StreamOutput> delegate = session->delegate;
        platform::run_on_platform_thread(
            [delegate] { delegate->stream_did_stop(x11_error(2, "X : connexion perdue")); });
    }
}

}  // namespace

void run_capture(const std::shared_ptr<CaptureSession>& session, std::function<void(platform::CaptureResult)> started) {
    CaptureConnection capture;
    platform::CaptureResult failure = open_capture(session->display_id, capture);
    started(failure);
    if (failure) return end_loop(session, false);
    xcb_connection_t* connection = capture.display.connection.get();

    platform::StreamConfiguration configuration;
    bool dirty = true;  // the first frame comes right after the start
    Clock::time_point next_allowed = Clock::now();
    for (;;) {
        std::vector<std::function<void(platform::CaptureResult)>> applied;
        {
            std::lock_guard<std::mutex> hold(session->lock);
            if (session->stopping) break;
            configuration = session->configuration;
            if (session->configuration_changed) {
                session->configuration_changed = false;
                applied.swap(session->pending_updates);
                dirty = true;
            }
        }
        for (auto& handler : applied) handler(std::nullopt);
        if (xcb_connection_has_error(connection)) return end_loop(session, true);

        Clock::time_point now = Clock::now();
        if (dirty && now >= next_allowed) {
            platform::FrameRef frame = next_frame(capture, configuration);
            if (xcb_connection_has_error(connection)) return end_loop(session, true);
            dirty = false;
            next_allowed = now + frame_interval(configuration);
            if (frame) session->output->stream_did_output({platform::frame_status_complete, frame},
                                                          platform::OutputType::screen);
        }

        // Replies read while grabbing may have brought events along; those sit
        // in XCB's queue, where poll cannot see them.
        if (drain_events(connection, capture.notices)) dirty = true;

        // Asleep until the server or the stream has news; a pending change
        // waits only for the frame interval to run out.
        int timeout_ms = -1;
        if (dirty) {
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_allowed - Clock::now()).count();
            timeout_ms = static_cast<int>(std::max<decltype(wait)>(wait, 0));
        }
        pollfd watched[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {session->wake_fd, POLLIN, 0}};
        if (poll(watched, 2, timeout_ms) < 0 && errno != EINTR) return end_loop(session, true);
        if (watched[1].revents & POLLIN) {
            uint64_t count = 0;
            if (read(session->wake_fd, &count, sizeof count) < 0) {
                // Already drained: nothing to do.
            }
        }
        if (watched[0].revents & (POLLERR | POLLHUP)) return end_loop(session, true);
        if (drain_events(connection, capture.notices)) dirty = true;
    }
    end_loop(session, false);
}

}  // namespace x11
