// A directory made for one user of it and removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

class TemporaryDirectory {
public:
    // Under parent (the system's temporary directory unless given), named
    // prefix-XXXXXX, mode 0700; throws when it cannot be made.
    explicit TemporaryDirectory(const std::string& prefix,
                                const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
