/*
 * Stops an input command unless the platform reports the process as trusted.
 */
#include "front/accessibility_gate.h"

#include "front/report.h"
#include "platform/desktop.h"
#include "platform/clock.h"

uint64_t trusted_at = 0;

namespace {
constexpr uint64_t trust_cache_ms = 1000;
constexpr const char* refusal = "permission:accessibilite";
}  // namespace

void need_accessibility() {
    uint64_t now = platform::uptime_nanoseconds() / 1000000;
    // Zero stands for no remembered answer. An answer 999 ms old still counts, one of 1000 ms is
    // asked for again.
    if (serving && trusted_at != 0 && now - trusted_at < trust_cache_ms) return;
    if (platform::accessibility_trusted()) {
        trusted_at = now;
        return;
    }
    trusted_at = 0;
    fail(failure_kind::permission, refusal);
}
