// What a suite of Wayland tests starts from: one headless sway of its own
// (server_suite.h).
#pragma once

#include "tests/support/server_suite.h"
#include "tests/support/sway_server.h"

namespace wayland_test {

// SUITE is the test suite's own class, so each suite gets its own server.
template <typename Suite>
class SwaySuite : public ServerSuite<SwayServer, SwayUnavailable, Suite> {
public:
    static void SetUpTestSuite() { SwaySuite::start(SwayOptions{}); }
};

}  // namespace wayland_test
