// The capture services that the capture side needs: the desktop's half comes
// from the backend's table (platform/backend/backend.h), the streams from the capture
// loop of the same backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Why the system has no screen-capture facility at all, as a French message
// for the host; none where it has one.
std::optional<std::string> screen_capture_unavailable();

// Asked once reading the screen was refused, to tell a desktop that says no
// from one that could not be asked: why the screen could not be reached (no
// display, or the connection was lost on the way), as a French message for the
// host; none when the desktop answers and refuses.
std::optional<std::string> screen_unreachable();

// One frame of 4-byte pixels in memory order blue, green, red, ignored byte.
// Frames are shared between the capture queue and the serve thread, so they
// are handed around by reference count and never written once delivered.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;  // bytes from one row to the next
    std::unique_ptr<uint8_t[]> storage;

    // The first row, or none for a frame that carries no pixel memory.
    const uint8_t* pixels() const { return storage.get(); }
};
using FrameRef = std::shared_ptr<const Frame>;

// A rectangle of a frame's pixels.
struct FrameBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A frame of width x height with rows of width * 4 bytes, contents undefined.
std::shared_ptr<Frame> make_frame(int32_t width, int32_t height);

// An error of the capture facility: its French message for the host, missing
// when the facility gave none.
struct CaptureError {
    // The user was asked and said no (on a desktop that asks): capture was
    // not allowed, rather than failed.
    bool user_declined = false;
    std::optional<std::string> message;
};
using CaptureResult = std::optional<CaptureError>;  // empty: success

struct Display {
    uint32_t id = 0;
};

// Asks for the displays that may be captured. The handler runs once, on
// another thread, with the list or with an error.
void get_shareable_displays(std::function<void(std::vector<Display>, CaptureResult)> handler);
uint32_t main_display_id();

struct StreamConfiguration {
    // The size frames are scaled to, except that a frame is never larger than
    // the display: in a direction where the display is smaller, the frame has
    // the display's own size (a larger shot scales up from there).
    int32_t width = 0;
    int32_t height = 0;
    // At most timescale / interval_value frames a second.
    int64_t minimum_frame_interval_value = 1;
    int32_t minimum_frame_interval_timescale = 20;
    bool shows_cursor = true;
};

enum class OutputType : int32_t { screen = 0, audio = 1 };

// The frame status value of a complete frame.
inline constexpr int64_t frame_status_complete = 0;

// What a stream delivers for one frame: its status, when the platform attached
// one, and its picture, when there is one.
struct Sample {
    std::optional<int64_t> status;
    FrameRef frame;
    // Where a stream knows it: the boxes of the frame outside of which it is
    // the same as the stream's previous frame, which had the same size. None:
    // any pixel may have changed.
    std::optional<std::vector<FrameBox>> changed;
};

// Receives a stream's frames (on the stream's serial queue, one at a time)
// and its stop notification (on another thread).
class StreamOutput {
public:
    virtual ~StreamOutput() = default;
    virtual void stream_did_output(const Sample& sample, OutputType type) = 0;
    virtual void stream_did_stop(const CaptureError& error) = 0;
};

// A serial queue of our own: one thread that runs its tasks in order.
struct SerialQueue;
using SerialQueueRef = std::shared_ptr<SerialQueue>;
SerialQueueRef create_serial_queue(const char* label);

// Defined once for the real desktops (platform/linux/capture_streams.cpp, which runs
// the capture loop of the desktop's backend) and by the simulated desktop.
struct Stream;
using StreamRef = std::shared_ptr<Stream>;

// A stream of the whole display, not yet started. The delegate receives the
// stop notification.
StreamRef create_stream(const Display& display, const StreamConfiguration& configuration,
                        std::shared_ptr<StreamOutput> delegate);
// Adds the screen output on the queue. On failure the error, if the platform
// gave one, is in error.
bool add_stream_output(Stream& stream, std::shared_ptr<StreamOutput> output, OutputType type,
                       SerialQueueRef queue, CaptureResult& error);
// Each handler runs once, on another thread.
void start_capture(Stream& stream, std::function<void(CaptureResult)> handler);
// A success is answered once a frame made with the new configuration has
// been delivered, so that a larger shot does not scale up an older, smaller
// frame.
void update_configuration(Stream& stream, const StreamConfiguration& configuration,
                          std::function<void(CaptureResult)> handler);

}  // namespace platform
