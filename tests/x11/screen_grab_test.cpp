// The screen grabber of the x11 backend against a private Xvfb showing our
// painter's four quarters: which way it shares memory with the server, and
// that it comes back to SHM after a failed grab.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <thread>

#include "platform/x11/x11_screen_grab.h"
#include "tests/support/xvfb_server.h"
#include "tests/x11/capture_serve.h"
#include "tests/x11/x_relay.h"

namespace {

constexpr x11::MonitorArea whole_screen{0, 0, 1280, 1024};

// Our own connection to display, as the capture loop makes one.
struct Connection {
    explicit Connection(const std::string& display) : connection(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection.get())) throw std::runtime_error("cannot connect to " + display);
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    }
    x11::ConnectionRef connection;
    xcb_screen_t* screen = nullptr;
};

// Blue, green, red of the pixel at (x, y) of a grab of an area width pixels wide.
void expect_pixel(const uint8_t* pixels, int width, int x, int y, uint8_t blue, uint8_t green, uint8_t red) {
    ASSERT_NE(pixels, nullptr);
    const uint8_t* pixel = pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    EXPECT_EQ(pixel[0], blue) << x << "," << y;
    EXPECT_EQ(pixel[1], green) << x << "," << y;
    EXPECT_EQ(pixel[2], red) << x << "," << y;
}

void expect_quarters(const uint8_t* pixels) {
    expect_pixel(pixels, whole_screen.width, 320, 256, 0, 0, 255);
    expect_pixel(pixels, whole_screen.width, 960, 256, 0, 255, 0);
    expect_pixel(pixels, whole_screen.width, 320, 768, 255, 0, 0);
    expect_pixel(pixels, whole_screen.width, 960, 768, 255, 255, 255);
}

class X11ScreenGrab : public testing::Test {
protected:
    XvfbServer server;
    x11_test::CapturePainter painter{server.display()};
};

size_t open_descriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator{}));
}

TEST_F(X11ScreenGrab, OnALocalSocketTheSegmentGoesAsADescriptor) {
    Connection x(server.display());
    x11::ScreenGrabber grabber = x11::make_grabber(x.connection.get(), x.screen);
    size_t descriptors = open_descriptors();
    expect_quarters(x11::grab_area(grabber, whole_screen));
    ASSERT_TRUE(grabber.segment);
    EXPECT_EQ(grabber.segment->transport, x11::ShmTransport::file_descriptor);
    EXPECT_TRUE(grabber.segment_checked);
    // A segment of another size replaces it; the descriptors went to the server.
    // The top right quarter's middle, and the bottom left's.
    const uint8_t* quarter = x11::grab_area(grabber, {640, 0, 640, 1024});
    expect_pixel(quarter, 640, 320, 256, 0, 255, 0);
    expect_pixel(quarter, 640, 320, 768, 255, 255, 255);
    EXPECT_EQ(grabber.segment->size, size_t{640} * 1024 * 4);
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(X11ScreenGrab, WhereNoDescriptorGetsThroughASysVSegmentIsUsedOnceTheServerShowedIt) {
    x11_test::XRelay relay(server.number());
    Connection x(relay.display());
    x11::ScreenGrabber grabber = x11::make_grabber(x.connection.get(), x.screen);
    expect_quarters(x11::grab_area(grabber, whole_screen));
    ASSERT_TRUE(grabber.segment);
    EXPECT_EQ(grabber.segment->transport, x11::ShmTransport::sysv_id);
    EXPECT_TRUE(grabber.segment_checked);
    // The next grab reads the same segment, with no check.
    const uint8_t* first_memory = grabber.segment->memory;
    painter.paint("solid 102030");
    const uint8_t* again = x11::grab_area(grabber, whole_screen);
    EXPECT_EQ(again, first_memory);
    expect_pixel(again, whole_screen.width, 10, 10, 0x30, 0x20, 0x10);
}

TEST_F(X11ScreenGrab, AFailedGrabLosesSharedMemoryForASecondOnly) {
    Connection x(server.display());
    x11::ScreenGrabber grabber = x11::make_grabber(x.connection.get(), x.screen);
    ASSERT_TRUE(x11::grab_area(grabber, whole_screen));
    // Outside the root: neither SHM nor GetImage can read it.
    EXPECT_EQ(x11::grab_area(grabber, {2000, 2000, 640, 512}), nullptr);
    EXPECT_FALSE(grabber.segment);
    EXPECT_NE(grabber.shm, x11::ShmTransport::none);

    // Right after, GetImage delivers; a second later SHM does again.
    expect_quarters(x11::grab_area(grabber, whole_screen));
    EXPECT_FALSE(grabber.segment);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    expect_quarters(x11::grab_area(grabber, whole_screen));
    ASSERT_TRUE(grabber.segment);
    EXPECT_TRUE(grabber.segment_checked);
}

}  // namespace
