#include "platform/wayland/wayland_capture.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/linux/shared/frame_interval.h"
#include "platform/wayland/wayland_capture_connection.h"
#include "platform/wayland/wayland_capture_errors.h"
#include "platform/wayland/wayland_frame_conversion.h"
#include "platform/wayland/wayland_screencopy.h"
#include "platform/wayland/wayland_shm_buffer.h"

namespace wayland {

namespace {

using Clock = std::chrono::steady_clock;

// Copies the compositor refuses in a row before the stream stops: one can
// fail while the output changes its mode, and the next is asked at the new size.
constexpr int refused_copy_limit = 3;

}  // namespace

struct CapturePump::Loop {
    explicit Loop(CapturePump& owner) : pump(owner) {}

    CapturePump& pump;
    CaptureConnection connection;
    std::unique_ptr<ScreencopyRequest> request;
    // Two buffers, so that the newest picture stays readable (for a new size)
    // while the compositor copies the next into the other.
    std::unique_ptr<ShmBuffer> buffers[2];
    int newest = -1;  // the buffer that holds the newest picture
    bool newest_y_inverted = false;
    uint32_t newest_transform = WL_OUTPUT_TRANSFORM_NORMAL;
    bool delivered_any = false;
    int refused_in_a_row = 0;
    Clock::time_point next_request = Clock::now();
    platform::StreamConfiguration configuration;

    // Stop asked for; otherwise the configuration and the reconfigurations
    // since the last pass are taken over.
    bool take_news() {
        bool changed = false;
        if (pump.requests_.take_news(configuration, changed)) return true;
        if (changed) rescale_newest();
        return false;
    }

    // Deliver the newest picture again at the new size: no need to wait for
    // the compositor, which would send nothing while the screen is still.
    void rescale_newest() {
        if (newest < 0) return;
        const ShmBuffer& buffer = *buffers[newest];
        platform::FrameRef frame =
            frame_from_picture({buffer.pixels(), buffer.layout(), newest_y_inverted, newest_transform},
                               configuration.width, configuration.height);
        if (frame) deliver(frame);
    }

    void deliver(const platform::FrameRef& frame) {
        pump.sinks_.frame({platform::frame_status_complete, frame, std::nullopt});
        delivered_any = true;
        pump.requests_.answer_waiting();
    }

    // The next step of the exchange with the compositor; an error ends the pump.
    platform::CaptureResult advance() {
        if (!request) {
            if (Clock::now() < next_request) return std::nullopt;
            request = std::make_unique<ScreencopyRequest>(connection.screencopy(), connection.screencopy_version(),
                                                          connection.output(), configuration.shows_cursor);
            return std::nullopt;
        }
        switch (request->state()) {
        case ScreencopyRequest::State::announcing:
        case ScreencopyRequest::State::copying:
            return std::nullopt;
        case ScreencopyRequest::State::announced:
            return copy_into_free_buffer();
        case ScreencopyRequest::State::ready:
            return take_picture();
        case ScreencopyRequest::State::failed:
            request.reset();
            next_request = Clock::now() + platform::frame_interval(configuration);
            if (++refused_in_a_row >= refused_copy_limit) return capture_error(CaptureFailure::copy_refused);
            return std::nullopt;
        }
        return std::nullopt;
    }

    platform::CaptureResult copy_into_free_buffer() {
        const BufferLayout* offer = request->usable_offer();
        if (offer == nullptr) return capture_error(CaptureFailure::pixel_format);
        std::unique_ptr<ShmBuffer>& buffer = buffers[newest == 0 ? 1 : 0];
        if (!buffer || !(buffer->layout() == *offer)) {
            buffer.reset();
            buffer = ShmBuffer::create(connection.shm(), *offer);
            if (!buffer) return capture_error(CaptureFailure::shared_memory);
        }
        // The first copy is taken at once, so the start has a picture to show.
        request->copy(*buffer, delivered_any);
        return std::nullopt;
    }

    platform::CaptureResult take_picture() {
        ++pump.pictures_copied_;
        int filled = newest == 0 ? 1 : 0;
        bool y_inverted = request->y_inverted();
        // The output's events before the copy's are read by now: a turn that
        // the copy shows has been told.
        uint32_t transform = connection.output_transform();
        request.reset();
        refused_in_a_row = 0;
        Clock::time_point now = Clock::now();
        next_request = now + platform::frame_interval(configuration);
        const ShmBuffer& buffer = *buffers[filled];
        // A compositor that shows a fullscreen window's own buffer reports the
        // whole output as changed on every frame, still or not: an unchanged
        // picture is no new frame.
        if (newest >= 0 && newest_y_inverted == y_inverted && newest_transform == transform &&
            same_pixels(buffer, *buffers[newest]))
            return std::nullopt;
        platform::FrameRef frame = frame_from_picture({buffer.pixels(), buffer.layout(), y_inverted, transform},
                                                      configuration.width, configuration.height);
        if (!frame) return capture_error(CaptureFailure::picture_unreadable);
        newest = filled;
        newest_y_inverted = y_inverted;
        newest_transform = transform;
        deliver(frame);
        return std::nullopt;
    }

    // Sleeps until the compositor or the owner has news, or the next request
    // is due; reads and handles what came.
    platform::CaptureResult wait_and_dispatch() {
        wl_display* display = connection.display();
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return connection.broken();
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return connection.broken();
        }
        int timeout_ms = -1;
        if (!request) {
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_request - Clock::now()).count();
            timeout_ms = static_cast<int>(std::max<decltype(wait)>(wait, 0));
        }
        pollfd watched[2] = {{wl_display_get_fd(display), POLLIN, 0}, {pump.requests_.wake_fd(), POLLIN, 0}};
        if (poll(watched, 2, timeout_ms) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            return connection.broken();
        }
        if (watched[0].revents & POLLIN) {
            if (wl_display_read_events(display) < 0) return connection.broken();
        } else {
            wl_display_cancel_read(display);
        }
        if (watched[1].revents & POLLIN) pump.requests_.clear_wake();
        if (wl_display_dispatch_pending(display) < 0 || (watched[0].revents & (POLLERR | POLLHUP)))
            return connection.broken();
        return connection.still_there();
    }
};

CapturePump::CapturePump(uint32_t output_id, const platform::StreamConfiguration& configuration,
                         platform::CaptureSinks sinks)
    : output_id_(output_id), sinks_(std::move(sinks)), requests_(configuration) {}

void CapturePump::run(const std::function<void(platform::CaptureResult)>& started) {
    platform::CaptureResult failure;
    std::optional<Loop> loop;
    if (!requests_.wakeable()) {
        failure = capture_error(CaptureFailure::wake);
    } else {
        loop.emplace(*this);
        failure = loop->connection.open(output_id_);
    }
    // The start is answered once the first frame is out: a screen that cannot
    // be copied fails the start instead of leaving an older frame to be shown.
    bool started_well = false;
    while (!failure && !loop->take_news()) {
        failure = loop->advance();
        if (!failure && loop->delivered_any && !started_well) {
            started_well = true;
            started(std::nullopt);
        }
        if (!failure) failure = loop->wait_and_dispatch();
    }
    if (!started_well) started(failure ? failure : capture_error(CaptureFailure::stopped));

    bool stopping = requests_.end(failure ? *failure : capture_error(CaptureFailure::stopped));
    if (failure && started_well && !stopping) sinks_.stopped(*failure);
}

void CapturePump::reconfigure(const platform::StreamConfiguration& configuration,
                              std::function<void(platform::CaptureResult)> answered) {
    requests_.reconfigure(configuration, std::move(answered));
}

void CapturePump::stop() { requests_.stop(); }

std::unique_ptr<platform::CaptureLoop> capture_loop(uint32_t output_id,
                                                    const platform::StreamConfiguration& configuration,
                                                    platform::CaptureSinks sinks) {
    return std::make_unique<CapturePump>(output_id, configuration, std::move(sinks));
}

}  // namespace wayland
