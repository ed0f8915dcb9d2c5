/*
 * Carries one zwlr_screencopy_frame_v1 from capture request to filled buffer. The constructor
 * sends the request and registers static callbacks, which libwayland runs as the connection's
 * events are dispatched; they store the offers and flags and move state_ on. A caller dispatches
 * until state() is announced, makes a buffer from usable_offer(), calls copy() and dispatches
 * again until ready or failed. Nothing here waits.
 */
#include "platform/wayland/wayland_screencopy.h"

#include <wayland-client.h>

#include "platform/wayland/wayland_frame_conversion.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace wayland {

namespace {

// Version 3 ends the offers with buffer_done; before it, the one shared
// memory offer is all there is.
constexpr uint32_t version_with_buffer_done = 3;
constexpr uint32_t version_with_damage = 2;

}  // namespace

ScreencopyRequest::ScreencopyRequest(zwlr_screencopy_manager_v1* manager, uint32_t manager_version,
                                     wl_output* output, bool with_cursor)
    : frame_(zwlr_screencopy_manager_v1_capture_output(manager, with_cursor ? 1 : 0, output)),
      manager_version_(manager_version) {
    // Static because libwayland keeps the pointer, not a copy, and the events come after the
    // constructor has returned.
    static const zwlr_screencopy_frame_v1_listener listener = {
        on_buffer, on_flags, on_ready, on_failed, on_damage, on_linux_dmabuf, on_buffer_done,
    };
    zwlr_screencopy_frame_v1_add_listener(frame_, &listener, this);
}

ScreencopyRequest::~ScreencopyRequest() { zwlr_screencopy_frame_v1_destroy(frame_); }

const BufferLayout* ScreencopyRequest::usable_offer() const {
    // The pointer leads into offers_, so it holds only until another offer is added or the request
    // is destroyed.
    for (const BufferLayout& offer : offers_)
        if (pixel_format_supported(offer.format)) return &offer;
    return nullptr;
}

void ScreencopyRequest::copy(const ShmBuffer& buffer, bool when_damaged) {
    // A version 1 manager's frames lack the damage request, and sending it would be a protocol
    // error that ends the connection; such a manager gets a plain copy, which waits for no change.
    if (when_damaged && manager_version_ >= version_with_damage)
        zwlr_screencopy_frame_v1_copy_with_damage(frame_, buffer.buffer());
    else
        zwlr_screencopy_frame_v1_copy(frame_, buffer.buffer());
    state_ = State::copying;
}

void ScreencopyRequest::on_buffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width,
                                  uint32_t height, uint32_t stride) {
    auto* request = static_cast<ScreencopyRequest*>(data);
    request->offers_.push_back(
        {format, static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(stride)});
    // With version 2 the first offer already makes the state announced; with version 3 two offers
    // leave it announcing until on_buffer_done.
    if (request->manager_version_ < version_with_buffer_done) request->state_ = State::announced;
}

void ScreencopyRequest::on_flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<ScreencopyRequest*>(data)->y_inverted_ = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

void ScreencopyRequest::on_ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<ScreencopyRequest*>(data)->state_ = State::ready;
}

// Accepted in whatever state the request is, so a caller waiting for announced must look for
// failed too.
void ScreencopyRequest::on_failed(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<ScreencopyRequest*>(data)->state_ = State::failed;
}

// Where the change was does not matter to us: any change makes a new frame.
void ScreencopyRequest::on_damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}

// Only shared memory is used: GPU buffers would need a renderer of our own.
void ScreencopyRequest::on_linux_dmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}

void ScreencopyRequest::on_buffer_done(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<ScreencopyRequest*>(data)->state_ = State::announced;
}

}  // namespace wayland
