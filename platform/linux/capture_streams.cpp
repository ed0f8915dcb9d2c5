// The stream functions of capture.h in the capture module: one stream shape
// for every real desktop, running the capture loop of the backend that the
// desktop's table names.
#include <cstring>
#include <memory>
#include <string>

#include "platform/backend/backend.h"
#include "platform/backend/serial_queue.h"
#include "platform/capture.h"
#include "platform/kde/kde_capture.h"
#include "platform/gnome/gnome_capture.h"
#include "platform/linux/shared/capture_loop.h"
#include "platform/messages.h"
#include "platform/wayland/wayland_capture.h"
#include "platform/x11/x11_capture_stream.h"

namespace platform {

struct Stream {
    CaptureLoopMaker make_loop = nullptr;
    uint32_t display_id = 0;
    StreamConfiguration configuration;
    std::shared_ptr<StreamOutput> delegate;
    std::shared_ptr<StreamOutput> output;
    SerialQueueRef queue;
    // Shared with the task that runs it on the queue.
    std::shared_ptr<CaptureLoop> loop;

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (loop) loop->stop();
        queue.reset();  // waits for the loop to see the stop
    }
};

namespace {

struct BackendCapture {
    const char* name;
    CaptureLoopMaker make_loop;
};

constexpr BackendCapture captures[] = {
    {"x11", x11::capture_loop},
    {"wayland", wayland::capture_loop},
    {"kde", kde::capture_loop},
    {"gnome", gnome::capture_loop},
};

CaptureLoopMaker loop_of(const char* desktop) {
    for (const BackendCapture& capture : captures)
        if (desktop != nullptr && std::strcmp(capture.name, desktop) == 0) return capture.make_loop;
    return nullptr;
}

enum class StreamFailure { no_capture, screen_only, not_ready, not_started };

// By failure, in its order.
constexpr const char* stream_failure_texts[] = {
    messages::capture_unsupported_desktop.french,
    messages::capture_screen_output_only.french,
    messages::capture_stream_without_output.french,
    messages::capture_stream_not_started.french,
};

CaptureError stream_error(StreamFailure failure) {
    return {.message = stream_failure_texts[static_cast<size_t>(failure)]};
}

void answer_later(std::function<void(CaptureResult)> handler, CaptureError error) {
    run_on_platform_thread([handler = std::move(handler), error] { handler(error); });
}

}  // namespace

StreamRef create_stream(const Display& display, const StreamConfiguration& configuration,
                        std::shared_ptr<StreamOutput> delegate) {
    auto stream = std::make_shared<Stream>();
    stream->make_loop = loop_of(backend().name);
    stream->display_id = display.id;
    stream->configuration = configuration;
    stream->delegate = std::move(delegate);
    return stream;
}

bool add_stream_output(Stream& stream, std::shared_ptr<StreamOutput> output, OutputType type, SerialQueueRef queue,
                       CaptureResult& error) {
    if (stream.make_loop == nullptr) {
        error = stream_error(StreamFailure::no_capture);
        return false;
    }
    if (type != OutputType::screen) {
        error = stream_error(StreamFailure::screen_only);
        return false;
    }
    stream.output = std::move(output);
    stream.queue = std::move(queue);
    return true;
}

void start_capture(Stream& stream, std::function<void(CaptureResult)> handler) {
    if (!stream.queue || stream.loop) return answer_later(std::move(handler), stream_error(StreamFailure::not_ready));
    // The stop is told on a thread of its own, since its receiver may drop
    // the stream and with it the queue that the loop runs on.
    CaptureSinks sinks{[output = stream.output](const Sample& sample) {
                           output->stream_did_output(sample, OutputType::screen);
                       },
                       [delegate = stream.delegate](const CaptureError& error) {
                           run_on_platform_thread([delegate, error] { delegate->stream_did_stop(error); });
                       }};
    stream.loop = stream.make_loop(stream.display_id, stream.configuration, std::move(sinks));
    stream.queue->post([loop = stream.loop, handler = std::move(handler)] { loop->run(handler); });
}

void update_configuration(Stream& stream, const StreamConfiguration& configuration,
                          std::function<void(CaptureResult)> handler) {
    if (!stream.loop) return answer_later(std::move(handler), stream_error(StreamFailure::not_started));
    stream.loop->reconfigure(configuration, std::move(handler));
}

}  // namespace platform
