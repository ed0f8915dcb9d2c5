// The floor that any input on X costs, for the round-trip benchmarks beside
// what they share (serve_turns.h): XTest input and a sync on a connection of
// the benchmark's own.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/serve_turns.h"

// The least that an event costs: the XTest input and a round trip that waits
// for the server to have handled it, as every posted event of ours does.
class XtestFloor {
public:
    explicit XtestFloor(const std::string& display);
    void move(int x, int y);
    void key(uint8_t keycode, bool down);

private:
    void sync();

    struct ConnectionDeleter {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection_;
    xcb_window_t root_ = 0;
};
