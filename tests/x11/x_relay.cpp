#include "tests/x11/x_relay.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace x11_test {

namespace {

std::string socket_path(int display_number) { return "/tmp/.X11-unix/X" + std::to_string(display_number); }

sockaddr_un address_of(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

int listen_at(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address = address_of(path);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int connect_to(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address = address_of(path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A peer that stops reading must not hold the pump (and the test) for good.
void limit_send_wait(int fd) {
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Passes what one side has on to the other; false when either end is done.
bool forward(int from, int to) {
    char buffer[65536];
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t done = 0; done < got;) {
        // The test process must survive a client that went away.
        ssize_t sent = send(to, buffer + done, static_cast<size_t>(got - done), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += sent;
    }
    return true;
}

}  // namespace

XRelay::XRelay(int server_number) : server_path_(socket_path(server_number)) {
    constexpr int first = 6000;
    constexpr int count = 1000;
    int start = static_cast<int>(getpid() % count);
    for (int tried = 0; tried < 50 && listener_ < 0; ++tried) {
        int candidate = first + (start + tried) % count;
        try {
            reservation_.emplace(candidate);
        } catch (const std::runtime_error&) {
            continue;  // another server's number
        }
        listener_ = listen_at(socket_path(candidate));
        if (listener_ < 0) {
            reservation_.reset();  // a socket left there by some server: not ours to remove
            continue;
        }
        number_ = candidate;
    }
    if (listener_ < 0) throw std::runtime_error("no free display number for the relay from 6000 up");
    socket_path_ = socket_path(number_);
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    if (stop_fd_ < 0) {
        close(listener_);
        unlink(socket_path_.c_str());
        throw std::runtime_error("eventfd");
    }
    pump_ = std::thread([this] { pump(); });
}

XRelay::~XRelay() {
    uint64_t one = 1;
    if (write(stop_fd_, &one, sizeof one) != sizeof one) {
        // An eventfd far from full always takes it.
    }
    pump_.join();
    for (const Link& link : links_) {
        close(link.client);
        close(link.server);
    }
    close(stop_fd_);
    close(listener_);
    unlink(socket_path_.c_str());
}

void XRelay::stop_reading() {
    std::lock_guard<std::mutex> hold(lock_);
    for (Link& link : links_) {
        link.unread = true;
        // The client's end now takes no more writes, yet shows neither an end
        // nor an error to its poll.
        shutdown(link.client, SHUT_RD);
    }
}

void XRelay::accept_client() {
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    int server = connect_to(server_path_);
    if (server < 0) {
        close(client);
        return;
    }
    limit_send_wait(client);
    limit_send_wait(server);
    std::lock_guard<std::mutex> hold(lock_);
    links_.push_back({client, server, false});
}

void XRelay::pump() {
    for (;;) {
        std::vector<pollfd> watched{{stop_fd_, POLLIN, 0}, {listener_, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (const Link& link : links_) {
                watched.push_back({link.server, POLLIN, 0});
                // A client no longer read still reports its own close (POLLHUP).
                watched.push_back({link.client, static_cast<short>(link.unread ? 0 : POLLIN), 0});
            }
        }
        if (poll(watched.data(), watched.size(), -1) < 0) continue;
        if (watched[0].revents != 0) return;
        if (watched[1].revents & POLLIN) accept_client();

        std::lock_guard<std::mutex> hold(lock_);
        // Links were only added since the poll: the first ones match its entries.
        size_t polled = (watched.size() - 2) / 2;
        std::vector<Link> kept;
        for (size_t i = 0; i < links_.size(); ++i) {
            Link& link = links_[i];
            bool alive = true;
            if (i < polled) {
                short from_server = watched[2 + 2 * i].revents;
                short from_client = watched[3 + 2 * i].revents;
                if (from_server != 0) alive = forward(link.server, link.client);
                // Shut for reading, the client's end reads as ended: only its
                // own close (both directions shut) counts then.
                if (alive && from_client != 0)
                    alive = link.unread ? (from_client & (POLLHUP | POLLERR)) == 0 : forward(link.client, link.server);
            }
            if (alive) {
                kept.push_back(link);
            } else {
                close(link.client);
                close(link.server);
            }
        }
        links_.swap(kept);
    }
}

}  // namespace x11_test
