// The Wayland desktop: a private headless sway of the screen's size, its
// output turned with swaymsg, our Wayland recorder for events, foot for text,
// our Wayland painter; the recorder's log turned into the normalized lines.
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "tests/desktops/desktop.h"
#include "tests/support/child_process.h"
#include "tests/support/sway_server.h"
#include "tests/wayland/foot_session.h"
#include "tests/wayland/painter_session.h"

namespace desktops {

namespace {

constexpr const char* recorder_app_id = "morvik-wayland-recorder";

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
std::vector<std::string> normalized(const std::string& line) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    // The modifiers that a key changed come with the next event (as on X11).
    if (kind == "enter" || kind == "modifiers") return {};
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
        // Without discrete steps the line still says that the wheel turned.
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

class WaylandRecorder : public EventClient {
public:
    explicit WaylandRecorder(const SwayServer& server) : child_({MORVIK_WAYLAND_RECORDER}, server.client_environment()) {
        std::optional<std::string> ready = child_.read_line();
        if (ready != "ready") throw std::runtime_error("the Wayland recorder did not start: " + child_.err());
        if (!server.wait_for_focus(recorder_app_id, child_.pid()))
            throw std::runtime_error("the Wayland recorder did not get the focus");
    }
    // Ends it as it is meant to end, by the end of its standard input, so that
    // a sanitized build checks that exit for leaks every time.
    ~WaylandRecorder() override { child_.finish(std::chrono::seconds(5)); }

    std::vector<std::string> events_so_far() override {
        child_.write_line("sync");
        std::vector<std::string> lines;
        for (;;) {
            std::optional<std::string> line = child_.read_line();
            if (!line) throw std::runtime_error("the Wayland recorder stopped answering: " + child_.err());
            if (*line == "sync") return lines;
            for (std::string& normal : normalized(*line)) lines.push_back(std::move(normal));
        }
    }

private:
    ChildProcess child_;
};

class FootText : public TextClient {
public:
    // Each in a folder of its own (named after how many came before).
    FootText(const SwayServer& server, int number) : foot_(server, "desktop-text-" + std::to_string(number)) {}
    std::string text_so_far(const std::string& expected) override { return foot_.typed(expected.size()); }

private:
    wayland_test::FootSession foot_;
};

class WaylandPainter : public PainterClient {
public:
    explicit WaylandPainter(const SwayServer& server) : painter_(server, "tiled") {}
    void paint(const std::string& command) override { painter_.paint(command); }

private:
    wayland_test::PainterSession painter_;
};

class WaylandDesktop : public Desktop {
public:
    // The seat has no keyboard of its own (no input devices): the layout
    // comes to a new process of the tool from the XKB environment, as on a
    // session that sets it there, and sway's input configuration says the same.
    std::vector<std::string> tool_environment() const override {
        std::vector<std::string> environment = server_->client_environment(layout_);
        environment.push_back("MORVIK_INPUT_BACKEND=wayland");
        return environment;
    }
    void use_layout(const std::string& layout) override {
        layout_ = layout;
        if (compositor_layout_ == layout) return;
        // Quoted: a comma of a list of layouts would separate sway's commands.
        server_->message({"input type:keyboard xkb_layout \"" + layout + "\""});
        compositor_layout_ = layout;
    }
    // Sway puts a keymap of the layout on every keyboard, the tool's too.
    void switch_layout(const std::string& layout) override { use_layout(layout); }
    // One output, turned as asked; an X display's other screens have no counterpart.
    void use_screen(int screen, const std::string& transform) override {
        if (screen != 0) throw std::runtime_error("a Wayland desktop has no screen " + std::to_string(screen));
        if (transform == transform_) return;
        server_->message({"output", "HEADLESS-1", "transform", transform});
        transform_ = transform;
    }

    std::unique_ptr<EventClient> event_client() override {
        server_->wait_until_no_window();
        return std::make_unique<WaylandRecorder>(*server_);
    }
    std::unique_ptr<TextClient> text_client() override {
        server_->wait_until_no_window();
        return std::make_unique<FootText>(*server_, ++text_clients_);
    }
    std::unique_ptr<PainterClient> painter() override {
        server_->wait_until_no_window();
        return std::make_unique<WaylandPainter>(*server_);
    }

private:
    std::unique_ptr<SwayServer> server_ = [] {
        try {
            return std::make_unique<SwayServer>(SwayOptions{.keyboard_layout = "us", .keyboard_variant = "",
                                                            .width = screen_width, .height = screen_height});
        } catch (const SwayUnavailable& error) {
            throw DesktopUnavailable(error.what());
        }
    }();
    std::string layout_ = "us";
    std::string compositor_layout_ = "us";
    std::string transform_ = "normal";
    int text_clients_ = 0;
};

}  // namespace

std::unique_ptr<Desktop> start_wayland_desktop() { return std::make_unique<WaylandDesktop>(); }

}  // namespace desktops
