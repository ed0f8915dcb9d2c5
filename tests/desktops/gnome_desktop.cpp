// The GNOME desktop: a private headless mutter of the screen's size (with
// the us layout, the one mutter alone has), our Wayland recorder and painter
// fullscreen, a GTK text view for text.
#include <optional>

#include "tests/desktops/desktop.h"
#include "tests/desktops/gtk_text_view_client.h"
#include "tests/desktops/recorder_client.h"
#include "tests/support/child_process.h"
#include "tests/support/gnome_server.h"
#include "tests/wayland/painter_session.h"

namespace desktops {

namespace {

class GnomePainter : public PainterClient {
public:
    explicit GnomePainter(const GnomeServer& server)
        : painter_({MORVIK_WAYLAND_PAINTER, "fullscreen"}, server.client_environment()) {}
    void paint(const std::string& command) override { painter_.paint(command); }

private:
    wayland_test::PainterSession painter_;
};

class GnomeDesktop : public Desktop {
public:
    // The tool finds GNOME by itself: the compositor lacks the wlroots
    // protocols and the session bus has the remote desktop.
    std::vector<std::string> tool_environment() const override { return server_->client_environment(); }
    // Mutter alone has the us layout: the rows of others do not apply here.
    void use_layout(const std::string& layout) override {
        if (layout != "us") throw std::runtime_error("mutter alone has no layout " + layout);
    }
    void switch_layout(const std::string&) override {
        throw std::runtime_error("mutter alone switches no layout while it runs");
    }
    void use_screen(int screen, const std::string& transform) override {
        if (screen != 0 || transform != "normal")
            throw std::runtime_error("the GNOME desktop of the tests has one screen, not turned");
    }

    std::unique_ptr<EventClient> event_client() override {
        return std::make_unique<RecorderClient>(std::vector<std::string>{MORVIK_WAYLAND_RECORDER, "fullscreen"},
                                                server_->client_environment(), nullptr);
    }
    std::unique_ptr<TextClient> text_client() override {
        return std::make_unique<GtkText>(
            server_->user_command({"/usr/bin/python3", GtkTextView::script(), "fullscreen"}), server_->user_environment());
    }
    std::unique_ptr<PainterClient> painter() override { return std::make_unique<GnomePainter>(*server_); }

private:
    std::unique_ptr<GnomeServer> server_ = [] {
        try {
            return std::make_unique<GnomeServer>(GnomeOptions{.compositor = GnomeCompositor::mutter,
                                                              .keyboard_layout = "us",
                                                              .width = screen_width,
                                                              .height = screen_height});
        } catch (const GnomeUnavailable& error) {
            throw DesktopUnavailable(error.what());
        }
    }();
};

}  // namespace

std::unique_ptr<Desktop> start_gnome_desktop() { return std::make_unique<GnomeDesktop>(); }

}  // namespace desktops
