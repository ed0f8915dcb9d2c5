// One screencopy exchange for an output: the compositor announces the shared
// memory buffers it can fill, we hand it one, it copies the output into it
// (with damage: only once something changed since our last copy) and says
// ready or failed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wayland/wayland_shm_buffer.h"

struct wl_output;
struct zwlr_screencopy_frame_v1;
struct zwlr_screencopy_manager_v1;

namespace wayland {

class ScreencopyRequest {
public:
    enum class State {
        announcing,  // buffer offers still coming
        announced,   // every offer is in: copy() may be called
        copying,
        ready,       // the buffer holds the picture
        failed,
    };

    // Asks for the next picture of output, the pointer drawn in when
    // with_cursor; manager_version is the version the manager was bound with.
    ScreencopyRequest(zwlr_screencopy_manager_v1* manager, uint32_t manager_version, wl_output* output,
                      bool with_cursor);
    ~ScreencopyRequest();
    ScreencopyRequest(const ScreencopyRequest&) = delete;
    ScreencopyRequest& operator=(const ScreencopyRequest&) = delete;

    State state() const { return state_; }
    // The first offer whose format we read, or none.
    const BufferLayout* usable_offer() const;
    bool y_inverted() const { return y_inverted_; }
    // Copy into buffer, which has one of the offered layouts. when_damaged
    // waits for a change where the compositor can (manager version 2 on).
    void copy(const ShmBuffer& buffer, bool when_damaged);

private:
    static void on_buffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
                          uint32_t stride);
    static void on_flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags);
    static void on_ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t);
    static void on_failed(void* data, zwlr_screencopy_frame_v1*);
    static void on_damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t);
    static void on_linux_dmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t);
    static void on_buffer_done(void* data, zwlr_screencopy_frame_v1*);

    zwlr_screencopy_frame_v1* frame_ = nullptr;
    uint32_t manager_version_ = 0;
    State state_ = State::announcing;
    std::vector<BufferLayout> offers_;  // the shared memory layouts offered, in the compositor's order
    bool y_inverted_ = false;
};

}  // namespace wayland
