// The loadable capture module: its one exported symbol, and the backend that
// the program chose, whose table the program hands over (it holds the desktop
// connection), for the platform functions that the capture side calls.
#include "capture/capture_module.h"
#include "platform/backend/backend.h"

namespace {

const morvik_desktop_backend* chosen = nullptr;  // set once, before any other call

}  // namespace

const morvik_desktop_backend& platform::backend() { return *chosen; }
const morvik_desktop_backend* platform::chosen_backend() { return chosen; }

extern "C" __attribute__((visibility("default"))) const morvik_capture_entries* morvik_capture_module(
    uint32_t version, const morvik_desktop_backend* desktop) noexcept {
    if (version != capture_module_version) return nullptr;
    chosen = desktop;
    return capture::capture_entries();
}
