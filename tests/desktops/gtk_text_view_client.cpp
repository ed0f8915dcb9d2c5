/*
 * Runs a Python text view as the desktop's user and reads its contents back over standard output.
 * Construction waits for the line "ready"; after that each line is the whole text in base64, which
 * replaces what was kept before.
 */
#include "tests/desktops/gtk_text_view_client.h"

#include <optional>
#include <stdexcept>

#include "tests/shot_picture.h"

namespace desktops {

namespace {

std::vector<std::string> environment(const GnomeServer& server) {
    std::vector<std::string> out = server.user_environment();
    out.insert(out.end(), {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"});
    return out;
}

}  // namespace

GtkTextView::GtkTextView(const GnomeServer& server)
    : child_(server.user_command({"/usr/bin/python3", MORVIK_GTK_TEXT_VIEW_SCRIPT}), environment(server)) {
    if (child_.read_line(std::chrono::seconds(30)) != "ready")
        throw std::runtime_error("the GTK text view did not get the focus: " + child_.err());
}

std::string GtkTextView::text_so_far(const std::string& expected) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Text already long enough returns at once. Otherwise one deadline covers all the reads, and
    // whatever came by then is returned, so the caller must compare it.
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


}  // namespace desktops
