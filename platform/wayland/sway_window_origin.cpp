/*
 * Asks sway for its whole container tree over the IPC socket, looks in it for a window of the
 * given process, and adds two rectangles to find the corner of its content. Each query opens its
 * own connection, which Socket closes on every way out of read_tree. No socket, no usable answer
 * or no matching window gives an empty result.
 */
#include "platform/wayland/sway_window_origin.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

namespace wayland {

namespace {

constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t get_tree = 4;
constexpr int answer_wait_ms = 1000;

// Owns the socket.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

// The deadline covers the whole read, not each piece, so an answer that trickles in cannot extend
// it. read_tree calls this twice, for header and payload, so the two waits together can reach
// about two seconds.
bool read_exactly(int fd, char* into, size_t size) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_wait_ms);
    while (size > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) return false;
        ssize_t got = read(fd, into, size);
        // Zero means that the other end closed before all the bytes came.
        if (got <= 0) return false;
        into += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// sway's tree, as its GET_TREE answers it; null when it does not.
nlohmann::json read_tree() {
    const char* path = std::getenv("SWAYSOCK");
    // The path must be shorter than sun_path, so that strcpy below has room for the ending null.
    if (path == nullptr || *path == '\0' || std::strlen(path) >= sizeof(sockaddr_un::sun_path)) return nullptr;
    Socket socket_of_sway{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    if (socket_of_sway.fd < 0 ||
        connect(socket_of_sway.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return nullptr;
    char header[sizeof magic + 8];
    std::memcpy(header, magic, sizeof magic);
    // The header is 14 bytes: the six of magic, then payload length and message type as 32-bit
    // words in the machine's byte order. The answer starts with the same layout, so the buffers
    // are used again.
    uint32_t words[2] = {0, get_tree};  // no payload
    std::memcpy(header + sizeof magic, words, sizeof words);
    // With MSG_NOSIGNAL a closed connection is an error here instead of a SIGPIPE that could end
    // the process.
    if (send(socket_of_sway.fd, header, sizeof header, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof header))
        return nullptr;
    if (!read_exactly(socket_of_sway.fd, header, sizeof header) || std::memcmp(header, magic, sizeof magic) != 0)
        return nullptr;
    std::memcpy(words, header + sizeof magic, sizeof words);
    std::string payload(words[0], '\0');
    if (!read_exactly(socket_of_sway.fd, payload.data(), payload.size())) return nullptr;
    // The false turns exceptions off: malformed JSON gives a discarded value, which the caller
    // tests for beside null.
    return nlohmann::json::parse(payload, nullptr, false);
}

// The windows of the tree in its order: tiled, then floating, of each container.
void find(const nlohmann::json& node, int32_t pid, const std::string& title, const nlohmann::json*& named,
          const nlohmann::json*& first) {
    // Goes depth first, a node before its children. named and first point into the tree, so the
    // caller must keep it alive while using them.
    if (!node.is_object()) return;
    if (node.value("pid", -1) == pid) {
        if (first == nullptr) first = &node;
        if (named == nullptr && node.value("name", "") == title) named = &node;
    }
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children))
            for (const nlohmann::json& child : node[children]) find(child, pid, title, named, first);
}

int32_t number(const nlohmann::json& rectangle, const char* side) {
    return rectangle.is_object() ? rectangle.value(side, 0) : 0;
}

}  // namespace

std::optional<LayoutPoint> sway_window_origin(int32_t pid, const std::string& title) {
    nlohmann::json tree = read_tree();
    if (tree.is_discarded() || tree.is_null()) return std::nullopt;
    const nlohmann::json* named = nullptr;
    const nlohmann::json* first = nullptr;
    find(tree, pid, title, named, first);
    const nlohmann::json* window = named != nullptr ? named : first;
    if (window == nullptr || !window->contains("rect")) return std::nullopt;
    // The container's corner, then the content's within it (past its border and title bar).
    const nlohmann::json& rect = (*window)["rect"];
    // With rect at x 100 and window_rect at x 2, the content starts at 102. Without a window_rect
    // the container's own corner is the answer.
    const nlohmann::json content = window->value("window_rect", nlohmann::json::object());
    return LayoutPoint{number(rect, "x") + number(content, "x"), number(rect, "y") + number(content, "y")};
}

}  // namespace wayland
