/*
 * Sends commands as JSON ended by a zero byte and reads messages until the one with the command's
 * id comes. Both call and event read through next_message, which cuts messages out of the bytes
 * gathered in received_. Events that arrive before they are asked for wait in events_, in order of
 * arrival, while answers that nobody waits for are dropped.
 */
#include "tests/clients/devtools_pipe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

DevtoolsPipe::DevtoolsPipe(Fd to_browser, Fd from_browser)
    : to_browser_(std::move(to_browser)), from_browser_(std::move(from_browser)) {}

nlohmann::json DevtoolsPipe::call(const std::string& method, const nlohmann::json& params,
                                  const std::string& session, Deadline deadline) {
    nlohmann::json command{{"id", ++last_id_}, {"method", method}, {"params", params}};
    if (!session.empty()) command["sessionId"] = session;
    std::string bytes = command.dump();
    bytes.push_back('\0');
    // A pipe may take only part of the bytes, so each round goes on from where the last write
    // stopped.
    for (size_t sent = 0; sent < bytes.size();) {
        ssize_t wrote = write(to_browser_.get(), bytes.data() + sent, bytes.size() - sent);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) throw std::runtime_error("DevTools: the browser no longer reads its pipe");
        sent += static_cast<size_t>(wrote);
    }
    // An answer to an earlier call that ran out of time carries a smaller id and is passed over
    // here.
    for (;;) {
        nlohmann::json message = next_message(deadline);
        if (!message.contains("id")) {
            events_.push_back(std::move(message));
        } else if (message["id"] == last_id_) {
            if (message.contains("error")) throw DevtoolsRefusal("DevTools " + method + ": " + message["error"].dump());
            return message["result"];
        }
    }
}

nlohmann::json DevtoolsPipe::event(const std::string& method, Deadline deadline) {
    for (;;) {
        for (auto kept = events_.begin(); kept != events_.end(); ++kept) {
            if ((*kept)["method"] == method) {
                // Moved out first, since erasing destroys the element.
                nlohmann::json found = std::move(*kept);
                events_.erase(kept);
                return found;
            }
        }
        nlohmann::json message = next_message(deadline);
        // The next round's search finds it there if it is the one wanted.
        if (!message.contains("id")) events_.push_back(std::move(message));
    }
}

nlohmann::json DevtoolsPipe::next_message(Deadline deadline) {
    for (;;) {
        // One read may bring part of a message or several; what follows the zero byte stays for
        // the next call. Buffered messages are handed out even after the deadline.
        size_t end = received_.find('\0');
        if (end != std::string::npos) {
            nlohmann::json message = nlohmann::json::parse(received_.substr(0, end));
            received_.erase(0, end + 1);
            return message;
        }
        // Rounded down to whole milliseconds, so less than one left counts as none.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("DevTools: the browser did not answer in time");
        pollfd readable{from_browser_.get(), POLLIN, 0};
        int ready = poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        // After a timeout or a signal, the check above decides whether to go on.
        if (ready <= 0) continue;
        char chunk[65536];
        ssize_t got = read(from_browser_.get(), chunk, sizeof chunk);
        if (got == 0) throw std::runtime_error("DevTools: the browser closed its pipe");
        if (got < 0 && errno != EINTR) throw std::runtime_error(std::string("DevTools: ") + std::strerror(errno));
        if (got > 0) received_.append(chunk, static_cast<size_t>(got));
    }
}
