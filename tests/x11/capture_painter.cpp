// A small X client for the capture tests: covers the screen with a window of
// known contents and changes it when told to. Commands, one per line on
// standard input; "ok" on standard output once each has been drawn:
//   quads          red, green, blue and white quarters (top left, top right,
//                  bottom left, bottom right)
//   solid RRGGBB   the whole window in one colour
//   animate HZ [W H]
//                  a 400 x 400 square (or W x H) at the middle flips between
//                  black and white HZ times a second, until the next command
//   still          stops the animation
//   picture PATH   the window shows a raw BGRA file of the window's size
//   boxes RRGGBB X Y W H [X Y W H ...]
//                  fills those rectangles in one colour
//   paint-on-click RRGGBB MS
//                  the first button press from now on paints the whole
//                  window in that colour MS milliseconds later, the way a
//                  program answers a click
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/x11/x_screen.h"

namespace {

struct Painter {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    uint16_t width = 0, height = 0;
};

void fill(Painter& p, uint32_t rgb, int16_t x, int16_t y, uint16_t w, uint16_t h) {
    xcb_change_gc(p.connection, p.gc, XCB_GC_FOREGROUND, &rgb);
    xcb_rectangle_t rectangle{x, y, w, h};
    xcb_poly_fill_rectangle(p.connection, p.window, p.gc, 1, &rectangle);
}

uint32_t colour(const std::string& rgb) { return static_cast<uint32_t>(std::strtoul(rgb.c_str(), nullptr, 16)); }

// Waits until the server has drawn everything asked so far.
void sync(Painter& p) {
    free(xcb_get_input_focus_reply(p.connection, xcb_get_input_focus(p.connection), nullptr));
}

void quads(Painter& p) {
    auto half_w = static_cast<uint16_t>(p.width / 2), half_h = static_cast<uint16_t>(p.height / 2);
    fill(p, 0xFF0000, 0, 0, half_w, half_h);
    fill(p, 0x00FF00, static_cast<int16_t>(half_w), 0, static_cast<uint16_t>(p.width - half_w), half_h);
    fill(p, 0x0000FF, 0, static_cast<int16_t>(half_h), half_w, static_cast<uint16_t>(p.height - half_h));
    fill(p, 0xFFFFFF, static_cast<int16_t>(half_w), static_cast<int16_t>(half_h),
         static_cast<uint16_t>(p.width - half_w), static_cast<uint16_t>(p.height - half_h));
}

// Sent in bands, so no single request exceeds what the server accepts.
void picture(Painter& p, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return;
    size_t row = static_cast<size_t>(p.width) * 4;
    std::string band(row * 64, '\0');
    for (uint16_t y = 0; y < p.height; y = static_cast<uint16_t>(y + 64)) {
        auto rows = static_cast<uint16_t>(std::min<int>(64, p.height - y));
        if (std::fread(band.data(), row, rows, file) != rows) break;
        xcb_put_image(p.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, p.window, p.gc, p.width, rows, 0,
                      static_cast<int16_t>(y), 0, p.screen->root_depth, static_cast<uint32_t>(row * rows),
                      reinterpret_cast<const uint8_t*>(band.data()));
    }
    std::fclose(file);
}

Painter open_painter() {
    Painter p;
    int screen_number = 0;
    p.connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(p.connection)) {
        std::fprintf(stderr, "painter: no display\n");
        std::exit(1);
    }
    p.screen = x11_test::named_screen(p.connection, screen_number);
    p.width = p.screen->width_in_pixels;
    p.height = p.screen->height_in_pixels;
    p.window = xcb_generate_id(p.connection);
    uint32_t values[] = {0, 1, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(p.connection, XCB_COPY_FROM_PARENT, p.window, p.screen->root, 0, 0, p.width, p.height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, p.screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    p.gc = xcb_generate_id(p.connection);
    xcb_create_gc(p.connection, p.gc, p.window, 0, nullptr);
    xcb_map_window(p.connection, p.window);
    xcb_flush(p.connection);
    // Drawing before the first exposure would be lost.
    for (;;) {
        xcb_generic_event_t* event = xcb_wait_for_event(p.connection);
        if (event == nullptr) std::exit(1);
        bool exposed = (event->response_type & 0x7F) == XCB_EXPOSE;
        free(event);
        if (exposed) break;
    }
    return p;
}

}  // namespace

int main() {
    // Static, so that the connection is still held when main returns and the
    // leak checker of a sanitized build looks: it lives as long as the process.
    static Painter p = open_painter();
    quads(p);
    sync(p);
    std::cout << "ok" << std::endl;

    using Clock = std::chrono::steady_clock;
    int hz = 0;
    int flip_w = 400, flip_h = 400;
    bool white = false;
    Clock::time_point next_flip = Clock::now();
    std::string pending;
    // A colour to paint on the next click, and when a click asked for it.
    bool click_armed = false;
    uint32_t click_colour = 0;
    int click_delay_ms = 0;
    bool paint_due = false;
    Clock::time_point paint_at{};
    auto until = [](Clock::time_point when) {
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
        return static_cast<int>(wait < 0 ? 0 : wait);
    };
    for (;;) {
        // Events first: a reply waited for while drawing may have queued some.
        while (xcb_generic_event_t* event = xcb_poll_for_event(p.connection)) {
            bool pressed = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
            free(event);
            if (pressed && click_armed) {
                click_armed = false;
                paint_due = true;
                paint_at = Clock::now() + std::chrono::milliseconds(click_delay_ms);
            }
        }
        if (paint_due && Clock::now() >= paint_at) {
            fill(p, click_colour, 0, 0, p.width, p.height);
            xcb_flush(p.connection);
            paint_due = false;
        }
        int timeout = -1;
        if (hz > 0) timeout = until(next_flip);
        if (paint_due) timeout = timeout < 0 ? until(paint_at) : std::min(timeout, until(paint_at));
        pollfd in[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(p.connection), POLLIN, 0}};
        int ready = poll(in, 2, timeout);
        if (ready > 0 && (in[0].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[256];
            ssize_t got = read(0, buffer, sizeof buffer);
            if (got <= 0) return 0;
            pending.append(buffer, static_cast<size_t>(got));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::istringstream line(pending.substr(0, end));
                pending.erase(0, end + 1);
                std::string command;
                line >> command;
                if (command == "quads") {
                    hz = 0;
                    quads(p);
                } else if (command == "solid") {
                    std::string rgb;
                    line >> rgb;
                    hz = 0;
                    fill(p, colour(rgb), 0, 0, p.width, p.height);
                } else if (command == "picture") {
                    std::string path;
                    line >> path;
                    hz = 0;
                    picture(p, path);
                } else if (command == "boxes") {
                    std::string rgb;
                    line >> rgb;
                    int x = 0, y = 0, w = 0, h = 0;
                    while (line >> x >> y >> w >> h)
                        fill(p, colour(rgb), static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
                             static_cast<uint16_t>(h));
                } else if (command == "animate") {
                    line >> hz;
                    if (!(line >> flip_w >> flip_h)) flip_w = flip_h = 400;
                    next_flip = Clock::now();
                } else if (command == "still") {
                    hz = 0;
                } else if (command == "paint-on-click") {
                    std::string rgb;
                    line >> rgb >> click_delay_ms;
                    click_colour = colour(rgb);
                    click_armed = true;
                }
                sync(p);
                std::cout << "ok" << std::endl;
            }
        }
        if (hz > 0 && Clock::now() >= next_flip) {
            white = !white;
            fill(p, white ? 0xFFFFFF : 0x000000, static_cast<int16_t>(p.width / 2 - flip_w / 2),
                 static_cast<int16_t>(p.height / 2 - flip_h / 2), static_cast<uint16_t>(flip_w),
                 static_cast<uint16_t>(flip_h));
            xcb_flush(p.connection);
            next_flip += std::chrono::microseconds(1000000 / hz);
        }
        if (xcb_connection_has_error(p.connection)) return 1;
    }
}
