#include "platform/x11/x11_screen_grab.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace x11 {

ShmSegment::~ShmSegment() {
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

struct SegmentAttempt {
    std::unique_ptr<ShmSegment> segment;  // none when the server did not take it
    // The server took a SysV id but showed other memory under it: SysV
    // segments cannot be shared with this server at all.
    bool foreign = false;
};

// Fills bytes with random values; false when the system gave none.
bool fill_random(uint8_t* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = getrandom(bytes + done, size - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Whether two rows of count BGRX pixels show the same colours (the fourth
// byte, padding in a 24-bit picture, is not compared).
bool same_colours(const uint8_t* a, const uint8_t* b, size_t count) {
    for (size_t i = 0; i < count; ++i, a += 4, b += 4)
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) return false;
    return true;
}

bool on_local_socket(xcb_connection_t* connection) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

SegmentAttempt attach_by_fd(xcb_connection_t* connection, size_t size) {
    int fd = memfd_create("morvik-capture", MFD_CLOEXEC);
    if (fd < 0) return {};
    void* memory = ftruncate(fd, static_cast<off_t>(size)) == 0
                       ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return {};
    }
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
    xcb_free_gc(connection, gc);
    xcb_free_pixmap(connection, pixmap);
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection, read_back, nullptr));
    // Its answer is in by now, so the check waits for nothing.
    Reply<xcb_generic_error_t> put_error(xcb_request_check(connection, put));
    return !put_error && image && static_cast<size_t>(xcb_get_image_data_length(image.get())) >= width * size_t{4} &&
           same_colours(xcb_get_image_data(image.get()), segment.memory, width);
}

SegmentAttempt attach_by_sysv_id(xcb_connection_t* connection, const xcb_screen_t* screen, size_t size) {
    int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmid < 0) return {};
    void* memory = shmat(shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return {};
    }
    auto segment = std::make_unique<ShmSegment>();
    segment->memory = static_cast<uint8_t*>(memory);
    segment->size = size;
    segment->transport = ShmTransport::sysv_id;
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
    if (!server_reads_our_memory(connection, screen, *segment, probe_width)) return {nullptr, true};
    return {std::move(segment), false};
}

// How this connection can share memory with its server.
ShmTransport shm_transport(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm == nullptr || !shm->present) return ShmTransport::none;
    Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    if (!version) return ShmTransport::none;
    bool has_fd_passing =
        version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
    return has_fd_passing && on_local_socket(connection) ? ShmTransport::file_descriptor : ShmTransport::sysv_id;
}

// A segment of size bytes, attached on the server through transport (not none).
SegmentAttempt attach_segment(xcb_connection_t* connection, const xcb_screen_t* screen, ShmTransport transport,
                              size_t size) {
    if (transport == ShmTransport::file_descriptor) return attach_by_fd(connection, size);
    if (transport == ShmTransport::sysv_id) return attach_by_sysv_id(connection, screen, size);
    return {};
}

using Clock = std::chrono::steady_clock;

// After a failed SHM grab: long enough not to pay for a new segment on every
// frame while SHM keeps failing, short enough to be back to SHM soon after.
constexpr auto shm_retry_delay = std::chrono::seconds(1);
// A check can fail because the screen changed between its two requests; a
// segment that fails it this often does not show the screen.
constexpr int mismatch_limit = 3;

void shm_failed(ScreenGrabber& grabber) {
    grabber.segment.reset();
    grabber.shm_retry_at = Clock::now() + shm_retry_delay;
}

void shm_unusable(ScreenGrabber& grabber) {
    grabber.segment.reset();
    grabber.shm = ShmTransport::none;
}

// A segment for size bytes is attached: the one there, or a new one.
bool have_segment(ScreenGrabber& grabber, size_t size) {
    if (grabber.segment && grabber.segment->size == size) return true;
    grabber.segment.reset();
    SegmentAttempt attempt = attach_segment(grabber.connection, grabber.screen, grabber.shm, size);
    if (!attempt.segment && !attempt.foreign && grabber.shm == ShmTransport::file_descriptor) {
        // The descriptor did not get through (a relay between us and the
        // server keeps only bytes): a SysV segment, checked, can still work.
        grabber.shm = ShmTransport::sysv_id;
        attempt = attach_segment(grabber.connection, grabber.screen, grabber.shm, size);
    }
    if (attempt.foreign) {
        shm_unusable(grabber);
        return false;
    }
    if (!attempt.segment) {
        shm_failed(grabber);
        return false;
    }
    grabber.segment = std::move(attempt.segment);
    grabber.segment_checked = false;
    grabber.mismatches = 0;
    return true;
}

// Until a segment has passed its check, each SHM grab goes out with a
// GetImage of the area's middle row, whose place in the segment holds random
// bytes first: the server must overwrite them with what it shows.
uint8_t* grab_with_shm(ScreenGrabber& grabber, const MonitorArea& area, size_t size) {
    if (!have_segment(grabber, size)) return nullptr;
    xcb_connection_t* connection = grabber.connection;
    auto x = static_cast<int16_t>(area.x), y = static_cast<int16_t>(area.y);
    auto width = static_cast<uint16_t>(area.width), height = static_cast<uint16_t>(area.height);
    int32_t check_row = area.height / 2;
    uint8_t* row_in_segment = grabber.segment->memory + static_cast<size_t>(check_row) * width * 4;
    bool checking = !grabber.segment_checked;
    bool row_marked = checking && fill_random(row_in_segment, width * size_t{4});

    xcb_shm_get_image_cookie_t grab = xcb_shm_get_image(connection, grabber.screen->root, x, y, width, height, ~0u,
                                                        XCB_IMAGE_FORMAT_Z_PIXMAP, grabber.segment->id, 0);
    xcb_get_image_cookie_t check{};
    if (checking)
        check = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, grabber.screen->root, x,
                              static_cast<int16_t>(area.y + check_row), width, 1, ~0u);
    Reply<xcb_shm_get_image_reply_t> grabbed(xcb_shm_get_image_reply(connection, grab, nullptr));
    Reply<xcb_get_image_reply_t> shown(checking ? xcb_get_image_reply(connection, check, nullptr) : nullptr);
    if (!grabbed) {
        shm_failed(grabber);
        return nullptr;
    }
    if (checking) {
        bool same = row_marked && shown && static_cast<size_t>(xcb_get_image_data_length(shown.get())) >= width * size_t{4} &&
                    same_colours(xcb_get_image_data(shown.get()), row_in_segment, width);
        if (!same) {
            if (++grabber.mismatches >= mismatch_limit) shm_unusable(grabber);
            return nullptr;
        }
        grabber.segment_checked = true;
    }
    return grabber.segment->memory;
}

uint8_t* grab_with_get_image(ScreenGrabber& grabber, const MonitorArea& area, size_t size) {
    grabber.last_image.reset(xcb_get_image_reply(
        grabber.connection,
        xcb_get_image(grabber.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, grabber.screen->root, static_cast<int16_t>(area.x),
                      static_cast<int16_t>(area.y), static_cast<uint16_t>(area.width),
                      static_cast<uint16_t>(area.height), ~0u),
        nullptr));
    if (!grabber.last_image || static_cast<size_t>(xcb_get_image_data_length(grabber.last_image.get())) < size)
        return nullptr;
    return xcb_get_image_data(grabber.last_image.get());
}

}  // namespace

bool root_is_bgrx(xcb_connection_t* connection, const xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    if (screen->root_depth != 24 && screen->root_depth != 32) return false;
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it))
        if (it.data->depth == screen->root_depth) return it.data->bits_per_pixel == 32;
    return false;
}

ScreenGrabber make_grabber(xcb_connection_t* connection, const xcb_screen_t* screen) {
    ScreenGrabber grabber;
    grabber.connection = connection;
    grabber.screen = screen;
    grabber.shm = shm_transport(connection);
    return grabber;
}

namespace {

uint8_t* grab_whole_area(ScreenGrabber& grabber, const MonitorArea& area) {
    size_t size = static_cast<size_t>(area.width) * static_cast<size_t>(area.height) * 4;
    if (size == 0) return nullptr;
    if (grabber.shm != ShmTransport::none && Clock::now() >= grabber.shm_retry_at)
        if (uint8_t* pixels = grab_with_shm(grabber, area, size)) return pixels;
    return grab_with_get_image(grabber, area, size);
}

}  // namespace

uint8_t* grab_area(ScreenGrabber& grabber, const MonitorArea& area) {
    grabber.picture = grab_whole_area(grabber, area);
    grabber.picture_area = area;
    return grabber.picture;
}

uint8_t* regrab_boxes(ScreenGrabber& grabber, const MonitorArea& area, std::span<const image::PixelBox> boxes) {
    if (grabber.picture == nullptr || grabber.picture_area != area) return nullptr;
    xcb_connection_t* connection = grabber.connection;
    std::vector<xcb_get_image_cookie_t> asked;
    asked.reserve(boxes.size());
    for (const image::PixelBox& box : boxes)
        asked.push_back(xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, grabber.screen->root,
                                      static_cast<int16_t>(area.x + box.x), static_cast<int16_t>(area.y + box.y),
                                      static_cast<uint16_t>(box.width), static_cast<uint16_t>(box.height), ~0u));
    size_t stride = static_cast<size_t>(area.width) * 4;
    bool complete = true;
    // Every answer is read, also after a failed one, so none is left behind.
    for (size_t i = 0; i < boxes.size(); ++i) {
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection, asked[i], nullptr));
        const image::PixelBox& box = boxes[i];
        size_t row = static_cast<size_t>(box.width) * 4;
        if (!complete || !image ||
            static_cast<size_t>(xcb_get_image_data_length(image.get())) < row * static_cast<size_t>(box.height)) {
            complete = false;
            continue;
        }
        const uint8_t* from = xcb_get_image_data(image.get());
        uint8_t* to = grabber.picture + static_cast<size_t>(box.y) * stride + static_cast<size_t>(box.x) * 4;
        for (int32_t y = 0; y < box.height; ++y, from += row, to += stride) std::memcpy(to, from, row);
    }
    if (!complete) grabber.picture = nullptr;
    return grabber.picture;
}

}  // namespace x11
