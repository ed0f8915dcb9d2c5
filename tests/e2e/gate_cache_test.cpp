// The accessibility gate in serve mode: a trusted answer serves for 1000 ms
// counted from the query, a refusal is never remembered, and the read-only
// commands neither use nor refresh it. These tests wait between requests on
// purpose; they check which queries happen, never how fast anything runs.
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/sim_run.h"

namespace {

using std::chrono::milliseconds;

const std::string move_1 = "mouse type=5 button=0 x=1 y=1";
const std::string move_2 = "mouse type=5 button=0 x=2 y=2";
const std::string move_3 = "mouse type=5 button=0 x=3 y=3";
const std::string perm = " perm permission:accessibilite";

void wait(milliseconds pause) { std::this_thread::sleep_for(pause); }

TEST(GateCache, TwoRequests400msApartQueryOnce) {
    SimSetup setup;
    ServeSession serve(setup);
    EXPECT_EQ(serve.request("1 move 1 1"), "1 ok ");
    wait(milliseconds(400));
    EXPECT_EQ(serve.request("2 move 2 2"), "2 ok ");
    EXPECT_EQ(serve.end(), 0);
    EXPECT_EQ(setup.log(), (std::vector<std::string>{"trusted? yes", "source", move_1, move_2}));
}

TEST(GateCache, ARequest1000msAfterTheQueryQueriesAgain) {
    SimSetup setup;
    ServeSession serve(setup);
    EXPECT_EQ(serve.request("1 move 1 1"), "1 ok ");
    wait(milliseconds(1100));
    EXPECT_EQ(serve.request("2 move 2 2"), "2 ok ");
    EXPECT_EQ(serve.end(), 0);
    EXPECT_EQ(setup.log(), (std::vector<std::string>{"trusted? yes", "source", move_1, "trusted? yes", move_2}));
}

// A pass from the cache does not restart the 1000 ms.
TEST(GateCache, CountedFromTheLastQueryNotTheLastRequest) {
    SimSetup setup;
    ServeSession serve(setup);
    EXPECT_EQ(serve.request("1 move 1 1"), "1 ok ");
    wait(milliseconds(600));
    EXPECT_EQ(serve.request("2 move 2 2"), "2 ok ");
    wait(milliseconds(600));
    EXPECT_EQ(serve.request("3 move 3 3"), "3 ok ");
    EXPECT_EQ(serve.end(), 0);
    EXPECT_EQ(setup.log(), (std::vector<std::string>{"trusted? yes", "source", move_1, move_2, "trusted? yes", move_3}));
}

TEST(GateCache, ARefusalIsAskedAgainAtOnce) {
    SimSetup setup;
    setup.set("TRUSTED", "01");
    ServeSession serve(setup);
    EXPECT_EQ(serve.request("1 move 1 1"), "1" + perm);
    EXPECT_EQ(serve.request("2 move 2 2"), "2 ok ");
    EXPECT_EQ(serve.end(), 0);
    EXPECT_EQ(setup.log(), (std::vector<std::string>{"trusted? no", "trusted? yes", "source", move_2}));
}

// Trust withdrawn while serving: the refusal clears the cache, so the next
// request asks again instead of passing on the old answer.
TEST(GateCache, ARefusalAfterTrustClearsTheCache) {
    SimSetup setup;
    setup.set("TRUSTED", "101");
    ServeSession serve(setup);
    EXPECT_EQ(serve.request("1 move 1 1"), "1 ok ");
    wait(milliseconds(1100));
    EXPECT_EQ(serve.request("2 move 2 2"), "2" + perm);
    EXPECT_EQ(serve.request("3 move 3 3"), "3 ok ");
    EXPECT_EQ(serve.end(), 0);
    EXPECT_EQ(setup.log(),
              (std::vector<std::string>{"trusted? yes", "source", move_1, "trusted? no", "trusted? yes", move_3}));
}

TEST(GateCache, InfoNeitherFillsTheCache) {
    SimSetup setup;
    ServeSession serve(setup);
    ASSERT_TRUE(serve.request("1 info").has_value());
    EXPECT_EQ(serve.request("2 move 2 2"), "2 ok ");
    EXPECT_EQ(serve.end(), 0);
    EXPECT_EQ(setup.log(), (std::vector<std::string>{"screen? yes", "trusted? yes", "trusted? yes", "source", move_2}));
}

TEST(GateCache, NorClearsIt) {
    SimSetup setup;
    setup.set("TRUSTED", "10");
    ServeSession serve(setup);
    EXPECT_EQ(serve.request("1 move 1 1"), "1 ok ");
    std::optional<std::string> info = serve.request("2 info");
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->find("\"accessibility\":false"), std::string::npos) << *info;
    EXPECT_EQ(serve.request("3 move 3 3"), "3 ok ");
    EXPECT_EQ(serve.end(), 0);
    EXPECT_EQ(setup.log(), (std::vector<std::string>{"trusted? yes", "source", move_1, "screen? yes", "trusted? no", move_3}));
}

// Unrecognised words pass the gate too, and so may pass from its cache.
TEST(GateCache, UnknownWordsUseTheCache) {
    SimSetup setup;
    ServeSession serve(setup);
    EXPECT_EQ(serve.request("1 move 1 1"), "1 ok ");
    EXPECT_EQ(serve.request("2 bogus"), "2 err Commande inconnue.");
    EXPECT_EQ(serve.end(), 0);
    EXPECT_EQ(setup.log(), (std::vector<std::string>{"trusted? yes", "source", move_1}));
}

}  // namespace
