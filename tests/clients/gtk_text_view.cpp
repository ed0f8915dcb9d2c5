/*
 * Drives a child process over its standard input and output: the constructor waits for the line
 * "ready", then each poll writes "text" and reads back one base64 line, which becomes the whole
 * text.
 */
#include "tests/clients/gtk_text_view.h"

#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/shot_picture.h"

namespace {

std::vector<std::string> on_wayland(std::vector<std::string> environment) {
    // No accessibility bus to look for: the view starts sooner without.
    environment.insert(environment.end(), {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"});
    return environment;
}

}  // namespace

GtkTextView::GtkTextView(const std::vector<std::string>& python, std::vector<std::string> environment)
    : view_(python, on_wayland(std::move(environment))) {
    if (view_.read_line(std::chrono::seconds(60)) != "ready")
        throw std::runtime_error("the GTK text view did not get the focus: " + view_.err());
}

// It ends with its standard input.
GtkTextView::~GtkTextView() { view_.finish(std::chrono::seconds(5)); }

// Asks at least once, even with a wait of zero. When the wait runs out it returns what has
// arrived, shorter than size, and does not throw. The reference is to text_, which the next call
// overwrites.
const std::string& GtkTextView::text_of_at_least(size_t size, std::chrono::milliseconds wait) {
    auto give_up = std::chrono::steady_clock::now() + wait;
    for (;;) {
        view_.write_line("text");
        std::optional<std::string> line = view_.read_line(std::chrono::seconds(10));
        if (!line) throw std::runtime_error("the GTK text view stopped answering: " + view_.err());
        std::vector<uint8_t> bytes = decode_base64(*line);
        text_.assign(bytes.begin(), bytes.end());
        if (text_.size() >= size || std::chrono::steady_clock::now() >= give_up) return text_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
