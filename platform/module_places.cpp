#include "platform/module_places.h"

namespace platform {

std::vector<std::filesystem::path> module_places(const char* file, const char* from_program) {
    std::error_code failed;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return {};
    std::filesystem::path folder = program.parent_path();
    return {folder / file, (folder / from_program / file).lexically_normal()};
}

}  // namespace platform
