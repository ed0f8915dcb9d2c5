// A display of its own that passes every connection through to a real X
// server, and that can stop reading from its clients: a server that went away
// in a way a client's poll does not show, so the client's next write is the
// first thing to fail (a write to a closed pipe, raising SIGPIPE).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb_server.h"

namespace x11_test {

class XRelay {
public:
    // Listens on a display number from 6000 up, reserved the way a server
    // holds one, for clients of the server on server_number.
    explicit XRelay(int server_number);
    ~XRelay();
    XRelay(const XRelay&) = delete;
    XRelay& operator=(const XRelay&) = delete;

    std::string display() const { return ":" + std::to_string(number_); }

    // The connections open now are no longer read from (the server still
    // writes to them); connections made later are passed through as before.
    void stop_reading();

private:
    struct Link {
        int client = -1;
        int server = -1;
        bool unread = false;  // stop_reading shut the client's side for reading
    };

    void pump();
    void accept_client();

    int number_ = -1;
    std::optional<DisplayReservation> reservation_;
    std::string socket_path_;
    std::string server_path_;
    int listener_ = -1;
    int stop_fd_ = -1;
    std::mutex lock_;  // guards links_ between the pump and stop_reading
    std::vector<Link> links_;
    std::thread pump_;
};

}  // namespace x11_test
