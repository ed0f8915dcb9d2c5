#include "front/accessibility_gate.h"

#include <cstdio>

#include "front/process_exit.h"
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
    if (serving && trusted_at != 0 && now - trusted_at < trust_cache_ms) return;
    if (platform::accessibility_trusted()) {
        trusted_at = now;
        return;
    }
    trusted_at = 0;
    if (serving) {
        set_serve_error(refusal);
        throw request_failure{failure_kind::permission};
    }
    std::fprintf(stderr, "%s\n", refusal);
    end_process(3);
}
