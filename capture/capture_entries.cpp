// The capture side's entry points as plain C functions: nothing thrown inside
// gets out, and a shot's text leaves as a pointer into a string the module keeps.
#include <cstdio>
#include <string>

#include "capture/capture.h"
#include "capture/capture_module.h"
#include "platform/messages.h"

namespace capture {

namespace {

// Without allocating: what failed may have been an allocation.
void set_failure(char* error, size_t error_size) {
    if (error != nullptr && error_size > 0) std::snprintf(error, error_size, "%s", messages::out_of_memory.french);
}

void init() noexcept { capture_init(); }

int watch(int32_t width, int32_t height, char* error, size_t error_size) noexcept {
    try {
        return capture_watch(width, height, error, error_size);
    } catch (...) {
        set_failure(error, error_size);
        return capture_error;
    }
}

int shot(const morvik_shot_region* region, int32_t width, int32_t height, double quality, morvik_shot_text* text,
         char* error, size_t error_size) noexcept {
    *text = {nullptr, 0, nullptr};
    try {
        ShotText result;
        int status = capture_shot(width, height, result, error, error_size, quality,
                                  {region->left, region->top, region->right, region->bottom});
        if (status != capture_ok) return status;
        // A share of the text, which the reply cache may keep too.
        auto* owner = new ShotText(std::move(result));
        *text = {(*owner)->data(), (*owner)->size(), owner};
        return capture_ok;
    } catch (...) {
        set_failure(error, error_size);
        return capture_error;
    }
}

void release_text(void* owner) noexcept { delete static_cast<ShotText*>(owner); }

int32_t settle(int32_t min, int32_t calm, int32_t max) noexcept {
    try {
        return capture_settle(min, calm, max);
    } catch (...) {
        return -1;
    }
}

int change(const morvik_shot_region* region, int32_t timeout_ms, morvik_screen_change* result, char* error,
           size_t error_size) noexcept {
    *result = {0, {0, 0, 0, 0}, 0};
    try {
        ScreenChange seen;
        int status = capture_change({region->left, region->top, region->right, region->bottom}, timeout_ms, seen,
                                    error, error_size);
        *result = {seen.changed ? 1 : 0, {seen.bounds.left, seen.bounds.top, seen.bounds.right, seen.bounds.bottom},
                   seen.after_ms};
        return status;
    } catch (...) {
        set_failure(error, error_size);
        return capture_error;
    }
}

constexpr morvik_capture_entries entries{init, watch, shot, release_text, settle, change};

}  // namespace

const morvik_capture_entries* capture_entries() { return &entries; }

}  // namespace capture
