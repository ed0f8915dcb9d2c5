// The capture services on X11: streams whose capture loop runs on the
// stream's own serial queue with its own connection (the monitors as displays
// are read on the desktop connection: x11_capture_displays.cpp).
#include "platform/capture.h"
#include "platform/posix/serial_queue.h"
#include "platform/x11/x11_capture_session.h"
#include "platform/x11/x11_connection.h"

namespace platform {

struct Stream {
    std::shared_ptr<x11::CaptureSession> session;
    SerialQueueRef queue;

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        {
            std::lock_guard<std::mutex> hold(session->lock);
            session->stopping = true;
        }
        session->wake();
        queue.reset();  // waits for the capture loop to see the stop
    }
};

StreamRef create_stream(const Display& display, const StreamConfiguration& configuration,
                        std::shared_ptr<StreamOutput> delegate) {
    auto stream = std::make_shared<Stream>();
    stream->session = std::make_shared<x11::CaptureSession>();
    stream->session->display_id = display.id;
    stream->session->configuration = configuration;
    stream->session->delegate = std::move(delegate);
    return stream;
}

bool add_stream_output(Stream& stream, std::shared_ptr<StreamOutput> output, OutputType type, SerialQueueRef queue,
                       CaptureResult& error) {
    if (type != OutputType::screen) {
        error = x11::x11_error(x11::X11Error::screen_output_only);
        return false;
    }
    if (stream.session->wake_fd < 0) {
        error = x11::x11_error(x11::X11Error::stream_wake_failed);
        return false;
    }
    stream.session->output = std::move(output);
    stream.queue = std::move(queue);
    return true;
}

void start_capture(Stream& stream, std::function<void(CaptureResult)> handler) {
    if (!stream.queue) {
        run_on_platform_thread(
            [handler = std::move(handler)] { handler(x11::x11_error(x11::X11Error::stream_without_output)); });
        return;
    }
    std::shared_ptr<x11::CaptureSession> session = stream.session;
    stream.queue->post([session, handler = std::move(handler)] { x11::run_capture(session, handler); });
}

void update_configuration(Stream& stream, const StreamConfiguration& configuration,
                          std::function<void(CaptureResult)> handler) {
    x11::CaptureSession& session = *stream.session;
    bool loop_ended = false;
    {
        std::lock_guard<std::mutex> hold(session.lock);
        loop_ended = session.loop_ended;
        if (!loop_ended) {
            // The loop answers once it has a frame made at the new size.
            session.configuration = configuration;
            session.configuration_changed = true;
            session.pending_updates.push_back(std::move(handler));
        }
    }
    if (loop_ended) {
        run_on_platform_thread([handler = std::move(handler)] { handler(x11::x11_error(x11::X11Error::connection_lost)); });
        return;
    }
    session.wake();
}

}  // namespace platform
