// This process's working directory changed for a while, put back at the end:
// for a test of what children started from some place do.
#pragma once

#include <filesystem>

class WorkingDirectory {
public:
    // Moves there; throws when it cannot.
    explicit WorkingDirectory(const std::filesystem::path& place);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path earlier_;
};
