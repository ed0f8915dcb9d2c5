// Memory shared with the X server for MIT-SHM grabs. The segment goes to the
// server as a file descriptor wherever the connection can carry one (MIT-SHM
// 1.2 over a local socket). Only where it cannot does the server get a SysV id,
// and then only after it has shown that the id names our memory: a server in
// another IPC namespace finds a segment of its own under that number, and the
// pictures it wrote there would land in some other process's memory.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace x11 {

enum class ShmTransport {
    none,             // no MIT-SHM on this server
    file_descriptor,  // a memfd passed over the socket
    sysv_id,          // a SysV segment, named by its id
};

// Memory attached on the server under id; detached and unmapped on the way out.
struct ShmSegment {
    xcb_connection_t* connection = nullptr;
    xcb_shm_seg_t id = 0;  // attached on the server while not 0
    uint8_t* memory = nullptr;
    size_t size = 0;
    ShmTransport transport = ShmTransport::none;

    ShmSegment() = default;
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;
    ~ShmSegment();
};

// How this connection can share memory with its server.
ShmTransport shm_transport(xcb_connection_t* connection);

struct SegmentAttempt {
    std::unique_ptr<ShmSegment> segment;  // none when the server did not take it
    // The server took a SysV id but showed other memory under it: SysV
    // segments cannot be shared with this server at all.
    bool foreign = false;
};

// A segment of size bytes, attached on the server through transport (not none).
SegmentAttempt attach_segment(xcb_connection_t* connection, const xcb_screen_t* screen, ShmTransport transport,
                              size_t size);

// Fills bytes with random values; false when the system gave none.
bool fill_random(uint8_t* bytes, size_t size);

// Whether two rows of count BGRX pixels show the same colours (the fourth
// byte, padding in a 24-bit picture, is not compared).
bool same_colours(const uint8_t* a, const uint8_t* b, size_t count);

}  // namespace x11
