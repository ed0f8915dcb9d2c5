// A long serve session must not grow: 100,000 requests, most of them failing
// (unknown words, short argument counts, bad drag points) among moves, cursor
// and info requests, none with pauses. The resident size after a warm-up and at
// the end may differ by a small fixed slack only.
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/sim_run.h"
#include "tests/support/resident_memory.h"

namespace {

constexpr int total_requests = 100000;
constexpr int warm_up_requests = 10000;
constexpr int batch = 1000;
// Room for the allocator's own bookkeeping; a leak of even a few bytes per
// failed request (tens of thousands of them) would pass it by far.
constexpr long slack_kib = 64;

struct Request {
    std::string line;   // after the id
    std::string reply;  // after the id
};

const std::vector<Request> mix = {
    {"bogus", "err Commande inconnue."},
    {"move 1", "err move : X Y"},
    {"drag - 1,1 2,2 abc", "err drag : point invalide"},
    {"move 5 6", "ok "},
    {"click 1 2 left", "err click : X Y BOUTON NOMBRE MODS"},
    {"cursor", "ok 5 6"},
    {"drag cmd+shift 1,1", "err drag : MODS x,y x,y …"},
    {"info", R"(ok {"width":1920,"height":1080,"accessibility":true,"screen":true,"serve":true})"},
    {"scroll 1 2 up 1", "err scroll : X Y DIRECTION QUANTITE MODS"},
    {"Move 1 2", "err Commande inconnue."},
    {"mouse down", "err mouse : down|up BOUTON"},
};

// Sends requests [first, first + count) and checks every reply.
void run_requests(ServeSession& serve, int first, int count) {
    for (int start = first; start < first + count; start += batch) {
        std::string lines;
        for (int id = start; id < start + batch; ++id) {
            lines += std::to_string(id) + " " + mix[static_cast<size_t>(id) % mix.size()].line + "\n";
        }
        serve.send(lines);
        for (int id = start; id < start + batch; ++id) {
            std::string expected = std::to_string(id) + " " + mix[static_cast<size_t>(id) % mix.size()].reply;
            std::optional<std::string> reply = serve.read_line();
            ASSERT_EQ(reply, expected);
        }
    }
}

TEST(ServeMemory, ResidentSizeStaysFlatOver100000Requests) {
    SimSetup setup;
    ServeSession serve(setup);

    run_requests(serve, 0, warm_up_requests);
    long warm = resident_kib(serve.pid());
    run_requests(serve, warm_up_requests, total_requests - warm_up_requests);
    long end = resident_kib(serve.pid());
    ASSERT_GT(warm, 0);
    ASSERT_GT(end, 0);

    std::cout << "VmRSS after " << warm_up_requests << " requests: " << warm << " kB; after " << total_requests
              << ": " << end << " kB\n";
    RecordProperty("vmrss_warm_kib", std::to_string(warm));
    RecordProperty("vmrss_end_kib", std::to_string(end));
    EXPECT_LE(end - warm, slack_kib);
    EXPECT_EQ(serve.end(), 0);
    EXPECT_EQ(serve.err(), "");
}

}  // namespace
