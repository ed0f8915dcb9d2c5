// A file's whole content, for the tests and benchmarks that read back what a
// client or a server wrote.
#pragma once

#include <filesystem>
#include <string>

// Its bytes as they are; empty when it cannot be read (not made yet, say).
std::string file_text(const std::filesystem::path& path);
