// What a suite of Wayland tests starts from: one headless sway of its own,
// shared by its tests (each test starts the clients it needs), skipped only
// when sway cannot run on this machine at all.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/sway_server.h"

namespace wayland_test {

// SUITE is the test suite's own class, so each suite gets its own server.
template <typename Suite>
class SwaySuite : public ::testing::Test {
public:
    static void SetUpTestSuite() { start(SwayOptions{}); }
    static void TearDownTestSuite() { server_.reset(); }

protected:
    static void start(const SwayOptions& options) {
        try {
            server_ = std::make_unique<SwayServer>(options);
        } catch (const SwayUnavailable& error) {
            unavailable_ = error.what();
        } catch (const std::exception& error) {
            failed_ = error.what();
        }
    }

    void SetUp() override {
        if (!unavailable_.empty()) GTEST_SKIP() << unavailable_;
        ASSERT_TRUE(failed_.empty()) << failed_;
    }

    static SwayServer& server() { return *server_; }
    // Whether the suite's server is up (else its tests skip or fail).
    static bool started() { return server_ != nullptr; }

private:
    static inline std::unique_ptr<SwayServer> server_;
    static inline std::string unavailable_;
    static inline std::string failed_;
};

}  // namespace wayland_test
