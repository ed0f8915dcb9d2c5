// What a suite of tests on a server of its own starts from: one server,
// shared by the suite's tests (each test starts the clients it needs),
// skipped only where Unavailable says that it cannot run on this machine at
// all, failed where it could but did not start.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

// Suite is the test suite's own class, so each suite gets its own server.
template <typename Server, typename Unavailable, typename Suite>
class ServerSuite : public ::testing::Test {
public:
    static void TearDownTestSuite() { server_.reset(); }

protected:
    // From the suite's SetUpTestSuite: the server made of these arguments.
    template <typename... Arguments>
    static void start(Arguments&&... arguments) {
        try {
            server_ = std::make_unique<Server>(std::forward<Arguments>(arguments)...);
        } catch (const Unavailable& error) {
            unavailable_ = error.what();
        } catch (const std::exception& error) {
            failed_ = error.what();
        }
    }

    void SetUp() override {
        if (!unavailable_.empty()) GTEST_SKIP() << unavailable_;
        ASSERT_TRUE(failed_.empty()) << failed_;
    }

    static Server& server() { return *server_; }
    // Whether the suite's server is up (else its tests skip or fail).
    static bool started() { return server_ != nullptr; }

private:
    static inline std::unique_ptr<Server> server_;
    static inline std::string unavailable_;
    static inline std::string failed_;
};
