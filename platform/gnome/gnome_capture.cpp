/*
 * Copies the pictures of a PipeWire node on PipeWire's own thread and delivers them, scaled and
 * paced, on the thread that calls run. PipewireStream agrees on a format, copies pictures into
 * Exchange under its lock and writes the eventfd there; run wakes from poll, swaps the picture out
 * and passes a converted frame to the sinks. Failures cross the same way, as a message in
 * Exchange. The stream refers to the Exchange and its eventfd, so it has to be gone before either
 * of them.
 */
#include "platform/gnome/gnome_capture.h"

#include <pipewire/pipewire.h>
#include <poll.h>
#include <spa/debug/types.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/shared/capture_loop_requests.h"
#include "platform/linux/shared/frame_interval.h"
#include "platform/messages.h"
#include "platform/wayland/wayland_frame_conversion.h"

namespace gnome {

namespace {

using Clock = std::chrono::steady_clock;

// Bounds both width and height in link(). A row of 4-byte pixels is then at most 65536 bytes when
// tightly packed, and a full square 1 GiB.
constexpr int32_t largest_side = 16384;
// The compositor gives the stream's first picture at once; none by then means
// none comes (before the capture side's own limit of 5 s), and a stream
// that has been streaming for the retry's time without it is started again.
constexpr std::chrono::milliseconds first_picture_wait{4500};
// At most eight restarts fit before first_picture_wait runs out, as run checks that limit first.
constexpr std::chrono::milliseconds first_picture_retry{500};

platform::CaptureError error_of(std::string message) { return {.message = std::move(message)}; }

// The newest picture that PipeWire brought, handed from its thread to ours.
struct Picture {
    // Holds stride * height bytes, so any padding at the row ends is included.
    std::vector<uint8_t> pixels;
    // Zero means that no picture has come yet; run tests this before it delivers a held picture
    // again.
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    uint32_t shm_format = 0;  // as wl_shm names the same memory order
};

// What the PipeWire thread tells the capture thread, under its lock.
struct Exchange {
    // Guards newest, fresh and failure. wake_fd is set before the stream exists and closed after
    // it is gone, so it is read without the lock.
    std::mutex lock;
    Picture newest;
    // Needed because run swaps its old picture into newest: the contents alone do not tell whether
    // they are new.
    bool fresh = false;
    std::optional<std::string> failure;
    int wake_fd = -1;  // readable when there is news

    // The eventfd adds up what is written, so several wakes may be read as one. The reader has to
    // look at fresh and failure, not count wakes.
    void wake() const {
        uint64_t one = 1;
        (void)!write(wake_fd, &one, sizeof one);
    }
};

// The wl_shm format of a PipeWire video format that we read, else 0.
uint32_t shm_format_of(uint32_t video_format) {
    // PipeWire names the bytes in memory order, wl_shm the bits of a little-endian 32-bit word, so
    // the letters run the other way. Bytes B, G, R, x read as one word give 0xXXRRGGBB, hence
    // XRGB8888.
    switch (video_format) {
    case SPA_VIDEO_FORMAT_BGRx: return WL_SHM_FORMAT_XRGB8888;
    case SPA_VIDEO_FORMAT_BGRA: return WL_SHM_FORMAT_ARGB8888;
    case SPA_VIDEO_FORMAT_RGBx: return WL_SHM_FORMAT_XBGR8888;
    case SPA_VIDEO_FORMAT_RGBA: return WL_SHM_FORMAT_ABGR8888;
    default: return 0;
    }
}

// Construction may stop at any step and leaves the later pointers null, which connected() reports
// and the destructor allows for. The callbacks run with the loop's lock held, so another thread
// takes that lock before it touches the stream.
class PipewireStream {
public:
    PipewireStream(uint32_t node, Exchange& exchange) : exchange_(exchange) {
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("morvik-capture", nullptr);
        if (loop_ == nullptr) return;
        context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
        if (context_ == nullptr || pw_thread_loop_start(loop_) < 0) return;
        // The loop's thread already runs here; without the lock a callback could come while
        // stream_ is still being set up.
        pw_thread_loop_lock(loop_);
        core_ = pw_context_connect(context_, nullptr, 0);
        if (core_ != nullptr) connect(node);
        pw_thread_loop_unlock(loop_);
    }
    ~PipewireStream() {
        // Stopping joins the loop's thread, so it must be called without the loop's lock, and no
        // callback runs beside the teardown. The rest goes from child to parent: stream, core,
        // context, loop. Destroying the stream can still call on_state on this thread, so the
        // Exchange must be alive.
        if (loop_ != nullptr) pw_thread_loop_stop(loop_);
        if (stream_ != nullptr) pw_stream_destroy(stream_);
        if (core_ != nullptr) pw_core_disconnect(core_);
        if (context_ != nullptr) pw_context_destroy(context_);
        if (loop_ != nullptr) pw_thread_loop_destroy(loop_);
    }
    // PipeWire holds this object's address as callback data and links listener_ into its own list,
    // so the object must stay where it is.
    PipewireStream(const PipewireStream&) = delete;
    PipewireStream& operator=(const PipewireStream&) = delete;

    // Says that the request to connect was accepted, not that pictures flow. The pointer does not
    // change between construction and destruction, so no lock is needed.
    bool connected() const { return stream_ != nullptr; }
    // Linked to the node and its buffers agreed on (a session manager may
    // take a while to link it on a busy machine).
    bool streaming() const { return streaming_; }

    // The compositor sends the picture of a still screen once, when the
    // stream starts streaming: one that came before the stream had its
    // buffers is lost, and the stream is started again for another.
    void start_again() {
        pw_thread_loop_lock(loop_);
        // Disconnecting reports the unconnected state, which on_state would otherwise take for the
        // end of the stream. The flag is read and written under the loop's lock, so it need not be
        // atomic.
        restarting_ = true;
        if (stream_ != nullptr && pw_stream_disconnect(stream_) >= 0) link();
        restarting_ = false;
        pw_thread_loop_unlock(loop_);
    }

private:
    void connect(uint32_t node) {
        // Kept because start_again links to the same node later.
        node_ = node;
        stream_ = pw_stream_new(core_, "morvik-input",
                                pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                  PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        if (stream_ == nullptr) return;
        // PipeWire keeps the pointer to this table rather than a copy, so the table must outlive
        // the stream; hence static.
        static constexpr pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = on_state;
            e.param_changed = on_param;
            e.process = on_process;
            return e;
        }();
        // Added before link(), so that the first state changes are not missed.
        pw_stream_add_listener(stream_, &listener_, &events, this);
        if (!link()) {
            pw_stream_destroy(stream_);
            stream_ = nullptr;
        }
    }

    // Asks for the node's video in a format that we read.
    bool link() {
        // The format description is built inside this buffer and params points into it, so it has
        // to last until pw_stream_connect returns.
        uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        spa_rectangle smallest = SPA_RECTANGLE(1, 1);
        spa_rectangle usual = SPA_RECTANGLE(1280, 800);
        spa_rectangle largest = SPA_RECTANGLE(largest_side, largest_side);
        // A rate of 0/1 stands for a stream without a fixed rate, which suits one that sends on
        // changes. The range leaves the rate to the compositor; run does the limiting.
        spa_fraction no_rate = SPA_FRACTION(0, 1);
        spa_fraction usual_rate = SPA_FRACTION(30, 1);
        spa_fraction top_rate = SPA_FRACTION(1000, 1);
        const spa_pod* params[1];
        // In an enum choice the first value is the preferred one and the alternatives follow, so
        // BGRx stands twice and the count is 5 for four formats.
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
            SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&usual, &smallest, &largest),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&usual_rate, &no_rate, &top_rate)));
        // Autoconnect asks the session manager to make the link, and mapped buffers give
        // on_process a plain pointer to read. Success means only that the request went out: a
        // later failure comes through on_state.
        return pw_stream_connect(stream_, PW_DIRECTION_INPUT, node_,
                                 static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                                 params, 1) >= 0;
    }

    void fail(std::string message) {
        std::lock_guard<std::mutex> hold(exchange_.lock);
        // The first message wins: an error followed by a disconnection is still reported as the
        // error.
        if (!exchange_.failure) exchange_.failure = std::move(message);
        exchange_.wake();
    }

    static void on_state(void* data, pw_stream_state, pw_stream_state state, const char* error) {
        auto& self = *static_cast<PipewireStream*>(data);
        self.streaming_ = state == PW_STREAM_STATE_STREAMING;
        if (state == PW_STREAM_STATE_ERROR)
            self.fail(messages::format(messages::gnome_stream_failed, error != nullptr ? error : ""));
        else if (state == PW_STREAM_STATE_UNCONNECTED && !self.restarting_)
            self.fail(messages::gnome_stream_ended.french);
    }

    static void on_param(void* data, uint32_t id, const spa_pod* param) {
        auto& self = *static_cast<PipewireStream*>(data);
        // A null param takes the format away; the last format and size then stay until the next
        // one comes.
        if (param == nullptr || id != SPA_PARAM_Format) return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0) return;
        self.format_ = shm_format_of(info.format);
        self.width_ = static_cast<int32_t>(info.size.width);
        self.height_ = static_cast<int32_t>(info.size.height);
        if (self.format_ == 0) {
            self.fail(messages::wayland_no_readable_format.french);
            return;
        }
        // Buffers in memory we can map: a compositor without a GPU gives these.
        uint8_t buffer[256];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[1];
        // Each memory type is one bit of the mask. This answer can be given only now, as the
        // buffers are agreed on after the format.
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
        pw_stream_update_params(self.stream_, params, 1);
    }

    // The stream is connected without the real-time flag, so this runs on the loop's thread like
    // on_param. That is why format_, width_ and height_ need no lock, and why copying and waiting
    // for a mutex are acceptable here.
    static void on_process(void* data) {
        auto& self = *static_cast<PipewireStream*>(data);
        pw_buffer* newest = nullptr;
        // Only the newest picture counts: older ones go back at once.
        while (pw_buffer* next = pw_stream_dequeue_buffer(self.stream_)) {
            // With buffers 1, 2 and 3 waiting, 1 and 2 are returned unread and 3 is kept.
            if (newest != nullptr) pw_stream_queue_buffer(self.stream_, newest);
            newest = next;
        }
        if (newest == nullptr) return;
        spa_buffer* buffer = newest->buffer;
        if (buffer->n_datas > 0 && buffer->datas[0].data != nullptr && buffer->datas[0].chunk->size > 0 &&
            (buffer->datas[0].chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0 && self.format_ != 0)
            self.take(buffer->datas[0]);
        // Returned only after take() has copied the pixels, since the compositor may overwrite the
        // buffer from here on. A buffer that is not returned would be missing from the stream's
        // pool.
        pw_stream_queue_buffer(self.stream_, newest);
    }

    void take(const spa_data& data) {
        // Without a positive stride the rows are taken as tightly packed: a width of 1280 gives
        // 5120 bytes a row, and 800 rows 4096000 bytes.
        int32_t stride = data.chunk->stride > 0 ? data.chunk->stride : width_ * 4;
        size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height_);
        if (bytes > data.maxsize - data.chunk->offset || width_ <= 0 || height_ <= 0) return;
        const auto* start = static_cast<const uint8_t*>(data.data) + data.chunk->offset;
        std::lock_guard<std::mutex> hold(exchange_.lock);
        Picture& picture = exchange_.newest;
        // Reuses the vector's memory when it is large enough. A picture that run has not fetched
        // yet is overwritten, so a slow reader skips pictures instead of queueing them.
        picture.pixels.assign(start, start + bytes);
        picture.width = width_;
        picture.height = height_;
        picture.stride = stride;
        picture.shm_format = format_;
        exchange_.fresh = true;
        exchange_.wake();
    }

    Exchange& exchange_;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_hook listener_{};
    uint32_t node_ = 0;
    bool restarting_ = false;  // the stream's own disconnection is no end
    // Written on the loop's thread and read by run without the loop's lock, hence atomic.
    std::atomic<bool> streaming_{false};
    uint32_t format_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

class StreamLoop final : public platform::RequestedCaptureLoop {
public:
    StreamLoop(uint32_t node, const platform::StreamConfiguration& configuration, platform::CaptureSinks sinks)
        : RequestedCaptureLoop(configuration, std::move(sinks)), node_(node), configuration_(configuration) {}

    void run(const std::function<void(platform::CaptureResult)>& started) override {
        platform::CaptureResult failure;
        // Declared before the stream, so that it also outlives it by scope.
        Exchange exchange;
        exchange.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::optional<PipewireStream> stream;
        if (!requests_.wakeable() || exchange.wake_fd < 0)
            failure = error_of(messages::wayland_stream_wake_failed.french);
        else if (stream.emplace(node_, exchange); !stream->connected())
            failure = error_of(messages::gnome_pipewire_unreachable.french);
        bool started_well = false;
        Picture held;  // the newest picture, kept for a new size
        // Already due, so the first picture goes out without a wait.
        Clock::time_point next_delivery = Clock::now();
        Clock::time_point give_up = Clock::now() + first_picture_wait;
        Clock::time_point retry = Clock::now() + first_picture_retry;
        bool pending = false;
        while (!failure) {
            bool changed = false;
            if (requests_.take_news(configuration_, changed)) break;
            // A still screen brings no new picture after a change of configuration, so the held
            // one is delivered again; a width of 0 means there is none yet.
            if (changed && held.width > 0) pending = true;
            {
                // Held only for the look and the swap: the conversion below works on held, and
                // PipeWire's thread does not wait for it.
                std::lock_guard<std::mutex> hold(exchange.lock);
                if (exchange.failure) {
                    failure = error_of(*exchange.failure);
                    break;
                }
                if (exchange.fresh) {
                    // Hands the old pixel memory back for take() to refill, so two buffers go
                    // round without copying the picture again.
                    std::swap(held, exchange.newest);
                    exchange.fresh = false;
                    pending = true;
                }
            }
            Clock::time_point now = Clock::now();
            // With an interval of 16 ms and pictures at 0, 5 and 10 ms, the first goes out at
            // once, the second is replaced, and the third goes out at 16 ms.
            if (pending && now >= next_delivery) {
                platform::FrameRef frame = wayland::frame_from_picture(
                    {held.pixels.data(), {held.shm_format, held.width, held.height, held.stride}, false,
                     WL_OUTPUT_TRANSFORM_NORMAL},
                    configuration_.width, configuration_.height);
                if (!frame) {
                    failure = error_of(messages::wayland_copy_unreadable.french);
                    break;
                }
                sinks_.frame({platform::frame_status_complete, frame, std::nullopt});
                requests_.answer_waiting();
                pending = false;
                // Counted from this delivery, not from the previous due time, so a pause is not
                // followed by a burst.
                next_delivery = now + platform::frame_interval(configuration_);
                if (!started_well) {
                    started_well = true;
                    started(std::nullopt);
                }
            }
            // Checked after the delivery above, so a picture that arrives right at the limit still
            // counts.
            if (!started_well && now >= give_up) {
                failure = error_of(messages::no_frame_received.french);
                break;
            }
            // While the stream is not yet streaming, each look moves the retry on, so a slow link
            // is not torn down halfway: a look at 1500 ms sets it to 2000 ms.
            if (!started_well && !pending && !stream->streaming()) retry = now + first_picture_retry;
            if (!started_well && !pending && now >= retry) {
                stream->start_again();
                retry = now + first_picture_retry;
            }
            int timeout = -1;
            // Once started and with nothing to deliver, the wait has no end and only a descriptor
            // wakes the loop. The maximum is tested first because its distance in milliseconds
            // would not fit an int. Rounding up matters too: 0.4 ms left becomes 1, where 0 would
            // make the loop spin until the time came.
            Clock::time_point until = pending ? next_delivery : (started_well ? Clock::time_point::max() : retry);
            if (until != Clock::time_point::max())
                timeout = static_cast<int>(
                    std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
            pollfd watched[2] = {{exchange.wake_fd, POLLIN, 0}, {requests_.wake_fd(), POLLIN, 0}};
            if (poll(watched, 2, timeout) > 0) {
                uint64_t count = 0;
                // Reading sets the counter back to zero; otherwise poll would return at once
                // forever. News that comes between the look at the Exchange and the poll leaves
                // the descriptor readable, so it is not lost.
                if (watched[0].revents & POLLIN) (void)!read(exchange.wake_fd, &count, sizeof count);
                if (watched[1].revents & POLLIN) requests_.clear_wake();
            }
        }
        // Joins PipeWire's thread before the descriptor is closed, or a late wake could write to a
        // number already reused.
        stream.reset();
        if (exchange.wake_fd >= 0) close(exchange.wake_fd);
        // The failure is empty here only when take_news ended the loop.
        end_run(started, started_well, failure, error_of(messages::gnome_stream_ended.french));
    }

private:
    const uint32_t node_;
    platform::StreamConfiguration configuration_;
};

}  // namespace

std::unique_ptr<platform::CaptureLoop> capture_loop(uint32_t node_id, const platform::StreamConfiguration& configuration,
                                                    platform::CaptureSinks sinks) {
    // Nothing touches PipeWire yet: the connection is made inside run, on the thread that calls
    // it.
    return std::make_unique<StreamLoop>(node_id, configuration, std::move(sinks));
}

}  // namespace gnome
