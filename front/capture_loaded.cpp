// The installed program loads its capture side from the capture module, found
// from the program's own place: beside it (the build tree), else in the
// private library folder that the install put beside its folder.
#include <dlfcn.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "capture/platform_capture.h"
#include "front/screen_capture.h"
#include "input/platform_events.h"
#include "platform/program_modules.h"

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

}  // namespace

const morvik_capture_entries* reach_capture_side(std::string& missing) {
    platform::ProgramModule module =
        platform::open_program_module(MORVIK_CAPTURE_MODULE_FILE, MORVIK_MODULES_FROM_PROGRAM, MORVIK_CAPTURE_MODULE_ENTRY);
    if (!module.unusable.empty()) {
        missing = "module de capture inutilisable : " + module.unusable;
        return nullptr;
    }
    if (module.handle == nullptr) {
        missing = "module de capture introuvable : " + module.place;
        return nullptr;
    }
    auto entry = reinterpret_cast<morvik_capture_module_function>(module.entry);
    const morvik_capture_entries* entries = entry != nullptr ? entry(capture_module_version, &platform_services) : nullptr;
    if (entries == nullptr) {
        dlclose(module.handle);
        missing = "module de capture d'une autre version : " + module.place;
    }
    return entries;
}
