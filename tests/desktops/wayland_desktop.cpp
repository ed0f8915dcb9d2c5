// The Wayland desktop: a private headless sway of the screen's size, its
// output turned with swaymsg, our Wayland recorder for events, foot for text,
// our Wayland painter; the recorder's log turned into the normalized lines.
#include <nlohmann/json.hpp>

#include "tests/desktops/desktop.h"
#include "tests/desktops/recorder_client.h"
#include "tests/support/child_process.h"
#include "tests/support/sway_server.h"
#include "tests/wayland/foot_session.h"
#include "tests/wayland/painter_session.h"

namespace desktops {

namespace {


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
        const SwayServer& server = *server_;
        return std::make_unique<RecorderClient>(std::vector<std::string>{MORVIK_WAYLAND_RECORDER},
                                                server.client_environment(), [&server](pid_t pid) {
                                                    return server.wait_for_focus(recorder_app_id, pid);
                                                });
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
