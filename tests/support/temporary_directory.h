// A directory made for one user of it and removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

class TemporaryDirectory {
public:
    // Under the system's temporary directory, named prefix-XXXXXX; throws when it cannot be made.
    explicit TemporaryDirectory(const std::string& prefix);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
