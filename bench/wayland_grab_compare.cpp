// Screen grabs on Wayland, in one run on a private headless sway showing a
// desktop-like picture: our screencopy round trip on a kept connection (the
// grab alone, then with the JPEG and base64 that a shot adds) against grim
// writing PNG and PPM files of the same output, one process each (Debian's
// grim is built without JPEG); and
// the CPU that a running capture pump costs on a still screen, ours and the
// compositor's, with the window composed and shown fullscreen; and how soon a
// change of the screen comes out of a running pump.
//
//   wayland_grab_compare [GRABS] [GRIM_RUNS]    (default 200 and 30)
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop_picture.h"
#include "bench/grim_runs.h"
#include "bench/timing.h"
#include "image/base64_encode.h"
#include "image/jpeg_encode.h"
#include "platform/wayland/wayland_capture.h"
#include "platform/wayland/wayland_capture_connection.h"
#include "platform/wayland/wayland_frame_conversion.h"
#include "platform/wayland/wayland_screencopy.h"
#include "tests/support/child_process.h"
#include "tests/support/process_cpu.h"
#include "tests/support/sway_server.h"
#include "tests/support/temporary_directory.h"
#include "tests/wayland/painter_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// One screencopy of the output into a kept buffer, waited for; the buffer's picture.
wayland::Picture grab(wayland::CaptureConnection& connection, std::unique_ptr<wayland::ShmBuffer>& buffer) {
    wayland::ScreencopyRequest request(connection.screencopy(), connection.screencopy_version(), connection.output(),
                                       true);
    while (request.state() == wayland::ScreencopyRequest::State::announcing)
        if (wl_display_dispatch(connection.display()) < 0) throw std::runtime_error("compositor gone");
    const wayland::BufferLayout* offer = request.usable_offer();
    if (offer == nullptr) throw std::runtime_error("no readable format offered");
    if (!buffer || !(buffer->layout() == *offer)) buffer = wayland::ShmBuffer::create(connection.shm(), *offer);
    request.copy(*buffer, false);
    while (request.state() == wayland::ScreencopyRequest::State::copying)
        if (wl_display_dispatch(connection.display()) < 0) throw std::runtime_error("compositor gone");
    if (request.state() != wayland::ScreencopyRequest::State::ready) throw std::runtime_error("copy failed");
    return {buffer->pixels(), buffer->layout(), request.y_inverted()};
}

struct GrabFigures {
    double grab_ms, shot_ms;
    size_t jpeg_bytes;
};

GrabFigures our_grabs(int count, int width, int height) {
    wayland::CaptureConnection connection;
    if (platform::CaptureResult failure = connection.open(0)) throw std::runtime_error(*failure->message);
    std::unique_ptr<wayland::ShmBuffer> buffer;
    std::vector<double> grabs, shots;
    size_t jpeg_bytes = 0;
    for (int i = -5; i < count; ++i) {  // the first five warm up and are not counted
        Clock::time_point started = Clock::now();
        wayland::Picture picture = grab(connection, buffer);
        double grabbed = ms_since(started);
        platform::FrameRef frame = wayland::frame_from_picture(picture, width, height);
        std::vector<uint8_t> jpeg = image::encode_jpeg(frame->pixels(), frame->width, frame->height, frame->stride, 0.75);
        std::string text = image::base64_encode(jpeg.data(), jpeg.size());
        if (i < 0) continue;
        grabs.push_back(grabbed);
        shots.push_back(ms_since(started));
        jpeg_bytes = jpeg.size();
    }
    return {median(grabs), median(shots), jpeg_bytes};
}

struct IdleFigures {
    double ours_percent, compositor_percent;  // of one core
    uint64_t copies;
};

// A pump on a still screen for three seconds: our CPU, the compositor's, and
// the pictures it copied for us.
IdleFigures idle_pump(const SwayServer& server, int width, int height) {
    platform::StreamConfiguration configuration;
    configuration.width = width;
    configuration.height = height;
    wayland::CapturePump pump(0, configuration, {[](const platform::Sample&) {}, [](const platform::CaptureError&) {}});
    std::thread thread([&] { pump.run([](platform::CaptureResult) {}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double ours_before = cpu_seconds(getpid());
    uint64_t copies_before = pump.pictures_copied();
    double compositor = cpu_percent_over(server.pid(), 3.0);
    IdleFigures figures{(cpu_seconds(getpid()) - ours_before) / 3.0 * 100, compositor,
                        pump.pictures_copied() - copies_before};
    pump.stop();
    thread.join();
    return figures;
}

struct ChangeFigures {
    double from_paint_ms;  // the painter asked to paint, to the frame that shows it
    double from_shown_ms;  // the compositor showed it (its frame callback), to that frame
};

// A running pump, the painter changing the screen every 150 ms to a colour not
// shown before: how long until the frame that shows each change comes out.
ChangeFigures change_latency(wayland_test::PainterSession& painter, int changes) {
    platform::StreamConfiguration configuration;
    configuration.width = painter.width;
    configuration.height = painter.height;
    std::mutex lock;
    std::condition_variable changed;
    uint32_t shown = 0;  // the top left pixel of the newest frame, 0xRRGGBB
    Clock::time_point shown_at;
    wayland::CapturePump pump(0, configuration, {[&](const platform::Sample& sample) {
                                                  const uint8_t* p = sample.frame->pixels();
                                                  std::lock_guard<std::mutex> hold(lock);
                                                  shown = static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
                                                  shown_at = Clock::now();
                                                  changed.notify_all();
                                              },
                                              [](const platform::CaptureError&) {}});
    std::thread thread([&] { pump.run([](platform::CaptureResult) {}); });
    std::vector<double> from_paint, from_shown;
    for (int i = 0; i < changes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        uint32_t colour = 0x204060u + static_cast<uint32_t>(i) * 3;
        char command[32];
        std::snprintf(command, sizeof command, "solid %06x", colour);
        Clock::time_point asked = Clock::now();
        painter.paint(command);
        Clock::time_point painted = Clock::now();
        std::unique_lock<std::mutex> hold(lock);
        if (!changed.wait_for(hold, std::chrono::seconds(5), [&] { return shown == colour; }))
            throw std::runtime_error("no frame showed a change");
        from_paint.push_back(std::chrono::duration<double, std::milli>(shown_at - asked).count());
        from_shown.push_back(std::chrono::duration<double, std::milli>(shown_at - painted).count());
    }
    pump.stop();
    thread.join();
    return {median(from_paint), median(from_shown)};
}

}  // namespace

int main(int argc, char** argv) {
    int grabs = argc > 1 ? std::atoi(argv[1]) : 200;
    int grim_count = argc > 2 ? std::atoi(argv[2]) : 30;
    try {
        SwayServer server;
        setenv("WAYLAND_DISPLAY", server.socket_path().c_str(), 1);
        TemporaryDirectory work("morvik-wayland-grab");
        const std::string dir = work.path().string();
        std::optional<wayland_test::PainterSession> painter;
        painter.emplace(server, "tiled");
        int w = painter->width, h = painter->height;
        write_desktop_picture(dir + "/desktop.bgra", w, h);
        painter->paint("picture " + dir + "/desktop.bgra");

        GrabFigures ours = our_grabs(grabs, w, h);
        double grim_png = grim_runs(server, {"-t", "png"}, dir + "/grim.png", grim_count);
        double grim_ppm = grim_runs(server, {"-t", "ppm"}, dir + "/grim.ppm", grim_count);
        IdleFigures composed = idle_pump(server, w, h);
        ChangeFigures change = change_latency(*painter, 40);
        painter.reset();
        server.wait_until_no_window(wayland_test::painter_app_id);
        wayland_test::PainterSession fullscreen(server, "fullscreen");
        fullscreen.paint("picture " + dir + "/desktop.bgra");
        IdleFigures shown_as_is = idle_pump(server, w, h);

        std::printf("output %d x %d, headless sway (pixman)\n", w, h);
        std::printf("screencopy grab, kept connection:         median %7.2f ms  (%d grabs)\n", ours.grab_ms, grabs);
        std::printf("  + JPEG q75 and base64 (a shot):         median %7.2f ms  (%zu bytes of JPEG)\n", ours.shot_ms,
                    ours.jpeg_bytes);
        std::printf("grim -t png, one process each:            median %7.2f ms  (%d runs)\n", grim_png, grim_count);
        std::printf("grim -t ppm, one process each:            median %7.2f ms\n", grim_ppm);
        std::printf("grim png / our shot: %.1fx    grim ppm / our grab: %.1fx\n", grim_png / ours.shot_ms,
                    grim_ppm / ours.grab_ms);
        std::printf("change to frame, running pump (20/s):     median %7.2f ms from the paint request, %.2f ms from "
                    "its frame callback  (40 changes)\n",
                    change.from_paint_ms, change.from_shown_ms);
        for (auto [what, figures] : {std::pair{"window composed", composed}, std::pair{"fullscreen     ", shown_as_is}})
            std::printf("pump on a still screen, %s:  us %.2f %% of a core, sway %.2f %%, %llu pictures copied in 3 s\n",
                        what, figures.ours_percent, figures.compositor_percent,
                        static_cast<unsigned long long>(figures.copies));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wayland_grab_compare: %s\n", error.what());
        return 1;
    }
    return 0;
}
