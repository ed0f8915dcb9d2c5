/*
 * Starts the painter and the serve process as children and talks to them in lines of text: one
 * line written, one line read back. The serve process writes its standard error to a temporary
 * file, which is counted on demand while the process runs. Shots travel as a reply line that is
 * decoded into a picture, while the root image is read over a separate X connection, so the two
 * can be compared.
 */
#include "tests/x11/capture_serve.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "tests/x11/x_screen.h"

namespace x11_test {

namespace {

// mkstemp fills in the X's of the pattern in place and creates the file, so it can be opened for
// counting even before the shell has opened it.
std::string make_trace_path() {
    char pattern[] = "/tmp/morvik-capture-trace-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return pattern;
}

std::vector<std::string> traced_environment(const std::string& display) {
    std::vector<std::string> environment = environment_with_display(display);
    environment.push_back("MORVIK_CAPTURE_DEBUG=1");
    return environment;
}

// sh -c 'trace=$1; shift; exec "$@" serve 2>"$trace"' sh TRACE [LAUNCHER...] MORVIK_INPUT
std::vector<std::string> serve_command(const std::string& trace_path, const std::vector<std::string>& launcher) {
    // The word "sh" becomes $0 and the trace path $1; after the shift, "$@" is the launcher
    // followed by the program. Because of exec no shell stays in between, so the child's pid is
    // the one whose memory and namespace the tests look at.
    std::vector<std::string> command{"/bin/sh", "-c", "trace=$1; shift; exec \"$@\" serve 2>\"$trace\"", "sh",
                                     trace_path};
    command.insert(command.end(), launcher.begin(), launcher.end());
    command.push_back(MORVIK_INPUT);
    return command;
}

}  // namespace

// The child's command needs the path, so trace_path_ must stay declared before child_.
TracedServe::TracedServe(const std::string& display, const std::vector<std::string>& launcher)
    : trace_path_(make_trace_path()), child_(serve_command(trace_path_, launcher), traced_environment(display)) {}

TracedServe::~TracedServe() { unlink(trace_path_.c_str()); }

std::string TracedServe::request(const std::string& line, std::chrono::milliseconds wait) {
    child_.write_line(line);
    std::optional<std::string> reply = child_.read_line(wait);
    // The placeholder matches no "ID ok" reply, so a timeout shows up as a failed comparison in
    // the caller.
    return reply ? *reply : "(no reply)";
}

int TracedServe::trace_count() const {
    std::ifstream file(trace_path_);
    int n = 0;
    for (std::string line; std::getline(file, line);) n += line.rfind("[capture] ", 0) == 0;
    return n;
}

CapturePainter::CapturePainter(const std::string& display)
    : child_({MORVIK_CAPTURE_PAINTER}, environment_with_display(display)) {
    // The painter says "ok" once unasked, after its first picture. Left unread, it would be taken
    // for the answer to the first command.
    EXPECT_EQ(child_.read_line(), "ok");
}

CapturePainter::~CapturePainter() { child_.finish(std::chrono::seconds(5)); }

void CapturePainter::paint(const std::string& command) {
    child_.write_line(command);
    // The painter also answers "ok" to a command it does not know, so this confirms the drawing is
    // finished, not that the command was understood.
    EXPECT_EQ(child_.read_line(), "ok") << command;
}

std::optional<Picture> shot(TracedServe& serve, const std::string& id, int width, int height) {
    std::string reply = serve.request(id + " shot " + std::to_string(width) + " " + std::to_string(height));
    std::optional<std::vector<uint8_t>> jpeg = shot_bytes(reply, id);
    if (!jpeg) {
        // Cut short, since the reply may be very long.
        ADD_FAILURE() << reply.substr(0, 120);
        return std::nullopt;
    }
    return decode_jpeg(*jpeg);
}

Picture root_image(const std::string& display) {
    int number = 0;
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(xcb_connect(display.c_str(), &number),
                                                                              xcb_disconnect);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(connection.get())) throw std::runtime_error("cannot connect to " + display);
    const xcb_screen_t* screen = named_screen(connection.get(), number);
    // The root's size now, which a rotation may have changed since the connection's setup.
    std::unique_ptr<xcb_get_geometry_reply_t, void (*)(void*)> geometry(
        xcb_get_geometry_reply(connection.get(), xcb_get_geometry(connection.get(), screen->root), nullptr), std::free);
    if (!geometry) throw std::runtime_error("no root geometry on " + display);
    std::unique_ptr<xcb_get_image_reply_t, void (*)(void*)> image(
        xcb_get_image_reply(connection.get(),
                            xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          geometry->width, geometry->height, ~0u),
                            nullptr),
        std::free);
    if (!image) throw std::runtime_error("GetImage of the root failed on " + display);
    // 24-bit roots hold 4 bytes a pixel, blue first.
    Picture picture;
    picture.width = geometry->width;
    picture.height = geometry->height;
    const uint8_t* pixels = xcb_get_image_data(image.get());
    // At 1280 x 1024 this asks for 5242880 bytes; a root of 2 bytes a pixel gives half that and is
    // refused before the loop reads past its end.
    if (xcb_get_image_data_length(image.get()) < picture.width * picture.height * 4)
        throw std::runtime_error("a root image of another format on " + display);
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    for (size_t i = 0; i < static_cast<size_t>(picture.width) * picture.height; ++i) {
        // Pixel 1 takes bytes 6, 5 and 4 of the source into 3, 4 and 5; byte 7 is padding.
        picture.rgb[i * 3] = pixels[i * 4 + 2];
        picture.rgb[i * 3 + 1] = pixels[i * 4 + 1];
        picture.rgb[i * 3 + 2] = pixels[i * 4];
    }
    return picture;
}

std::string settle_until_stopped(TracedServe& serve, const std::string& id) {
    std::string settled;
    // Up to 100 tries with 50 ms between them, about five seconds besides the requests themselves.
    // If the stream never stops, the last reply goes back for the caller's comparison to show.
    for (int i = 0; i < 100 && settled != id + " ok -1"; ++i) {
        settled = serve.request(id + " settle 0 0 0");
        if (settled != id + " ok -1") std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return settled;
}

}  // namespace x11_test
