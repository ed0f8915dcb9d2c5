// Moving the pointer on Wayland, against a private headless sway, every
// figure a ratio of two things measured side by side in one run: a `move`
// request to a running `morvik-input serve` (Wayland backend forced; the
// line written, the reply read) against the floor of any move, the bare
// virtual pointer motion and a round trip on a connection of our own; a
// `cursor` request (answered from what the process knows, after a look at
// what the compositor sent) and a request answered without the compositor,
// against the same floor.
//
//   wayland_pointer_round_trip [SERVE_MOVES]    (default 5000)
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/serve_turns.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_delivery.h"
#include "tests/support/sway_server.h"

namespace {

// The next pointer position: a walk over the output, never twice the same spot in a row.
std::pair<int, int> point(int i) { return {100 + (i * 37) % 1000, 100 + (i * 53) % 500}; }

// The least that a move costs: an absolute motion of a virtual pointer of
// our own and the round trip after which the compositor has handled it, as
// every posted event of ours waits for.
class PointerFloor {
public:
    PointerFloor(const SwayServer& server) : size_(server.options().width, server.options().height) {
        std::string why;
        connection_ = wayland::connect_compositor(server.socket_path().c_str(),
                                                  {wayland::Protocol::seat, wayland::Protocol::virtual_pointer}, why);
        if (!connection_) throw std::runtime_error(why);
        pointer_.reset(zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
            connection_->virtual_pointer_manager.get(), connection_->seat.get()));
    }

    void move(int x, int y) {
        constexpr uint32_t steps = 256;
        zwlr_virtual_pointer_v1_motion_absolute(pointer_.get(), wayland::event_time(), x * steps, y * steps,
                                                size_.first * steps, size_.second * steps);
        zwlr_virtual_pointer_v1_frame(pointer_.get());
        if (wayland::delivered(*connection_)) throw std::runtime_error("the compositor went away");
    }

private:
    std::pair<uint32_t, uint32_t> size_;
    wayland::ConnectionRef connection_;  // before the pointer, which it outlives
    wayland::Owned<zwlr_virtual_pointer_v1> pointer_;
};

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    try {
        SwayServer server;
        std::vector<std::string> environment = server.client_environment();
        environment.push_back("MORVIK_INPUT_BACKEND=wayland");
        PointerFloor floor(server);
        ServeHost serve(MORVIK_INPUT, environment);
        // A request of these words, numbered, in turns with a move of the floor elsewhere.
        auto against_floor = [&](const std::function<std::string(int)>& words, const std::string& status) {
            return in_turns(
                count, 100,
                [&](int i) {
                    std::string id = std::to_string(i);
                    std::string reply = serve.request(id + " " + words(i));
                    if (reply.rfind(id + " " + status, 0) != 0) throw std::runtime_error("unexpected reply: " + reply);
                },
                [&](int i) {
                    auto [x, y] = point(i + 1);  // elsewhere than a serve move just before
                    floor.move(x, y);
                });
        };
        Pair moves = against_floor(
            [](int i) { return "move " + std::to_string(point(i).first) + " " + std::to_string(point(i).second); },
            "ok");
        Pair cursors = against_floor([](int) { return std::string("cursor"); }, "ok");
        Pair no_work = against_floor([](int) { return std::string("frobnicate"); }, "err");
        std::printf("serve requests on Wayland against the virtual pointer motion + round trip floor (%d each):\n",
                    count);
        print_pair("morvik-input serve, move", "virtual pointer motion + round trip", moves);
        print_pair("morvik-input serve, cursor", "virtual pointer motion + round trip", cursors);
        print_pair("morvik-input serve, a request without the compositor", "virtual pointer motion + round trip",
                   no_work);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wayland_pointer_round_trip: %s\n", error.what());
        return 1;
    }
    return 0;
}
