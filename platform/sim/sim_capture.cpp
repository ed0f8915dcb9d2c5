// The capture services on the simulated desktop: displays, streams and frames
// as the test scripted them (see sim_capture_script.h), every call logged.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backend/serial_queue.h"
#include "platform/capture.h"
#include "platform/sim/sim_capture_script.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_frame_paint.h"

namespace platform {

struct Stream {
    Display display;
    std::shared_ptr<StreamOutput> delegate;
    std::shared_ptr<StreamOutput> output;
    SerialQueueRef queue;

    std::mutex lock;  // guards what follows, shared with the frame pump
    StreamConfiguration configuration;
    // Reconfigurations not answered yet: as on a real desktop, the answer
    // comes once a frame made at the new size has been delivered.
    std::vector<std::function<void(CaptureResult)>> pending_updates;
    bool pumping = false;  // the pump delivers frames (and so answers those)
    bool closing = false;
    std::condition_variable wake;
    std::thread pump;

    ~Stream() {
        {
            std::lock_guard<std::mutex> hold(lock);
            closing = true;
        }
        wake.notify_all();
        if (pump.joinable()) pump.join();
    }
};

namespace {

std::string size_text(const StreamConfiguration& configuration) {
    return std::to_string(configuration.width) + "x" + std::to_string(configuration.height);
}

// Runs a completion handler as the scripted answer says, on a thread of its own.
void answer(sim::Answer scripted, std::function<void(CaptureResult)> handler) {
    if (scripted.kind == sim::Answer::Kind::silent) return;
    CaptureResult result;
    if (scripted.kind != sim::Answer::Kind::ok) result = scripted.error;
    run_on_platform_thread([handler = std::move(handler), result] { handler(result); });
}

Sample sample_for(const sim::FrameItem& item, const StreamConfiguration& configuration, OutputType& type) {
    using Kind = sim::FrameItem::Kind;
    Sample sample;
    type = item.kind == Kind::audio ? OutputType::audio : OutputType::screen;
    if (item.kind != Kind::nostatus) sample.status = item.kind == Kind::incomplete ? 1 : frame_status_complete;
    if (item.kind == Kind::noimage) return sample;
    if (item.kind == Kind::nopixels) {
        auto bare = std::make_shared<Frame>();
        bare->width = configuration.width;
        bare->height = configuration.height;
        bare->stride = static_cast<size_t>(configuration.width) * 4;
        sample.frame = bare;
        return sample;
    }
    sample.frame = sim::paint_frame(item, configuration.width, configuration.height);
    return sample;
}

// Answers the reconfigurations taken from the stream, on the stream's queue
// after what was posted there before (the frame made at their size).
void answer_updates_after(Stream* stream, std::vector<std::function<void(CaptureResult)>> updates) {
    if (updates.empty()) return;
    stream->queue->post([updates = std::move(updates)] {
        for (const auto& handler : updates) handler(std::nullopt);
    });
}

// One frame period after another, on the stream's own pump thread; the frames
// themselves are delivered on the stream's serial queue. A reconfiguration
// brings the current item again at once, at the new size.
void pump_frames(Stream* stream) {
    const auto period = std::chrono::milliseconds(sim::frame_period_ms());
    sim::FrameItem item;
    bool again = false;  // the same item, for a reconfiguration
    for (;;) {
        StreamConfiguration configuration;
        std::vector<std::function<void(CaptureResult)>> updates;
        {
            std::lock_guard<std::mutex> hold(stream->lock);
            if (stream->closing) return;
            configuration = stream->configuration;
            updates.swap(stream->pending_updates);
        }
        if (!again) item = sim::next_frame_item();
        if (item.kind == sim::FrameItem::Kind::end || item.kind == sim::FrameItem::Kind::stop) {
            {
                std::lock_guard<std::mutex> hold(stream->lock);
                stream->pumping = false;
                updates.insert(updates.end(), std::make_move_iterator(stream->pending_updates.begin()),
                               std::make_move_iterator(stream->pending_updates.end()));
                stream->pending_updates.clear();
            }
            // No frame will come to wait for.
            answer_updates_after(stream, std::move(updates));
            if (item.kind == sim::FrameItem::Kind::end) return;
            sim::log_line("stream stopped");
            std::shared_ptr<StreamOutput> delegate = stream->delegate;
            run_on_platform_thread([delegate] {
                delegate->stream_did_stop({.message = "Le flux s'est arrêté."});
            });
            return;
        }
        // Frames are never larger than the display.
        configuration.width = std::min(configuration.width, static_cast<int32_t>(sim::desktop().display.width));
        configuration.height = std::min(configuration.height, static_cast<int32_t>(sim::desktop().display.height));
        OutputType type = OutputType::screen;
        Sample sample = sample_for(item, configuration, type);
        stream->queue->post([output = stream->output, sample, type] { output->stream_did_output(sample, type); });
        answer_updates_after(stream, std::move(updates));

        std::unique_lock<std::mutex> hold(stream->lock);
        again = stream->wake.wait_for(hold, period,
                                      [stream] { return stream->closing || !stream->pending_updates.empty(); });
        if (stream->closing) return;
    }
}

}  // namespace

StreamRef create_stream(const Display& display, const StreamConfiguration& configuration,
                        std::shared_ptr<StreamOutput> delegate) {
    sim::log_line("stream create display=" + std::to_string(display.id) + " " + size_text(configuration) +
                  " interval=" + std::to_string(configuration.minimum_frame_interval_value) + "/" +
                  std::to_string(configuration.minimum_frame_interval_timescale) +
                  (configuration.shows_cursor ? " cursor=yes" : " cursor=no"));
    auto stream = std::make_shared<Stream>();
    stream->display = display;
    stream->configuration = configuration;
    stream->delegate = std::move(delegate);
    return stream;
}

bool add_stream_output(Stream& stream, std::shared_ptr<StreamOutput> output, OutputType type, SerialQueueRef queue,
                       CaptureResult& error) {
    sim::log_line(std::string("stream add output ") + (type == OutputType::screen ? "screen" : "audio") +
                  " queue=" + queue->label);
    sim::Answer scripted = sim::next_answer(sim::Request::add_output);
    if (scripted.kind == sim::Answer::Kind::error) error = scripted.error;
    if (scripted.kind == sim::Answer::Kind::error || scripted.kind == sim::Answer::Kind::fail) return false;
    stream.output = std::move(output);
    stream.queue = std::move(queue);
    return true;
}

void start_capture(Stream& stream, std::function<void(CaptureResult)> handler) {
    sim::log_line("stream start");
    sim::Answer scripted = sim::next_answer(sim::Request::start);
    if (scripted.kind == sim::Answer::Kind::ok && stream.output) {
        stream.pumping = true;
        stream.pump = std::thread(pump_frames, &stream);
    }
    answer(scripted, std::move(handler));
}

void update_configuration(Stream& stream, const StreamConfiguration& configuration,
                          std::function<void(CaptureResult)> handler) {
    sim::log_line("stream update " + size_text(configuration));
    sim::Answer scripted = sim::next_answer(sim::Request::update);
    if (scripted.kind == sim::Answer::Kind::ok) {
        std::lock_guard<std::mutex> hold(stream.lock);
        stream.configuration = configuration;
        if (stream.pumping) {
            stream.pending_updates.push_back(std::move(handler));
            stream.wake.notify_all();
            return;
        }
    }
    answer(scripted, std::move(handler));
}

}  // namespace platform
