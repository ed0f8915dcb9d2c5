/*
 * Switches the whole process's current directory and restores the earlier one, so nested changes
 * must unwind in reverse.
 */
#include "tests/support/working_directory.h"

WorkingDirectory::WorkingDirectory(const std::filesystem::path& place) : earlier_(std::filesystem::current_path()) {
    std::filesystem::current_path(place);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(earlier_, ignored);
}
