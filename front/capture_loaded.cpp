// The installed program loads its capture side from the capture module, found
// from the program's own place: beside it (the build tree), else in the
// private library folder that the install put beside its folder.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture/platform_capture.h"
#include "front/screen_capture.h"
#include "input/platform_events.h"

namespace {

void copy_text(char* buffer, size_t size, const char* text) {
    if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%s", text);
}

// The module's calls into the program: its platform functions, with
// nothing thrown back into the module.
int query_screen_capture_allowed() noexcept {
    try {
        return platform::screen_capture_allowed() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int query_screen_unreachable(char* reason, size_t reason_size) noexcept {
    try {
        std::optional<std::string> why = platform::screen_unreachable();
        if (!why) return 0;
        copy_text(reason, reason_size, why->c_str());
    } catch (...) {
        copy_text(reason, reason_size, "mémoire insuffisante");
    }
    return 1;
}

void answer_displays(morvik_displays_answer answer, void* context, const std::vector<platform::Display>& displays,
                     const platform::CaptureResult& result) {
    if (result) {
        morvik_capture_error error{result->domain.c_str(), result->code,
                                   result->description ? result->description->c_str() : nullptr};
        return answer(context, nullptr, 0, &error);
    }
    std::vector<uint32_t> ids;
    for (const platform::Display& display : displays) ids.push_back(display.id);
    answer(context, ids.data(), ids.size(), nullptr);
}

void query_shareable_displays(morvik_displays_answer answer, void* context) noexcept {
    try {
        platform::get_shareable_displays(
            [answer, context](std::vector<platform::Display> displays, platform::CaptureResult result) {
                answer_displays(answer, context, displays, result);
            });
    } catch (...) {
        morvik_capture_error error{platform::stream_error_domain, 1, "mémoire insuffisante"};
        answer(context, nullptr, 0, &error);
    }
}

uint32_t query_main_display_id() noexcept {
    try {
        return platform::main_display_id();
    } catch (...) {
        return 0;
    }
}

void sleep_as_the_platform(int milliseconds) noexcept { platform::sleep_milliseconds(milliseconds); }

constexpr morvik_platform_services platform_services{query_screen_capture_allowed, query_screen_unreachable,
                                                     query_shareable_displays, query_main_display_id,
                                                     sleep_as_the_platform};

// Where the module may be, in the order tried; a missing module is reported
// under the last, the installed place.
std::vector<std::filesystem::path> module_places() {
    std::error_code failed;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return {};
    std::filesystem::path folder = program.parent_path();
    return {folder / MORVIK_CAPTURE_MODULE_FILE,
            (folder / MORVIK_CAPTURE_MODULE_FROM_PROGRAM / MORVIK_CAPTURE_MODULE_FILE).lexically_normal()};
}

}  // namespace

const morvik_capture_entries* reach_capture_side(std::string& missing) {
    std::vector<std::filesystem::path> places = module_places();
    for (const std::filesystem::path& place : places) {
        if (access(place.c_str(), F_OK) != 0) continue;
        // Kept open for the life of the process.
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = dlerror();
            missing = std::string("module de capture inutilisable : ") + (why != nullptr ? why : place.c_str());
            return nullptr;
        }
        auto entry = reinterpret_cast<morvik_capture_module_function>(dlsym(module, MORVIK_CAPTURE_MODULE_ENTRY));
        const morvik_capture_entries* entries =
            entry != nullptr ? entry(capture_module_version, &platform_services) : nullptr;
        if (entries == nullptr) {
            dlclose(module);
            missing = "module de capture d'une autre version : " + place.string();
            return nullptr;
        }
        return entries;
    }
    missing = "module de capture introuvable : " +
              (places.empty() ? std::string(MORVIK_CAPTURE_MODULE_FILE " (place du programme inconnue)")
                              : places.back().string());
    return nullptr;
}
