// A GTK text view (the script gtk_text_view.py under the system's Python) on
// a Wayland desktop, which has the focus and reports its whole text when asked.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

class GtkTextView {
public:
    // command runs python3 with the script (as the desktop's user where it
    // must); returns once the view has the focus; throws when it does not get there.
    GtkTextView(const std::vector<std::string>& python, std::vector<std::string> environment);
    ~GtkTextView();
    GtkTextView(const GtkTextView&) = delete;
    GtkTextView& operator=(const GtkTextView&) = delete;

    // Its whole text (UTF-8, line breaks as LF), once it holds at least size
    // bytes or the wait is over (asked for every 10 ms until then).
    const std::string& text_of_at_least(size_t size, std::chrono::milliseconds wait);

    // The script, for the command.
    static const char* script() { return MORVIK_GTK_TEXT_VIEW_SCRIPT; }

private:
    ChildProcess view_;
    std::string text_;
};
