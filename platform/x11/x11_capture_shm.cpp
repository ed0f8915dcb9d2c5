/*
 * Creates memory that both this process and the X server map, and proves the sharing where a bare
 * id leaves doubt. shm_transport picks the way from the server's version and the socket's kind,
 * and attach_segment follows it. The descriptor path needs no proof; the SysV path writes random
 * pixels first, attaches, and has the server draw them back. A segment gets its connection pointer
 * only once the attach succeeded, which is how the destructor knows whether there is anything to
 * detach.
 */
#include "platform/x11/x11_capture_shm.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/x11/x11_connection.h"

namespace x11 {

ShmSegment::~ShmSegment() {
    // The connection must outlive the segment. A failed attach leaves connection null, so only the
    // local mapping is released.
    if (connection != nullptr && id != 0) xcb_shm_detach(connection, id);
    if (memory == nullptr) return;
    if (transport == ShmTransport::file_descriptor)
        munmap(memory, size);
    else
        shmdt(memory);
}

namespace {

// How many pixels of random pattern the server must read back from a SysV
// segment: 6144 random bits, which no foreign segment holds by chance.
constexpr size_t sysv_probe_pixels = 256;

bool on_local_socket(xcb_connection_t* connection) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

SegmentAttempt attach_by_fd(xcb_connection_t* connection, size_t size) {
    int fd = memfd_create("morvik-capture", MFD_CLOEXEC);
    if (fd < 0) return {};
    // A new memfd has length zero, and touching a mapping beyond the file's end raises SIGBUS, so
    // it is sized before it is mapped.
    void* memory = ftruncate(fd, static_cast<off_t>(size)) == 0
                       ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    // XCB has not been given the descriptor yet, so it is closed here.
    if (memory == MAP_FAILED) {
        close(fd);
        return {};
    }
    // From here the unique_ptr owns the mapping, and an early return unmaps it.
    auto segment = std::make_unique<ShmSegment>();
    segment->memory = static_cast<uint8_t*>(memory);
    segment->size = size;
    segment->transport = ShmTransport::file_descriptor;
    segment->id = xcb_generate_id(connection);
    // XCB closes the descriptor once it has sent it.
    Reply<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, segment->id, fd, 0)));
    if (error) {
        segment->id = 0;
        return {};
    }
    segment->connection = connection;
    return {std::move(segment), false};
}

// The server copies the first pixels of the segment into a pixmap of its own
// and we read the pixmap back: only if it holds our random pattern does the
// server's segment of that id share our memory.
bool server_reads_our_memory(xcb_connection_t* connection, const xcb_screen_t* screen, const ShmSegment& segment,
                             uint16_t width) {
    xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, pixmap, screen->root, width, 1);
    xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    xcb_void_cookie_t put = xcb_shm_put_image_checked(connection, pixmap, gc, width, 1, 0, 0, width, 1, 0, 0,
                                                      screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment.id, 0);
    xcb_get_image_cookie_t read_back = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, width, 1, ~0u);
    // Requests are carried out in order, so the image is read before the server frees the pixmap.
    xcb_free_gc(connection, gc);
    xcb_free_pixmap(connection, pixmap);
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection, read_back, nullptr));
    // Its answer is in by now, so the check waits for nothing.
    Reply<xcb_generic_error_t> put_error(xcb_request_check(connection, put));
    // The length is checked before the rows are compared: 256 pixels need 1024 bytes, and a reply
    // with 2 bytes per pixel would hold only 512.
    return !put_error && image && static_cast<size_t>(xcb_get_image_data_length(image.get())) >= width * size_t{4} &&
           same_colours(xcb_get_image_data(image.get()), segment.memory, width);
}

SegmentAttempt attach_by_sysv_id(xcb_connection_t* connection, const xcb_screen_t* screen, size_t size) {
    int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmid < 0) return {};
    void* memory = shmat(shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        // A SysV segment outlives its process unless marked for removal, so each way out after
        // shmget has to do this.
        shmctl(shmid, IPC_RMID, nullptr);
        return {};
    }
    auto segment = std::make_unique<ShmSegment>();
    segment->memory = static_cast<uint8_t*>(memory);
    segment->size = size;
    segment->transport = ShmTransport::sysv_id;
    // One pixel is 4 bytes: a 400-byte segment is probed with 100 pixels, a 4096-byte one with
    // 256, not 1024.
    auto probe_width = static_cast<uint16_t>(std::min(size / 4, sysv_probe_pixels));
    if (!fill_random(segment->memory, probe_width * size_t{4})) {
        shmctl(shmid, IPC_RMID, nullptr);
        return {};
    }
    segment->id = xcb_generate_id(connection);
    Reply<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_shm_attach_checked(connection, segment->id, static_cast<uint32_t>(shmid), 0)));
    // Once the server holds it, the segment goes when both sides let go.
    shmctl(shmid, IPC_RMID, nullptr);
    if (error) {
        segment->id = 0;
        return {};
    }
    segment->connection = connection;
    // Dropping the segment on a mismatch also detaches it; foreign separates this from a refused
    // attach, where the flag stays false.
    if (!server_reads_our_memory(connection, screen, *segment, probe_width)) return {nullptr, true};
    return {std::move(segment), false};
}

}  // namespace

ShmTransport shm_transport(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm == nullptr || !shm->present) return ShmTransport::none;
    Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    if (!version) return ShmTransport::none;
    bool has_fd_passing =
        version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
    // Descriptors travel only over Unix sockets, so a 1.2 server reached over TCP still gets a
    // SysV id, and the probe in attach_by_sysv_id decides.
    return has_fd_passing && on_local_socket(connection) ? ShmTransport::file_descriptor : ShmTransport::sysv_id;
}

SegmentAttempt attach_segment(xcb_connection_t* connection, const xcb_screen_t* screen, ShmTransport transport,
                              size_t size) {
    if (transport == ShmTransport::file_descriptor) return attach_by_fd(connection, size);
    if (transport == ShmTransport::sysv_id) return attach_by_sysv_id(connection, screen, size);
    return {};
}

bool fill_random(uint8_t* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        // getrandom may give fewer bytes than asked: with 1024 wanted and 600 given, the next call
        // asks for 424 at offset 600.
        ssize_t got = getrandom(bytes + done, size - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool same_colours(const uint8_t* a, const uint8_t* b, size_t count) {
    for (size_t i = 0; i < count; ++i, a += 4, b += 4)
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) return false;
    return true;
}

}  // namespace x11
