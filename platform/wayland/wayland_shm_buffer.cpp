/*
 * Makes pixel memory that this process and the compositor share: an anonymous file is sized,
 * mapped here and passed over as a pool, from which one wl_buffer is cut. ShmBuffer::create()
 * hands over a complete object or releases what it had made and returns null; the destructor gives
 * up both the wl_buffer and the mapping.
 */
#include "platform/wayland/wayland_shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <limits>

namespace wayland {

namespace {

// Closes the descriptor once the compositor holds its own copy of it.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, const BufferLayout& layout) {
    // Pixels take four bytes, so a width of 100 needs a stride of at least 400.
    if (shm == nullptr || layout.width <= 0 || layout.height <= 0 || layout.stride < layout.width * 4) return nullptr;
    // The protocol carries the pool size as a signed 32-bit number.
    if (layout.bytes() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return nullptr;
    FileDescriptor file{memfd_create("morvik-capture", MFD_CLOEXEC)};
    // A new memfd is empty, and touching mapped pages past its end would raise SIGBUS.
    if (file.fd < 0 || ftruncate(file.fd, static_cast<off_t>(layout.bytes())) != 0) return nullptr;
    void* memory = mmap(nullptr, layout.bytes(), PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    if (memory == MAP_FAILED) return nullptr;
    // The buffer keeps the pool's memory alive on the compositor's side, so
    // the pool itself is not needed past this point.
    wl_shm_pool* pool = wl_shm_create_pool(shm, file.fd, static_cast<int32_t>(layout.bytes()));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, layout.width, layout.height, layout.stride, layout.format);
    wl_shm_pool_destroy(pool);
    if (buffer == nullptr) {
        munmap(memory, layout.bytes());
        return nullptr;
    }
    return std::unique_ptr<ShmBuffer>(new ShmBuffer(layout, memory, buffer));
}

ShmBuffer::~ShmBuffer() {
    wl_buffer_destroy(buffer_);
    munmap(memory_, layout_.bytes());
}

bool same_pixels(const ShmBuffer& a, const ShmBuffer& b) {
    const BufferLayout& layout = a.layout();
    if (!(layout == b.layout())) return false;
    // With width 100 and stride 448, 400 bytes of each row are compared and 48 skipped.
    size_t row = static_cast<size_t>(layout.width) * 4;
    for (int32_t y = 0; y < layout.height; ++y) {
        size_t offset = static_cast<size_t>(y) * static_cast<size_t>(layout.stride);
        if (std::memcmp(a.pixels() + offset, b.pixels() + offset, row) != 0) return false;
    }
    return true;
}

}  // namespace wayland
