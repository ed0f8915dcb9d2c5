/*
 * Answers the capture module's questions about the desktop from a live compositor. Each function
 * that needs the compositor opens a connection of its own through connect, so calls share no state
 * and may come from different threads. An output's registry name serves as its display id, both in
 * the list and for the main display, so that the two can be compared. The other entries of the
 * table give fixed answers, apart from the sleep and the refusal of input.
 */
#include "tests/wayland/compositor_desktop.h"

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_main_output.h"

namespace wayland_test {

namespace {

wayland::ConnectionRef connect(std::string& why) {
    return wayland::connect_compositor(
        nullptr, {wayland::Protocol::output, wayland::Protocol::xdg_output, wayland::Protocol::screencopy}, why);
}

int screen_capture_allowed() {
    std::string why;
    return connect(why) ? 1 : 0;
}

int screen_unreachable(morvik_message reason) {
    std::string why;
    if (connect(why)) return 0;
    platform::write_message(reason, why.c_str());
    return 1;
}

// The list is made on a detached thread, so answer may run after this call has returned and
// context must live until then. The ids and the error's text are locals of that thread: answer has
// to copy what it wants to keep.
void get_shareable_displays(morvik_displays_answer answer, void* context) {
    std::thread([answer, context] {
        std::string why;
        wayland::ConnectionRef connection = connect(why);
        if (!connection) {
            morvik_capture_error error{"morvik.test.wayland", 1, why.c_str()};
            return answer(context, nullptr, 0, &error);
        }
        std::vector<uint32_t> ids;
        for (const std::unique_ptr<wayland::OutputGlobal>& global : connection->outputs) ids.push_back(global->global);
        answer(context, ids.data(), ids.size(), nullptr);
    }).detach();
}

uint32_t main_display_id() {
    std::string why;
    wayland::ConnectionRef connection = connect(why);
    if (!connection) return 0;
    wayland::OutputPlaces places;
    std::optional<wayland::MainOutput> main = wayland::main_output(*connection, places, why);
    uint32_t id = 0;
    // Outputs are matched by their proxy pointers, so main_output must have worked on this same
    // connection. Zero is left when no output matches.
    for (const std::unique_ptr<wayland::OutputGlobal>& global : connection->outputs)
        if (main && global->output.get() == main->output) id = global->global;
    return id;
}

void main_display_size(double* width, double* height) {
    *width = 0;
    *height = 0;
    std::string why;
    wayland::ConnectionRef connection = connect(why);
    if (!connection) return;
    wayland::OutputPlaces places;
    if (std::optional<wayland::MainOutput> main = wayland::main_output(*connection, places, why)) {
        *width = main->area.width;
        *height = main->area.height;
    }
}

int refuse_event(const morvik_event*, morvik_message failure) {
    platform::write_message(failure, "pas d'entrée dans ce bureau de test");
    return 1;
}

void nothing() {}

// The entries go by position, so their order must follow the fields of morvik_desktop_backend.
constexpr morvik_desktop_backend table{
    "wayland",
    [](double*, double*) { return 0; },
    main_display_size,
    [] { return 0; },
    nothing,
    screen_capture_allowed,
    nothing,
    [] { return 0; },
    [](const char*) { return 0; },
    refuse_event,
    nothing,
    nothing,
    nothing,
    [](morvik_keyboard_layout*) { return 0; },
    [](int milliseconds) { usleep(static_cast<useconds_t>(milliseconds) * 1000); },
    [] { return 1; },
    screen_unreachable,
    get_shareable_displays,
    main_display_id,
};

}  // namespace

const morvik_desktop_backend& compositor_desktop() { return table; }

}  // namespace wayland_test
