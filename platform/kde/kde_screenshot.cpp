/*
 * Asks kwin for a raw picture and collects it over two channels: the D-Bus reply brings dimensions
 * and format, a pipe brings the pixels. take_screenshot sends the call with the pipe's write end,
 * then serves both in one loop; on_reply stores the answer while the bus is processed, and
 * read_results checks it and fills the layout once both have finished. screenshot_allowed runs the
 * same path for a single pixel.
 */
#include "platform/kde/kde_screenshot.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/messages.h"
#include <wayland-client-protocol.h>

namespace kde {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* service = "org.kde.KWin";
constexpr const char* path = "/org/kde/KWin/ScreenShot2";
constexpr const char* interface = "org.kde.KWin.ScreenShot2";
constexpr std::chrono::milliseconds answer_wait{5000};

// QImage's formats that kwin sends, 32 bits a pixel, blue first in memory.
constexpr uint32_t qimage_rgb32 = 4;
constexpr uint32_t qimage_argb32 = 5;
constexpr uint32_t qimage_argb32_premultiplied = 6;

platform::CaptureError failed(const std::string& reason) {
    return {.message = messages::format(messages::kde_screenshot_failed, reason)};
}

// came tells a finished call from a pending one; reply is set on success, error on failure.
struct Answer {
    bool came = false;
    platform::SdBusMessageRef reply;
    std::string error;
};

// Runs inside sd_bus_process. The message is lent for the handler's duration, so a reference of
// our own keeps it for read_results.
int on_reply(sd_bus_message* reply, void* data, sd_bus_error*) {
    auto& answer = *static_cast<Answer*>(data);
    answer.came = true;
    if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
        answer.error = error->message != nullptr ? error->message : (error->name != nullptr ? error->name : "?");
        return 0;
    }
    answer.reply.reset(sd_bus_message_ref(reply));
    return 0;
}

// The results dictionary's numbers (width, height, stride, format) and its type.
platform::CaptureResult read_results(sd_bus_message* reply, ScreenImage& image) {
    uint32_t width = 0, height = 0, stride = 0, format = 0;
    std::string type;
    if (sd_bus_message_enter_container(reply, 'a', "{sv}") < 0) return failed("a{sv}");
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(reply, "s", &key) < 0) return failed("a{sv}");
        std::string name = key;
        // The value must be consumed before the entry is left: a known number is read into its
        // variable, an unknown key is skipped. A number that does not come stays 0.
        uint32_t* number = name == "width" ? &width : name == "height" ? &height : name == "stride" ? &stride
                           : name == "format" ? &format : nullptr;
        if (number != nullptr) {
            if (sd_bus_message_read(reply, "v", "u", number) < 0) return failed(name);
        } else if (name == "type") {
            const char* value = nullptr;
            if (sd_bus_message_read(reply, "v", "s", &value) < 0) return failed(name);
            type = value;
        } else if (sd_bus_message_skip(reply, "v") < 0) {
            return failed(name);
        }
        sd_bus_message_exit_container(reply);
    }
    sd_bus_message_exit_container(reply);
    // Four bytes a pixel: a width of 1920 needs a stride of at least 7680. A missing type, width,
    // height or stride fails here too.
    if (type != "raw" || width == 0 || height == 0 || stride < width * 4)
        return failed(messages::kde_screenshot_unreadable.french);
    if (format != qimage_rgb32 && format != qimage_argb32 && format != qimage_argb32_premultiplied)
        return failed(messages::kde_screenshot_unreadable.french);
    // RGB32 has no alpha, so its fourth byte is declared unused; both ARGB kinds share one wl_shm
    // format.
    image.layout = {format == qimage_rgb32 ? static_cast<uint32_t>(WL_SHM_FORMAT_XRGB8888)
                                           : static_cast<uint32_t>(WL_SHM_FORMAT_ARGB8888),
                    static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(stride)};
    return std::nullopt;
}

}  // namespace

platform::SdBusRef open_session_bus(std::string& why) {
    sd_bus* bus = nullptr;
    int status = sd_bus_open_user(&bus);
    if (status < 0) {
        why = messages::format(messages::kde_bus_unreachable, std::strerror(-status));
        return nullptr;
    }
    return platform::SdBusRef(bus);
}

platform::CaptureResult take_screenshot(sd_bus* bus, const std::string& output, bool cursor, ScreenImage& image) {
    int fds[2];
    // Non-blocking, so the loop below can empty the pipe and go back to the bus.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return failed(std::strerror(errno));
    // Closes both ends on whichever return is taken; -1 marks an end already closed.
    struct Closing {
        int fd;
        ~Closing() {
            if (fd >= 0) close(fd);
        }
    } read_end{fds[0]}, write_end{fds[1]};

    sd_bus_message* made = nullptr;
    int status = sd_bus_message_new_method_call(bus, &made, service, path, interface,
                                                output.empty() ? "CaptureArea" : "CaptureScreen");
    platform::SdBusMessageRef call(made);
    if (status >= 0 && !output.empty()) status = sd_bus_message_append(call.get(), "s", output.c_str());
    if (status >= 0 && output.empty()) status = sd_bus_message_append(call.get(), "iiuu", 0, 0, 1u, 1u);
    if (status >= 0)
        status = sd_bus_message_append(call.get(), "a{sv}", 2, "include-cursor", "b", cursor ? 1 : 0,
                                       "native-resolution", "b", 1);
    if (status >= 0) status = sd_bus_message_append(call.get(), "h", write_end.fd);
    Answer answer;
    sd_bus_slot* slot = nullptr;
    if (status >= 0)
        status = sd_bus_call_async(bus, &slot, call.get(), on_reply, &answer,
                                   std::chrono::duration_cast<std::chrono::microseconds>(answer_wait).count());
    // Declared after answer, hence destroyed before it: an early return drops the pending call
    // before the Answer that on_reply would write to goes away.
    platform::SdBusSlotRef pending(slot);
    if (status < 0) return failed(std::strerror(-status));
    // The message holds a copy of the descriptor until it is sent: once it
    // and ours are gone, the pipe ends when kwin closes its own.
    call.reset();
    if ((status = sd_bus_flush(bus)) < 0) return failed(std::strerror(-status));
    close(write_end.fd);
    write_end.fd = -1;

    image.pixels.clear();
    bool ended = false;
    Clock::time_point deadline = Clock::now() + answer_wait;
    uint8_t buffer[65536];
    for (;;) {
        while ((status = sd_bus_process(bus, nullptr)) > 0) {
        }
        if (status < 0) return failed(std::strerror(-status));
        // Read until the pipe is empty or ended: a pipe usually holds far less than a picture, so
        // kwin can go on writing only as we drain it.
        while (!ended) {
            ssize_t got = read(read_end.fd, buffer, sizeof buffer);
            if (got == 0) ended = true;
            if (got > 0) image.pixels.insert(image.pixels.end(), buffer, buffer + got);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EAGAIN) break;
            if (got < 0) return failed(std::strerror(errno));
        }
        // The reply and the pipe's end may come in either order, and success needs both; an error
        // reply is enough alone.
        if (answer.came && (!answer.error.empty() || ended)) break;
        // Rounded up: 0.4 ms left becomes 1, where rounding down would give 0 and a timeout before
        // the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return failed(messages::kde_screenshot_timed_out.french);
        pollfd watched[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                             {read_end.fd, POLLIN, 0}};
        // An ended pipe is left out, because poll would report its hang-up at once each time and
        // the wait for the reply would spin.
        int ready = poll(watched, ended ? 1 : 2, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return failed(std::strerror(errno));
    }
    if (!answer.error.empty()) return failed(answer.error);
    if (platform::CaptureResult error = read_results(answer.reply.get(), image)) return error;
    if (image.pixels.size() < image.layout.bytes()) return failed(messages::kde_screenshot_unreadable.french);
    return std::nullopt;
}

bool screenshot_allowed(std::string& why) {
    platform::SdBusRef bus = open_session_bus(why);
    if (!bus) return false;
    ScreenImage image;
    platform::CaptureResult error = take_screenshot(bus.get(), "", false, image);
    if (error && error->message) why = *error->message;
    return !error;
}

}  // namespace kde
