/*
 * Runs the recorder as a child process and turns its text output into events. The constructor
 * takes the first line as the handshake and keeps the window id from it. Each later read sends a
 * marker to that window, then parses lines until "sync", so a call returns just what came since
 * the previous one.
 */
#include "tests/x11/recorder_session.h"

#include <sstream>
#include <stdexcept>

namespace x11_test {

long Recorded::number(const std::string& key) const {
    auto field = fields.find(key);
    if (field == fields.end()) throw std::runtime_error(kind + " has no " + key);
    // Base 0 takes the radix from the prefix: "0x1f" gives 31, but "010" is octal and gives 8.
    return std::stol(field->second, nullptr, 0);
}

Recorded parse_recorded(const std::string& line) {
    Recorded event;
    std::istringstream words(line);
    words >> event.kind;
    std::string word;
    while (words >> word) {
        size_t equals = word.find('=');
        // Splits at the first '=', so "a=b=c" stores "b=c" under "a"; a repeated key keeps its
        // last value.
        if (equals != std::string::npos) event.fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return event;
}

namespace {

std::vector<std::string> recorder_command(int x, int y, int width, int height, std::optional<int> keymap_lag,
                                          bool answers_pings) {
    std::vector<std::string> command{MORVIK_RECORDER, std::to_string(x), std::to_string(y), std::to_string(width),
                                     std::to_string(height)};
    if (keymap_lag) command.push_back("--lag=" + std::to_string(*keymap_lag));
    if (answers_pings) command.push_back("--ping");
    return command;
}

}  // namespace

RecorderSession::RecorderSession(const std::string& display, int x, int y, int width, int height,
                                 std::optional<int> keymap_lag, bool answers_pings)
    : child_(recorder_command(x, y, width, height, keymap_lag, answers_pings), environment_with_display(display)) {
    std::optional<std::string> ready = child_.read_line();
    if (!ready) throw std::runtime_error("the recorder did not start");
    Recorded line = parse_recorded(*ready);
    if (line.kind != "ready") throw std::runtime_error("unexpected recorder line: " + *ready);
    window_ = static_cast<uint32_t>(line.number("window"));
}

std::vector<Recorded> RecorderSession::events_so_far(XProbe& probe) {
    // Must precede the loop, which blocks until the "sync" line ends it.
    probe.send_marker(window_);
    std::vector<Recorded> events;
    for (;;) {
        std::optional<std::string> line = child_.read_line();
        if (!line) throw std::runtime_error("the recorder stopped answering");
        if (*line == "sync") return events;
        events.push_back(parse_recorded(*line));
    }
}

}  // namespace x11_test
