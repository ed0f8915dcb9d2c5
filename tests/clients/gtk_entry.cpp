/*
 * Runs the script as a child process and takes its output line by line.
 */
#include "tests/clients/gtk_entry.h"

#include <stdexcept>

GtkEntry::GtkEntry(const std::string& display)
    : client_({"/usr/bin/python3", MORVIK_GTK_ENTRY_SCRIPT}, environment_with_display(display)) {
    std::optional<std::string> ready = client_.read_line(std::chrono::seconds(60));
    // When no line comes in time, the empty optional differs from the word too.
    if (ready != "ready") throw std::runtime_error("the GTK entry did not get the focus: " + client_.err());
}

std::optional<std::string> GtkEntry::line_typed(std::chrono::milliseconds wait) { return client_.read_line(wait); }
