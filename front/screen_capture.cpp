/*
 * Carries the front end's capture calls over to a table of C-style entry points and turns their
 * statuses into typed failures. The table is looked up and initialised once, by whichever call
 * comes first, and then shared by all threads. Each call first checks that the table exists, then
 * copies its arguments into plain structs and translates what comes back. A shot's text stays the
 * property of the capture side, and ShotPicture hands it back through the same table.
 */
#include "front/screen_capture.h"

#include <mutex>
#include <string>
#include <utility>

namespace front {

namespace {

// How large a capture's message may be, in bytes with its terminating zero.
constexpr size_t capture_error_size = 300;

struct CaptureSide {
    const morvik_capture_entries* entries = nullptr;
    std::string missing;  // why there are no entries
};

// Reached once, by the first thread that needs it, and kept for the process.
const CaptureSide& capture_side() {
    static std::once_flag reached;
    static CaptureSide* side = nullptr;
    // Threads that arrive during the first call wait here until init has returned, so none sees
    // entries that are not initialised. It also keeps reach_capture_side to its single call.
    std::call_once(reached, [] {
        side = new CaptureSide;  // never destroyed: threads may still use it at the exit
        side->entries = reach_capture_side(side->missing);
        if (side->entries != nullptr) side->entries->init();
    });
    return *side;
}

Failure missing_side() { return {FailureKind::desktop, capture_side().missing}; }

// A status other than the two tested here stays a desktop failure; the capture's own message goes
// with it.
Failure failure_of(int capture_status, const char* message) {
    FailureKind kind = FailureKind::desktop;
    if (capture_status == capture::capture_no_permission) kind = FailureKind::permission;
    if (capture_status == capture::capture_unavailable) kind = FailureKind::unsupported;
    return {kind, message};
}

}  // namespace

// to_fill gives back what is held; the empty struct it leaves behind needs no cleanup.
ShotPicture::~ShotPicture() { to_fill(); }

// The other picture is left without an owner, so its destructor releases nothing and the text is
// given back only once.
ShotPicture::ShotPicture(ShotPicture&& other) noexcept : held_(std::exchange(other.held_, {nullptr, 0, nullptr})) {}

ShotPicture& ShotPicture::operator=(ShotPicture&& other) noexcept {
    // The right side is evaluated first: other is emptied, then to_fill releases this picture's
    // old text and returns the slot that takes the new one.
    if (this != &other) to_fill() = std::exchange(other.held_, {nullptr, 0, nullptr});
    return *this;
}

morvik_shot_text& ShotPicture::to_fill() {
    // An owner is set by the capture side's shot, so entries cannot be null when there is one.
    if (held_.owner != nullptr) capture_side().entries->release_text(held_.owner);
    held_ = {nullptr, 0, nullptr};
    return held_;
}

void open_screen_capture() { capture_side(); }

Expected<ShotPicture> screen_shot(const capture::ShotRegion& region, int32_t width, int32_t height, double quality) {
    const morvik_capture_entries* entries = capture_side().entries;
    if (entries == nullptr) return missing_side();
    morvik_shot_region part{region.left, region.top, region.right, region.bottom};
    ShotPicture picture;
    char error[capture_error_size] = {};
    // The error buffer starts zeroed, so a capture that fails without writing a message still
    // leaves a terminated, empty one. On a failure, picture goes out of scope and gives back
    // anything already filled in.
    int status = entries->shot(&part, width, height, quality, &picture.to_fill(), error, sizeof error);
    if (status != capture::capture_ok) return failure_of(status, error);
    return picture;
}

std::optional<Failure> screen_watch(int32_t width, int32_t height) {
    const morvik_capture_entries* entries = capture_side().entries;
    if (entries == nullptr) return missing_side();
    char error[capture_error_size] = {};
    int status = entries->watch(width, height, error, sizeof error);
    if (status != capture::capture_ok) return failure_of(status, error);
    return std::nullopt;
}

Expected<int32_t> screen_settle(int32_t min, int32_t calm, int32_t max) {
    const morvik_capture_entries* entries = capture_side().entries;
    if (entries == nullptr) return missing_side();
    // settle has no status or message: its number is passed on as the value, and only a missing
    // capture side counts as a failure here.
    return entries->settle(min, calm, max);
}

Expected<capture::ScreenChange> screen_change(const capture::ShotRegion& region, int32_t timeout_ms) {
    const morvik_capture_entries* entries = capture_side().entries;
    if (entries == nullptr) return missing_side();
    morvik_shot_region part{region.left, region.top, region.right, region.bottom};
    morvik_screen_change seen{};
    char error[capture_error_size] = {};
    int status = entries->change(&part, timeout_ms, &seen, error, sizeof error);
    if (status != capture::capture_ok) return failure_of(status, error);
    return capture::ScreenChange{seen.changed != 0,
                                 {seen.bounds.left, seen.bounds.top, seen.bounds.right, seen.bounds.bottom},
                                 seen.after_ms};
}

}  // namespace front
