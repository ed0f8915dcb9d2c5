// The loadable capture module: its one exported symbol, and the platform
// functions that the capture side calls and the program answers, through the
// services it hands over (it holds the desktop connection).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_module.h"
#include "capture/platform_capture.h"
#include "input/platform_events.h"

namespace {

const morvik_platform_services* program = nullptr;  // set once, before any other call

using DisplaysHandler = std::function<void(std::vector<platform::Display>, platform::CaptureResult)>;

void answer_displays(void* context, const uint32_t* ids, size_t count, const morvik_capture_error* error) {
    std::unique_ptr<DisplaysHandler> handler(static_cast<DisplaysHandler*>(context));
    // Runs on a thread of the program: nothing may get out.
    try {
        if (error != nullptr) {
            platform::CaptureError copied{error->domain, error->code, std::nullopt};
            if (error->description != nullptr) copied.description = error->description;
            (*handler)({}, std::move(copied));
            return;
        }
        std::vector<platform::Display> displays;
        for (size_t i = 0; i < count; ++i) displays.push_back({ids[i]});
        (*handler)(std::move(displays), std::nullopt);
    } catch (...) {
        // The waiting shot times out and says so.
    }
}

}  // namespace

namespace platform {

bool screen_capture_allowed() { return program->screen_capture_allowed() != 0; }

std::optional<std::string> screen_unreachable() {
    char reason[300] = {};
    if (program->screen_unreachable(reason, sizeof reason) == 0) return std::nullopt;
    return std::string(reason);
}

void get_shareable_displays(std::function<void(std::vector<Display>, CaptureResult)> handler) {
    auto context = std::make_unique<DisplaysHandler>(std::move(handler));
    program->get_shareable_displays(answer_displays, context.release());
}

uint32_t main_display_id() { return program->main_display_id(); }

void sleep_milliseconds(int milliseconds) { program->sleep_milliseconds(milliseconds); }

}  // namespace platform

extern "C" __attribute__((visibility("default"))) const morvik_capture_entries* morvik_capture_module(
    uint32_t version, const morvik_platform_services* services) noexcept {
    if (version != capture_module_version) return nullptr;
    program = services;
    return capture_entries();
}
