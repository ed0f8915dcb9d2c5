#include "platform/kde/kde_capture.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "platform/kde/kde_screenshot.h"
#include "platform/linux/shared/capture_loop_requests.h"
#include "platform/linux/shared/frame_interval.h"
#include "platform/messages.h"
#include "platform/wayland/wayland_frame_conversion.h"
#include "platform/wayland/wayland_main_output.h"

namespace kde {

namespace {

using Clock = std::chrono::steady_clock;

// kwin draws at 60 Hz: a picture asked for sooner shows the same frame.
constexpr std::chrono::milliseconds shortest_interval{16};

platform::CaptureError error_of(const std::string& message) { return {.message = message}; }

class ScreenshotLoop final : public platform::RequestedCaptureLoop {
public:
    ScreenshotLoop(const platform::StreamConfiguration& configuration, platform::CaptureSinks sinks)
        : RequestedCaptureLoop(configuration, std::move(sinks)) {}

    void run(const std::function<void(platform::CaptureResult)>& started) override {
        platform::CaptureResult failure = open();
        bool started_well = false;
        platform::StreamConfiguration configuration;
        while (!failure) {
            bool changed = false;
            if (requests_.take_news(configuration, changed)) break;
            if (changed) rescale_newest(configuration);
            failure = take_picture(configuration);
            if (!failure && delivered_any_ && !started_well) {
                started_well = true;
                started(std::nullopt);
            }
            if (!failure) wait_until_next(configuration);
        }
        end_run(started, started_well, failure, error_of(messages::wayland_stream_stopped.french));
    }

private:
    // The bus, and the main output's name, which ScreenShot2 captures by.
    platform::CaptureResult open() {
        if (!requests_.wakeable()) return error_of(messages::wayland_stream_wake_failed.french);
        std::string why;
        bus_ = open_session_bus(why);
        if (!bus_) return error_of(why);
        wayland::ConnectionRef connection =
            wayland::connect_compositor(nullptr, {wayland::Protocol::output, wayland::Protocol::xdg_output}, why);
        if (!connection) return error_of(why);
        wayland::OutputPlaces places;
        std::optional<wayland::MainOutput> main = wayland::main_output(*connection, places, why);
        if (!main) return error_of(why);
        for (const std::unique_ptr<wayland::OutputPlace>& place : places.places)
            if (place->output == main->output) output_ = place->name;
        if (output_.empty()) return error_of(messages::wayland_no_screen.french);
        return std::nullopt;
    }

    void deliver(const platform::FrameRef& frame) {
        sinks_.frame({platform::frame_status_complete, frame, std::nullopt});
        delivered_any_ = true;
        requests_.answer_waiting();
    }

    wayland::Picture picture_of(const ScreenImage& image) const { return {image.pixels.data(), image.layout, false}; }

    void rescale_newest(const platform::StreamConfiguration& configuration) {
        if (!newest_) return;
        if (platform::FrameRef frame =
                wayland::frame_from_picture(picture_of(*newest_), configuration.width, configuration.height))
            deliver(frame);
    }

    platform::CaptureResult take_picture(const platform::StreamConfiguration& configuration) {
        next_picture_ = Clock::now() + std::max<Clock::duration>(platform::frame_interval(configuration), shortest_interval);
        ScreenImage image;
        if (platform::CaptureResult failure = take_screenshot(bus_.get(), output_, configuration.shows_cursor, image))
            return failure;
        // Only the rows' pixels count: what lies past them in a stride is not the screen's.
        if (newest_ && newest_->layout == image.layout && same_rows(*newest_, image)) return std::nullopt;
        platform::FrameRef frame = wayland::frame_from_picture(picture_of(image), configuration.width, configuration.height);
        if (!frame) return error_of(messages::wayland_copy_unreadable.french);
        newest_ = std::move(image);
        deliver(frame);
        return std::nullopt;
    }

    static bool same_rows(const ScreenImage& a, const ScreenImage& b) {
        size_t row = static_cast<size_t>(a.layout.width) * 4;
        for (int32_t y = 0; y < a.layout.height; ++y) {
            size_t at = static_cast<size_t>(y) * static_cast<size_t>(a.layout.stride);
            if (std::memcmp(a.pixels.data() + at, b.pixels.data() + at, row) != 0) return false;
        }
        return true;
    }

    // Sleeps until the next picture is due or the owner has news.
    void wait_until_next(const platform::StreamConfiguration&) {
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_picture_ - Clock::now()).count();
        if (wait <= 0) return;
        pollfd woken{requests_.wake_fd(), POLLIN, 0};
        if (poll(&woken, 1, static_cast<int>(wait)) > 0) requests_.clear_wake();
    }

    platform::SdBusRef bus_;
    std::string output_;
    std::optional<ScreenImage> newest_;
    bool delivered_any_ = false;
    Clock::time_point next_picture_ = Clock::now();
};

}  // namespace

std::unique_ptr<platform::CaptureLoop> capture_loop(uint32_t, const platform::StreamConfiguration& configuration,
                                                    platform::CaptureSinks sinks) {
    return std::make_unique<ScreenshotLoop>(configuration, std::move(sinks));
}

}  // namespace kde
