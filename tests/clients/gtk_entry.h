// A GTK entry (the script gtk_entry.py under the system's Python, where the
// GTK bindings are installed) that reports its text at each Return.
#pragma once

#include <string>

#include "tests/clients/text_field.h"
#include "tests/support/child_process.h"

class GtkEntry : public TextField {
public:
    // Starts it on display and returns once the entry has the keyboard focus;
    // throws when it does not get there.
    explicit GtkEntry(const std::string& display);

    std::optional<std::string> line_typed(std::chrono::milliseconds wait) override;

private:
    ChildProcess client_;
};
