/*
 * Brings a capture stream up to the size asked for, by reconfiguring the running one or by finding
 * a display and starting a new one. The platform answers through completion handlers, and each
 * step waits on a semaphore up to a time limit before it reads the recorded status. Stream,
 * output, size and running flag are shared under gate; a new stream or size is stored there only
 * after the platform reported success. The output object passes frames to intake, and its stop
 * notice clears the running flag, so the next call starts a new stream.
 */
#include "capture/stream.h"

#include <chrono>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <utility>

#include "capture/capture.h"
#include "capture/capture_state.h"
#include "capture/frame_intake.h"
#include "capture/set_error.h"
#include "platform/desktop.h"
#include "platform/messages.h"

namespace capture {

namespace {

// Each limit bounds one wait. Starting a stream passes through three of them, so its waits add up
// to at most 5 + 5 + 1.5 = 11.5 seconds.
constexpr auto content_time_limit = std::chrono::seconds(5);
constexpr auto start_time_limit = std::chrono::seconds(5);
constexpr auto reconfigure_time_limit = std::chrono::seconds(3);
constexpr auto first_frame_limit = std::chrono::milliseconds(1500);

// What the completion handlers of one ensure_stream call leave for it. Shared
// with the handlers, so one that answers after its wait timed out still writes
// into a live record (which nobody reads any more).
struct CompletionRecord {
    // Starting a stream uses the record twice, once for the displays and once for the start, hence
    // room for two answers. Reconfiguring uses it once.
    std::counting_semaphore<2> answered{0};
    int status = capture_ok;
    std::optional<std::string> message;
    std::optional<platform::Display> display;
};
using RecordRef = std::shared_ptr<CompletionRecord>;

// The refusal of a user counts as a missing permission; any other error is an error.
void record_start_error(CompletionRecord& record, const platform::CaptureError& error) {
    if (error.user_declined) {
        record.status = capture_no_permission;
        record.message = messages::screen_permission.french;
    } else {
        record.status = capture_error;
        record.message = error.message;
    }
}

// A message that was never set is passed on as missing, and set_error then writes its fallback
// text.
int report(const CompletionRecord& record, char* error, size_t error_size) {
    set_error(error, error_size, record.message);
    return record.status;
}

int reconfigure(platform::Stream& stream, const platform::StreamConfiguration& configuration, const RecordRef& record,
                char* error, size_t error_size) {
    platform::update_configuration(stream, configuration, [record](platform::CaptureResult result) {
        if (result) {
            record->status = capture_error;
            record->message = result->message;
        }
        // Released last, after status and message are written: acquiring the semaphore is what
        // lets the waiting thread read both without a lock.
        record->answered.release();
    });
    if (!record->answered.try_acquire_for(reconfigure_time_limit)) {
        set_error(error, error_size, messages::stream_timed_out.french);
        return capture_error;
    }
    if (record->status != capture_ok) return report(*record, error, error_size);
    // The new size is recorded only once the platform accepted it. After a failure or a timeout
    // the old size stands, so stream_needs_ensuring keeps answering true for the larger request.
    std::lock_guard<std::mutex> hold(*gate);
    stream_w = configuration.width;
    stream_h = configuration.height;
    return capture_ok;
}

void ask_for_main_display(const RecordRef& record) {
    platform::get_shareable_displays([record](std::vector<platform::Display> displays, platform::CaptureResult result) {
        if (result) {
            record_start_error(*record, *result);
        } else {
            uint32_t main_id = platform::main_display_id();
            for (const platform::Display& display : displays)
                if (display.id == main_id) record->display = display;
            // When no display carries the main id, the first one listed stands in; only an empty
            // list is an error. A status of capture_ok therefore implies that display is set.
            if (!record->display && !displays.empty()) record->display = displays.front();
            if (!record->display) {
                record->status = capture_error;
                record->message = messages::no_screen.french;
            }
        }
        record->answered.release();
    });
}

int wait_for_first_frame(char* error, size_t error_size) {
    std::unique_lock<std::mutex> hold(*gate);
    if (wait_for_latest(hold, first_frame_limit)) return capture_ok;
    hold.unlock();
    set_error(error, error_size, messages::no_frame_received.french);
    return capture_error;
}

int start_new_stream(const platform::StreamConfiguration& configuration, const RecordRef& record, char* error,
                     size_t error_size) {
    ask_for_main_display(record);
    if (!record->answered.try_acquire_for(content_time_limit)) {
        set_error(error, error_size, messages::displays_timed_out.french);
        return capture_error;
    }
    // Past this check display holds a value, and the status is still capture_ok, so the same
    // record can serve for the start below.
    if (record->status != capture_ok) return report(*record, error, error_size);

    auto output = std::make_shared<MorvikStreamOutput>();
    platform::StreamRef stream = platform::create_stream(*record->display, configuration, output);
    platform::CaptureResult add_error;
    // The output is attached before the capture starts, with a serial queue for its calls, so it
    // is in place for the first frame.
    if (!platform::add_stream_output(*stream, output, platform::OutputType::screen,
                                     platform::create_serial_queue("morvik.capture"), add_error)) {
        set_error(error, error_size, add_error && add_error->message ? *add_error->message : messages::stream_refused.french);
        return capture_error;
    }

    platform::start_capture(*stream, [record](platform::CaptureResult result) {
        if (result) record_start_error(*record, *result);
        record->answered.release();
    });
    if (!record->answered.try_acquire_for(start_time_limit)) {
        set_error(error, error_size, messages::stream_timed_out.french);
        return capture_error;
    }
    if (record->status != capture_ok) return report(*record, error, error_size);

    // Declared outside the block so that the old references outlive the lock. A failure further up
    // returns before the exchange and leaves the shared stream as it was.
    platform::StreamRef replaced_stream;
    std::shared_ptr<platform::StreamOutput> replaced_output;
    {
        std::lock_guard<std::mutex> hold(*gate);
        replaced_stream = std::exchange(stream_ref, std::move(stream));
        replaced_output = std::exchange(output_ref, std::move(output));
        stream_w = configuration.width;
        stream_h = configuration.height;
        stream_running = true;
    }
    // What was replaced is released here, outside the lock.
    return wait_for_first_frame(error, error_size);
}

}  // namespace

platform::StreamConfiguration stream_configuration(int32_t width, int32_t height) {
    platform::StreamConfiguration configuration;
    configuration.width = width;
    configuration.height = height;
    // Value over timescale gives 1/20 of a second: at least 50 ms between frames, so at most 20
    // frames per second.
    configuration.minimum_frame_interval_value = 1;
    configuration.minimum_frame_interval_timescale = 20;
    configuration.shows_cursor = true;
    return configuration;
}

bool stream_needs_ensuring(int32_t width, int32_t height) {
    std::lock_guard<std::mutex> hold(*gate);
    // A larger stream serves smaller requests: one recorded at 1920 x 1080 is enough for 1280 x
    // 720, while 2560 x 1440 needs ensuring.
    return !stream_running || width > stream_w || height > stream_h;
}

int ensure_stream(int32_t width, int32_t height, char* error, size_t error_size) {
    if (!platform::screen_capture_allowed()) {
        // A desktop that is gone did not refuse anything.
        if (std::optional<std::string> unreachable = platform::screen_unreachable()) {
            set_error(error, error_size, unreachable);
            return capture_error;
        }
        set_error(error, error_size, messages::screen_permission.french);
        return capture_no_permission;
    }
    platform::StreamConfiguration configuration = stream_configuration(width, height);
    // A fresh record for each call, so that a late answer to an earlier call cannot be taken for
    // an answer to this one.
    auto record = std::make_shared<CompletionRecord>();

    platform::StreamRef running;
    {
        std::lock_guard<std::mutex> hold(*gate);
        // The copied reference keeps the stream alive during the reconfiguration, even if
        // stream_did_stop drops the shared one meanwhile.
        if (stream_running) running = stream_ref;
    }
    if (running) return reconfigure(*running, configuration, record, error, error_size);
    return start_new_stream(configuration, record, error, error_size);
}

void MorvikStreamOutput::stream_did_output(const platform::Sample& sample, platform::OutputType type) {
    // Intake comes before the announcement, so that whoever is woken by it finds the frame already
    // taken in.
    take_in_frame(sample, type);
    announce_frame();
}

void MorvikStreamOutput::stream_did_stop(const platform::CaptureError&) {
    platform::StreamRef stopped;
    std::shared_ptr<platform::StreamOutput> its_output;
    {
        std::lock_guard<std::mutex> hold(*gate);
        // Flag and references change under one lock, so ensure_stream does not see a running
        // stream whose reference is already gone.
        stream_running = false;
        stopped = std::move(stream_ref);
        its_output = std::move(output_ref);
    }
    // Released outside the lock: taking a stream down waits for its queue,
    // which may itself be waiting for the lock.
}

}  // namespace capture
