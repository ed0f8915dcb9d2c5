// The process that keeps serving the selections that a process held when it
// ended: a forked child, detached from the host (a session of its own, no
// standard streams, nothing else of the parent's open), so that the host sees
// the end of the process it started while the clipboard still holds its text.
#pragma once

#include <functional>

namespace platform {

// Forks the keeper, which runs take_over (true: it holds something now) and
// then, when it does, serve until that returns; then it ends. The child of a
// process with threads: both may use only what a fresh connection of their
// own needs. Returns once the keeper has said whether it holds anything, or
// after a second.
void start_selection_keeper(const std::function<bool()>& take_over, const std::function<void()>& serve);

}  // namespace platform
