#include "tests/wayland/painter_session.h"

#include <sstream>
#include <stdexcept>
#include <thread>

namespace wayland_test {

PainterSession::PainterSession(const SwayServer& server, const std::string& mode)
    : child_({MORVIK_WAYLAND_PAINTER, mode}, server.client_environment()) {
    read_shown("its opening picture");
}

PainterSession::~PainterSession() { child_.finish(std::chrono::seconds(5)); }

void PainterSession::paint(const std::string& command) {
    child_.write_line(command);
    read_shown(command);
}

void PainterSession::read_shown(const std::string& what) {
    std::optional<std::string> line = child_.read_line(std::chrono::seconds(10));
    if (!line) throw std::runtime_error("the painter did not show " + what + ": " + child_.err());
    std::istringstream words(*line);
    std::string ok;
    words >> ok >> width >> height;
    if (ok != "ok" || width <= 0 || height <= 0) throw std::runtime_error("the painter said " + *line);
}

void wait_until_no_painter(const SwayServer& server) {
    for (int i = 0; i < 250; ++i) {
        if (server.message({"-t", "get_tree"}).find(painter_app_id) == std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("an earlier painter is still on the output");
}

}  // namespace wayland_test
