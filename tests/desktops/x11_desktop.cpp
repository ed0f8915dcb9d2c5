// The X11 desktop: a private Xvfb of the screen's size (and, when a case asks
// for them, a display of two screens and a Xephyr that xrandr turns), the X
// recorder for events and text, the X capture painter; the recorder's log
// turned into the normalized lines.
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <utility>

#include "tests/desktops/desktop.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"
#include "tests/x11/capture_serve.h"
#include "tests/x11/keyboard_harness.h"
#include "tests/x11/recorder_session.h"
#include "tests/x11/x_probe.h"

namespace desktops {

namespace {

using x11_test::Recorded;

// The core X modifiers, in the order of the normalized lines.
std::string modifier_names(long state) {
    constexpr std::pair<long, const char*> names[] = {{0x1, "shift"}, {0x4, "ctrl"}, {0x8, "alt"}, {0x40, "super"}};
    std::string out;
    for (const auto& [bit, name] : names)
        if ((state & bit) != 0) out += (out.empty() ? "" : "+") + std::string(name);
    return out.empty() ? "-" : out;
}

// Buttons as the README numbers them on X11; 4 to 7 are the wheel.
std::string button_name(long button) {
    switch (button) {
        case 1: return "left";
        case 2: return "middle";
        case 3: return "right";
        case 8: return "back";
        case 9: return "forward";
        default: return "button-" + std::to_string(button);
    }
}

std::optional<std::string> wheel_direction(long button) {
    switch (button) {
        case 4: return "up";
        case 5: return "down";
        case 6: return "left";
        case 7: return "right";
        default: return std::nullopt;
    }
}

std::string keysym_name(long keysym) {
    char name[64];
    if (xkb_keysym_get_name(static_cast<xkb_keysym_t>(keysym), name, sizeof name) < 0) return "NoSymbol";
    return name;
}

// The recorder's line as a normalized one; none for the release of a wheel
// button, which is half of one notch, nor for a motion to where the pointer
// was (last_motion: the last one seen).
std::optional<std::string> normalized(const Recorded& event, std::string& last_motion) {
    if (event.kind == "motion") {
        const std::string& root = event.fields.at("root");
        std::string motion = "motion " + root.substr(0, root.find(',')) + " " + root.substr(root.find(',') + 1);
        if (motion == last_motion) return std::nullopt;
        last_motion = motion;
        return motion;
    }
    std::string mods = modifier_names(event.number("state"));
    if (event.kind == "press" || event.kind == "release") {
        long button = event.number("button");
        if (std::optional<std::string> direction = wheel_direction(button)) {
            if (event.kind == "release") return std::nullopt;
            return "wheel " + *direction + " " + mods;
        }
        return event.kind + " " + button_name(button) + " " + mods;
    }
    return event.kind + " " + std::to_string(event.number("keycode")) + " " + keysym_name(event.number("keysym")) +
           " " + mods;
}

class X11Recorder : public EventClient, public TextClient {
public:
    // Its window covers that screen, width x height.
    X11Recorder(const std::string& display, x11_test::XProbe& probe, std::pair<int, int> size)
        : probe_(probe), recorder_(display, 0, 0, size.first, size.second) {}

    std::vector<std::string> events_so_far() override {
        std::vector<std::string> lines;
        for (const Recorded& event : recorder_.events_so_far(probe_))
            if (std::optional<std::string> line = normalized(event, last_motion_)) lines.push_back(*line);
        return lines;
    }

    // The marker comes after every key: nothing is left to wait for.
    std::string text_so_far(const std::string&) override {
        typed_ += x11_test::typed_text(recorder_.events_so_far(probe_));
        return typed_;
    }

private:
    x11_test::XProbe& probe_;
    x11_test::RecorderSession recorder_;
    std::string last_motion_;
    std::string typed_;
};

class X11Painter : public PainterClient {
public:
    explicit X11Painter(const std::string& display) : painter_(display) {}
    void paint(const std::string& command) override { painter_.paint(command); }

private:
    x11_test::CapturePainter painter_;
};

// xrandr's arguments for a turn as sway names it: sway turns clockwise, as
// xrandr's right does, and mirrors left to right before the turn.
std::vector<std::string> xrandr_turn(const std::string& transform) {
    bool flipped = transform.rfind("flipped", 0) == 0;
    std::string turn = flipped ? (transform == "flipped" ? "normal" : transform.substr(8)) : transform;
    std::string orientation = turn == "90" ? "right" : turn == "180" ? "inverted" : turn == "270" ? "left" : "normal";
    std::vector<std::string> arguments{"xrandr", "-o", orientation};
    if (flipped) arguments.push_back("-x");
    return arguments;
}

// One X server of the desktop: its display (with the screen in use) and a
// probe of that screen.
struct XDisplay {
    std::string display;
    std::unique_ptr<x11_test::XProbe> probe;
    std::string layout = "us";     // as last set there
    std::string transform = "normal";

    explicit XDisplay(std::string name) : display(std::move(name)), probe(std::make_unique<x11_test::XProbe>(display)) {}
};

class X11Desktop : public Desktop {
public:
    std::vector<std::string> tool_environment() const override {
        std::vector<std::string> environment = environment_with_display(current_->display);
        environment.push_back("MORVIK_INPUT_BACKEND=x11");
        return environment;
    }

    void use_layout(const std::string& layout) override { layout_ = layout; }

    // Xvfb for the first screen as it is; a display of two screens for the
    // second; Xephyr, whose screen RandR can turn (Xvfb's cannot), for a
    // turned one. Each is started at its first use.
    void use_screen(int screen, const std::string& transform) override {
        if (screen == 1) {
            if (!two_screens_) {
                two_screens_server_.emplace(-1, std::vector<std::string>{
                                                    "-screen", "0", "1024x768x24", "-screen", "1",
                                                    std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24"});
                two_screens_.emplace(two_screens_server_->display() + ".1");
            }
            current_ = &*two_screens_;
        } else if (screen != 0) {
            throw std::runtime_error("no X screen " + std::to_string(screen) + " here");
        } else if (transform != "normal") {
            if (!turnable_) {
                turnable_server_.emplace(screen_width, screen_height);
                turnable_.emplace(turnable_server_->display());
            }
            current_ = &*turnable_;
        } else {
            current_ = &base_;
        }
        set(current_->layout, layout_, {"setxkbmap", "-layout", layout_});
        set(current_->transform, transform, xrandr_turn(transform));
    }
    // setxkbmap changes the keymap of the server's keyboards, which running clients see.
    void switch_layout(const std::string& layout) override {
        use_layout(layout);
        set(current_->layout, layout_, {"setxkbmap", "-layout", layout_});
    }

    std::unique_ptr<EventClient> event_client() override {
        return std::make_unique<X11Recorder>(current_->display, *current_->probe, current_->probe->screen_size());
    }
    std::unique_ptr<TextClient> text_client() override {
        return std::make_unique<X11Recorder>(current_->display, *current_->probe, current_->probe->screen_size());
    }
    std::unique_ptr<PainterClient> painter() override { return std::make_unique<X11Painter>(current_->display); }

private:
    // Runs command on the display in use unless what it sets is so already.
    void set(std::string& now, const std::string& wanted, const std::vector<std::string>& command) {
        if (now == wanted) return;
        Outcome set = run(command, environment_with_display(current_->display));
        if (set.exit_status != 0) throw std::runtime_error(command.front() + " " + wanted + ": " + set.err);
        now = wanted;
    }

    XvfbServer server_{-1, {"-screen", "0", std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24"}};
    XDisplay base_{server_.display()};
    std::optional<XvfbServer> two_screens_server_;
    std::optional<XDisplay> two_screens_;
    std::optional<XephyrServer> turnable_server_;
    std::optional<XDisplay> turnable_;
    XDisplay* current_ = &base_;
    std::string layout_ = "us";
};

}  // namespace

std::unique_ptr<Desktop> start_x11_desktop() { return std::make_unique<X11Desktop>(); }

}  // namespace desktops
