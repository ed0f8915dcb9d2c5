/*
 * Keeps in step with the painter: each command is followed by a wait for its one reply line, which
 * also brings the window's current size. The constructor waits the same way for the opening
 * picture, so width and height are set once it returns.
 */
#include "tests/wayland/painter_session.h"

#include <sstream>
#include <stdexcept>

namespace wayland_test {

PainterSession::PainterSession(const SwayServer& server, const std::string& mode)
    : PainterSession({MORVIK_WAYLAND_PAINTER, mode}, server.client_environment()) {}

PainterSession::PainterSession(const std::vector<std::string>& command, const std::vector<std::string>& environment)
    : child_(command, environment) {
    // If this throws, ~PainterSession does not run; only child_'s own destructor does.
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

}  // namespace wayland_test
