// A wl_buffer in shared memory of our own (a memfd), mapped so that we can
// read what the compositor copies into it, or draw what it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace wayland {

// The layout of a buffer as the compositor describes it (wl_shm format code).
struct BufferLayout {
    uint32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // bytes from one row to the next

    bool operator==(const BufferLayout&) const = default;
    size_t bytes() const { return static_cast<size_t>(stride) * static_cast<size_t>(height); }
};

class ShmBuffer {
public:
    // None when the memory cannot be made or shared, or the layout is unusable.
    static std::unique_ptr<ShmBuffer> create(wl_shm* shm, const BufferLayout& layout);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    const BufferLayout& layout() const { return layout_; }
    wl_buffer* buffer() const { return buffer_; }
    const uint8_t* pixels() const { return static_cast<const uint8_t*>(memory_); }
    uint8_t* pixels() { return static_cast<uint8_t*>(memory_); }

private:
    ShmBuffer(const BufferLayout& layout, void* memory, wl_buffer* buffer)
        : layout_(layout), memory_(memory), buffer_(buffer) {}

    BufferLayout layout_;
    void* memory_ = nullptr;
    wl_buffer* buffer_ = nullptr;
};

// Whether two buffers of one layout hold the same picture (row padding aside).
bool same_pixels(const ShmBuffer& a, const ShmBuffer& b);

}  // namespace wayland
