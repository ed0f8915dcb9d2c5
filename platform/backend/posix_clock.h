// The pause of the backends whose pauses are plain sleeps.
#pragma once

namespace platform {

void sleep_for(int milliseconds);

}  // namespace platform
