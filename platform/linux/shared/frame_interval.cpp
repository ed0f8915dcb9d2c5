#include "platform/linux/shared/frame_interval.h"

namespace platform {

std::chrono::steady_clock::duration frame_interval(const StreamConfiguration& configuration) {
    using Duration = std::chrono::steady_clock::duration;
    if (configuration.minimum_frame_interval_timescale <= 0) return Duration::zero();
    std::chrono::duration<double> seconds(static_cast<double>(configuration.minimum_frame_interval_value) /
                                          configuration.minimum_frame_interval_timescale);
    return std::chrono::duration_cast<Duration>(seconds);
}

}  // namespace platform
