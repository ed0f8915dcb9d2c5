// The GTK text view (tests/clients/gtk_text_view.h) as the text client of a
// Wayland desktop that runs no terminal of ours (kwin's, GNOME's).
#pragma once

#include <string>
#include <vector>

#include "tests/clients/gtk_text_view.h"
#include "tests/desktops/desktop.h"

namespace desktops {

class GtkText : public TextClient {
public:
    // python runs python3 with GtkTextView::script() and its arguments (as the
    // desktop's user where it must); returns once the view has the focus.
    GtkText(const std::vector<std::string>& python, std::vector<std::string> environment)
        : view_(python, std::move(environment)) {}

    // Return as the CR that as_typed makes of it.
    std::string text_so_far(const std::string& expected) override {
        std::string text = view_.text_of_at_least(expected.size(), std::chrono::seconds(10));
        for (char& c : text)
            if (c == '\n') c = '\r';
        return text;
    }

private:
    GtkTextView view_;
};

}  // namespace desktops
