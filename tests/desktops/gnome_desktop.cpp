// The GNOME desktop: a private headless mutter of the screen's size (with
// the us layout, the one mutter alone has), our Wayland recorder and painter
// fullscreen, a GTK text view for text.
#include <optional>

#include "tests/desktops/desktop.h"
#include "tests/desktops/recorder_client.h"
#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/gnome_server.h"
#include "tests/wayland/painter_session.h"

namespace desktops {

namespace {

// A GTK text view covering the screen: it prints all its text after each change.
class GtkTextView : public TextClient {
public:
    explicit GtkTextView(const GnomeServer& server)
        : child_(server.user_command({"/usr/bin/python3", MORVIK_GTK_TEXT_VIEW_SCRIPT}), environment(server)) {
        if (child_.read_line(std::chrono::seconds(30)) != "ready")
            throw std::runtime_error("the GTK text view did not show: " + child_.err());
    }

    // Return goes in as a line feed: as a terminal in raw mode would pass it on, a CR.
    std::string text_so_far(const std::string& expected) override {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (text_.size() < expected.size()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            std::optional<std::string> line = child_.read_line(left);
            if (!line) break;
            std::vector<uint8_t> bytes = decode_base64(*line);
            text_.assign(bytes.begin(), bytes.end());
            for (char& c : text_)
                if (c == '\n') c = '\r';
        }
        return text_;
    }

private:
    static std::vector<std::string> environment(const GnomeServer& server) {
        std::vector<std::string> out = server.user_environment();
        out.insert(out.end(), {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"});
        return out;
    }

    ChildProcess child_;
    std::string text_;
};

class GnomePainter : public PainterClient {
public:
    explicit GnomePainter(const GnomeServer& server) : painter_(server.client_environment(), "fullscreen") {}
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
        return std::make_unique<RecorderClient>(server_->client_environment(), true);
    }
    std::unique_ptr<TextClient> text_client() override { return std::make_unique<GtkTextView>(*server_); }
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
