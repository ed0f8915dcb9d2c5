// The X11 desktop: a private Xvfb of the screen's size, the X recorder for
// events and text, the X capture painter; the recorder's log turned into the
// normalized lines.
#include <xkbcommon/xkbcommon.h>

#include <optional>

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
    X11Recorder(const std::string& display, x11_test::XProbe& probe)
        : probe_(probe), recorder_(display, 0, 0, screen_width, screen_height) {}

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

class X11Desktop : public Desktop {
public:
    std::vector<std::string> tool_environment() const override {
        std::vector<std::string> environment = environment_with_display(server_.display());
        environment.push_back("MORVIK_INPUT_BACKEND=x11");
        return environment;
    }

    void use_layout(const std::string& layout) override {
        if (layout == layout_) return;
        Outcome set = run({"setxkbmap", "-layout", layout}, environment_with_display(server_.display()));
        if (set.exit_status != 0) throw std::runtime_error("setxkbmap -layout " + layout + ": " + set.err);
        layout_ = layout;
    }
    void switch_layout(const std::string& layout) override { use_layout(layout); }

    std::unique_ptr<EventClient> event_client() override {
        return std::make_unique<X11Recorder>(server_.display(), probe_);
    }
    std::unique_ptr<TextClient> text_client() override {
        return std::make_unique<X11Recorder>(server_.display(), probe_);
    }
    std::unique_ptr<PainterClient> painter() override { return std::make_unique<X11Painter>(server_.display()); }

private:
    XvfbServer server_{-1, {"-screen", "0", std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24"}};
    x11_test::XProbe probe_{server_.display()};
    std::string layout_ = "us";
};

}  // namespace

std::unique_ptr<Desktop> start_x11_desktop() { return std::make_unique<X11Desktop>(); }

}  // namespace desktops
