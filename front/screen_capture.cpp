/*
 * Forwards shot, watch and settle calls to a table of capture entry points that is reached once
 * and then shared by every thread. Each call gets the table through entries_or_fail, which turns
 * its absence into the command's failure. The text of a shot stays owned by the capture side, and
 * ShotPicture returns it through the same table.
 */
#include "front/screen_capture.h"

#include <mutex>
#include <string>

#include "front/report.h"

namespace {

struct CaptureSide {
    const morvik_capture_entries* entries = nullptr;
    std::string missing;  // why there are no entries
};

// Reached once, by the first thread that needs it, and kept for the process.
const CaptureSide& capture_side() {
    static std::once_flag reached;
    static CaptureSide* side = nullptr;
    std::call_once(reached, [] {
        side = new CaptureSide;  // never destroyed: threads may still use it at the exit
        side->entries = reach_capture_side(side->missing);
        // Still inside call_once, so a thread arriving meanwhile waits and cannot use the entries
        // before init has run.
        if (side->entries != nullptr) side->entries->init();
    });
    return *side;
}

const morvik_capture_entries& entries_or_fail() {
    const CaptureSide& side = capture_side();
    if (side.entries == nullptr) fail(side.missing.c_str());
    return *side.entries;
}

}  // namespace

ShotPicture::~ShotPicture() { to_fill(); }

morvik_shot_text& ShotPicture::to_fill() {
    // An owner is set only by a shot, which needed the entries, so they are not null here.
    if (held.owner != nullptr) capture_side().entries->release_text(held.owner);
    // Cleared so that the destructor or the next fill does not release the same text twice.
    held = {nullptr, 0, nullptr};
    return held;
}

void open_screen_capture() { capture_side(); }

int screen_shot(const ShotRegion& region, int32_t width, int32_t height, double quality, ShotPicture& picture,
                char* error, size_t error_size) {
    // Comes first: when there is no capture side, fail leaves before to_fill drops the text that
    // picture holds.
    const morvik_capture_entries& entries = entries_or_fail();
    morvik_shot_region part{region.left, region.top, region.right, region.bottom};
    return entries.shot(&part, width, height, quality, &picture.to_fill(), error, error_size);
}

int screen_watch(int32_t width, int32_t height, char* error, size_t error_size) {
    return entries_or_fail().watch(width, height, error, error_size);
}

int32_t screen_settle(int32_t min, int32_t calm, int32_t max) { return entries_or_fail().settle(min, calm, max); }
