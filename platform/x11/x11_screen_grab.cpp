#include "platform/x11/x11_screen_grab.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace x11 {

ShmSegment::~ShmSegment() {
    if (connection != nullptr && id != 0) xcb_shm_detach(connection, id);
    if (memory != nullptr) shmdt(memory);
}

namespace {

std::unique_ptr<ShmSegment> attach_segment(xcb_connection_t* connection, size_t size) {
    auto segment = std::make_unique<ShmSegment>();
    int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmid < 0) return nullptr;
    void* memory = shmat(shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    segment->memory = static_cast<uint8_t*>(memory);
    segment->size = size;
    segment->id = xcb_generate_id(connection);
    xcb_void_cookie_t attached = xcb_shm_attach_checked(connection, segment->id, static_cast<uint32_t>(shmid), 0);
    Reply<xcb_generic_error_t> error(xcb_request_check(connection, attached));
    // Once the server holds it, the segment goes when both sides let go.
    shmctl(shmid, IPC_RMID, nullptr);
    if (error) {
        segment->id = 0;
        return nullptr;
    }
    segment->connection = connection;
    return segment;
}

uint8_t* grab_with_shm(ScreenGrabber& grabber, const MonitorArea& area, size_t size) {
    if (!grabber.segment || grabber.segment->size != size) {
        grabber.segment.reset();
        grabber.segment = attach_segment(grabber.connection, size);
        if (!grabber.segment) return nullptr;
    }
    Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        grabber.connection,
        xcb_shm_get_image(grabber.connection, grabber.root, static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
                          static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, grabber.segment->id, 0),
        nullptr));
    return reply ? grabber.segment->memory : nullptr;
}

uint8_t* grab_with_get_image(ScreenGrabber& grabber, const MonitorArea& area, size_t size) {
    grabber.last_image.reset(xcb_get_image_reply(
        grabber.connection,
        xcb_get_image(grabber.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, grabber.root, static_cast<int16_t>(area.x),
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
    grabber.root = screen->root;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm != nullptr && shm->present) {
        Reply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
        grabber.shm_usable = version != nullptr;
    }
    return grabber;
}

uint8_t* grab_area(ScreenGrabber& grabber, const MonitorArea& area) {
    size_t size = static_cast<size_t>(area.width) * static_cast<size_t>(area.height) * 4;
    if (size == 0) return nullptr;
    if (grabber.shm_usable) {
        if (uint8_t* pixels = grab_with_shm(grabber, area, size)) return pixels;
        // A server that cannot share memory with us (another host, a full
        // segment table) will not start to; GetImage from now on.
        grabber.shm_usable = false;
        grabber.segment.reset();
    }
    return grab_with_get_image(grabber, area, size);
}

}  // namespace x11
