// A GTK text view covering a GNOME desktop's screen (tests/clients/gtk_text_view.py),
// as the text client of desktop.h: it prints all its text after each change.
#pragma once

#include <string>

#include "tests/desktops/desktop.h"
#include "tests/support/child_process.h"
#include "tests/support/gnome_server.h"

namespace desktops {

class GtkTextView : public TextClient {
public:
    // Starts it as the server's user; returns once it has the focus.
    explicit GtkTextView(const GnomeServer& server);

    // Return goes in as a line feed: as a terminal in raw mode would pass it on, a CR.
    std::string text_so_far(const std::string& expected) override;

private:
    ChildProcess child_;
    std::string text_;
};

}  // namespace desktops
