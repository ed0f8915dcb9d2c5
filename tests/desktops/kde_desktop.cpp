// The KDE desktop: a private headless kwin session (tests/support/kwin_server.h)
// of the screen's size, our Wayland recorder for events and our painter, both
// fullscreen (kwin tiles nothing), a GTK text view for text (foot does not
// run under this kwin). The tool runs as the desktop's user: kwin lets only
// the user's own programs use fake input.
#include <optional>

#include "tests/desktops/desktop.h"
#include "tests/desktops/gtk_text_view_client.h"
#include "tests/desktops/recorder_client.h"
#include "tests/support/child_process.h"
#include "tests/support/kwin_server.h"
#include "tests/wayland/painter_session.h"

namespace desktops {

namespace {

// kwin's fake axis carries no discrete steps: a notch is the 15 units that
// the tool turns it by, as Wayland counts a notch of a mouse.
constexpr double units_per_notch = 15;

class KdeDesktop : public Desktop {
public:
    std::vector<std::string> tool_environment() const override {
        std::vector<std::string> environment = server_->user_environment();
        environment.push_back("MORVIK_INPUT_BACKEND=kde");
        return environment;
    }
    std::vector<std::string> tool_command(const std::vector<std::string>& command) const override {
        return server_->user_command(command);
    }
    // kwin reads the user's layout settings again when told, and gives every
    // client a keymap of the new layout: a running tool finds it at its next key.
    void use_layout(const std::string& layout) override {
        if (server_->options().keyboard_layout != layout) server_->set_layout(layout);
    }
    void switch_layout(const std::string& layout) override { use_layout(layout); }
    void use_screen(int screen, const std::string& transform) override {
        if (screen != 0 || transform != "normal")
            throw std::runtime_error("the KDE desktop has its one screen, not turned");
    }

    std::unique_ptr<EventClient> event_client() override {
        return std::make_unique<RecorderClient>(server_->user_command({MORVIK_WAYLAND_RECORDER, "fullscreen"}),
                                                server_->user_environment(), nullptr, units_per_notch);
    }
    std::unique_ptr<TextClient> text_client() override {
        return std::make_unique<GtkText>(server_->user_command({"/usr/bin/python3", GtkTextView::script()}),
                                         server_->user_environment());
    }
    std::unique_ptr<PainterClient> painter() override {
        return std::make_unique<Painter>(server_->user_command({MORVIK_WAYLAND_PAINTER, "fullscreen"}),
                                         server_->user_environment());
    }

private:
    class Painter : public PainterClient {
    public:
        Painter(const std::vector<std::string>& command, const std::vector<std::string>& environment)
            : painter_(command, environment) {}
        void paint(const std::string& command) override { painter_.paint(command); }

    private:
        wayland_test::PainterSession painter_;
    };

    std::unique_ptr<KwinServer> server_ = [] {
        try {
            return std::make_unique<KwinServer>(
                KwinOptions{.keyboard_layout = "us", .width = screen_width, .height = screen_height});
        } catch (const KwinUnavailable& error) {
            throw DesktopUnavailable(error.what());
        }
    }();
};

}  // namespace

std::unique_ptr<Desktop> start_kde_desktop() { return std::make_unique<KdeDesktop>(); }

}  // namespace desktops
