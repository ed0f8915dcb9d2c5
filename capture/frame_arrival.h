// A wait for the first frame in latest, woken by the frame itself.
#pragma once

#include <chrono>
#include <mutex>

// Wakes whoever waits for a frame; called once a frame has been put in latest.
void announce_frame();

// Waits until latest holds a frame, at most limit; hold is gate, held on
// entry and on return, let go while asleep. True when there is a frame.
bool wait_for_latest(std::unique_lock<std::mutex>& hold, std::chrono::milliseconds limit);
