#include "tests/desktops/recorder_client.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace desktops {

namespace {

// Evdev's button codes, as the README names the buttons.
std::string button_name(const std::string& code) {
    if (code == "272") return "left";
    if (code == "273") return "right";
    if (code == "274") return "middle";
    if (code == "275") return "back";
    if (code == "276") return "forward";
    return "button-" + code;
}

std::string rounded(const std::string& decimal) { return std::to_string(std::lround(std::stod(decimal))); }

// One line of the recorder (see wayland_recorder.cpp) as normalized lines:
// a turn of the wheel by several steps is one line there, a line a notch
// here. The pointer enters the recorder's window again for each process that
// posts (its virtual pointer is a new device of the seat), where it already
// was: that is no input.
std::vector<std::string> lines_of(const std::string& line, double units_per_notch) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    // The modifiers that a key changed come with the next event (as on X11).
    if (kind == "enter" || kind == "modifiers" || kind == "focused" || kind == "keymap") return {};
    if (kind == "motion") {
        std::string x, y;
        words >> x >> y;
        return {"motion " + rounded(x) + " " + rounded(y)};
    }
    if (kind == "button") {
        std::string code, state, mods;
        words >> code >> state >> mods;
        return {(state == "1" ? "press " : "release ") + button_name(code) + " " + mods};
    }
    if (kind == "axis") {
        std::string axis, value, mods;
        int steps = 0;
        words >> axis >> value >> steps >> mods;
        bool backwards = std::stod(value) < 0;
        std::string direction = axis == "0" ? (backwards ? "up" : "down") : (backwards ? "left" : "right");
        // Without discrete steps the line still says that the wheel turned,
        // unless the desktop's turns are known to come in notches of a size.
        if (steps == 0 && units_per_notch > 0) steps = static_cast<int>(std::lround(std::stod(value) / units_per_notch));
        int notches = steps != 0 ? std::abs(steps) : 1;
        std::string notch = steps != 0 ? "wheel " + direction + " " + mods : "wheel-without-steps " + direction;
        return std::vector<std::string>(static_cast<size_t>(notches), notch);
    }
    if (kind == "key") {
        std::string keycode, sym, state, mods;
        words >> keycode >> sym >> state >> mods;
        return {(state == "1" ? "key-press " : "key-release ") + keycode + " " + sym + " " + mods};
    }
    return {line};
}

}  // namespace

RecorderClient::RecorderClient(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                               const std::function<bool(pid_t)>& has_focus, double units_per_notch)
    : child_(command, environment), units_per_notch_(units_per_notch) {
    // The focus may come while the window opens, before "ready".
    bool ready = false;
    bool focused = false;
    for (std::optional<std::string> line; !ready && (line = child_.read_line());) {
        ready = *line == "ready";
        focused = focused || *line == "focused";
        if (*line == "keymap") ++keymaps_;
    }
    if (!ready) throw std::runtime_error("the Wayland recorder did not start: " + child_.err());
    if (has_focus) {
        focused = has_focus(child_.pid());
    } else {
        for (std::optional<std::string> line; !focused && (line = child_.read_line());) {
            focused = *line == "focused";
            if (*line == "keymap") ++keymaps_;
        }
    }
    if (!focused) throw std::runtime_error("the Wayland recorder did not get the focus");
}

RecorderClient::~RecorderClient() { child_.finish(std::chrono::seconds(5)); }

// GNOME's compositor tells of a move to where the pointer already is (a
// process of the tool cannot know that a person did not move it, so it moves
// it before a click); the others do not. The pointer did not move: no line
// (nor for a move to where it entered the window).
std::vector<std::string> RecorderClient::events_so_far() {
    child_.write_line("sync");
    std::vector<std::string> lines;
    for (;;) {
        std::optional<std::string> line = child_.read_line();
        if (!line) throw std::runtime_error("the Wayland recorder stopped answering: " + child_.err());
        if (*line == "sync") return lines;
        if (*line == "keymap") ++keymaps_;
        if (line->rfind("enter ", 0) == 0) {
            std::istringstream words(line->substr(6));
            std::string x, y;
            words >> x >> y;
            last_motion_ = "motion " + rounded(x) + " " + rounded(y);
        }
        for (std::string& normal : normalized(*line)) {
            bool motion = normal.rfind("motion ", 0) == 0;
            if (motion && normal == last_motion_) continue;
            if (motion) last_motion_ = normal;
            lines.push_back(std::move(normal));
        }
    }
}

std::vector<std::string> RecorderClient::normalized(const std::string& line) const {
    return lines_of(line, units_per_notch_);
}

}  // namespace desktops
