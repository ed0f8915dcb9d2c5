#include "platform/wayland/wayland_selections.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/backend_answers.h"
#include "platform/linux/shared/selection_jobs.h"
#include "platform/linux/shared/selection_keeper.h"
#include "platform/messages.h"
#include "platform/wayland/wayland_seat_globals.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace wayland {

namespace {

using platform::selection_count;
// The primary selection came with version 2 of data-control.
constexpr uint32_t data_control_version = 2;
// How long a client that gives a selection may take for each part of it, and
// one that takes ours for each part it reads.
constexpr int transfer_patience_ms = 3000;

// Text as clients name it, the usual name first.
constexpr const char* text_types[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING"};

// Writes all of text to fd, which a reader reads at its own pace; gives up on
// one that stops reading.
void write_all(int fd, const std::string& text) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (size_t done = 0; done < text.size();) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        pollfd writable{fd, POLLOUT, 0};
        if (wrote < 0 && errno == EAGAIN && poll(&writable, 1, transfer_patience_ms) == 1) continue;
        return;
    }
}

// A connection with the seat and data-control, and the device of that seat:
// the offers of the selections that it was told of, and the sources of ours.
class SelectionConnection {
public:
    SelectionConnection() {
        SeatGlobals globals = bind_seat_and_manager(&zwlr_data_control_manager_v1_interface, data_control_version);
        display_ = std::move(globals.display);
        seat_ = globals.seat;
        manager_ = static_cast<zwlr_data_control_manager_v1*>(globals.manager);
        if (manager_ == nullptr || seat_ == nullptr) return;
        device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
        zwlr_data_control_device_v1_add_listener(device_, &device_listener, this);
        wl_display_roundtrip(display_.get());
    }
    ~SelectionConnection() {
        for (auto& [offer, types] : offers_) zwlr_data_control_offer_v1_destroy(offer);
        for (Source& source : sources_)
            if (source.source != nullptr) zwlr_data_control_source_v1_destroy(source.source);
        if (device_ != nullptr) zwlr_data_control_device_v1_destroy(device_);
        if (manager_ != nullptr) zwlr_data_control_manager_v1_destroy(manager_);
        if (seat_ != nullptr) wl_seat_destroy(seat_);
    }
    SelectionConnection(const SelectionConnection&) = delete;
    SelectionConnection& operator=(const SelectionConnection&) = delete;

    bool connected() const { return display_ != nullptr; }
    bool usable() const { return device_ != nullptr && wl_display_get_error(display_.get()) == 0; }
    bool has_primary() const { return manager_ != nullptr && zwlr_data_control_manager_v1_get_version(manager_) >= 2; }
    wl_display* display() const { return display_.get(); }

    // The text type that the selection's offer has, if it has one.
    zwlr_data_control_offer_v1* offer(int which) const { return current_[which]; }
    std::optional<std::string> text_type(zwlr_data_control_offer_v1* offer) const {
        auto found = offers_.find(offer);
        if (found == offers_.end()) return std::nullopt;
        for (const char* type : text_types)
            for (const std::string& offered : found->second)
                if (offered == type) return offered;
        return std::nullopt;
    }

    // Makes text the selection's; true when the compositor did not take it from us at once.
    bool take(int which, std::shared_ptr<const std::string> text) {
        zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager_);
        for (const char* type : text_types) zwlr_data_control_source_v1_offer(source, type);
        sources_.push_back({source, which, std::move(text)});
        zwlr_data_control_source_v1_add_listener(source, &source_listener, this);
        if (which == 1)
            zwlr_data_control_device_v1_set_primary_selection(device_, source);
        else
            zwlr_data_control_device_v1_set_selection(device_, source);
        wl_display_roundtrip(display_.get());
        return held(which) != nullptr;
    }

    // The text that a source of ours holds for the selection, if one does.
    std::shared_ptr<const std::string> held(int which) const {
        for (const Source& source : sources_)
            if (source.which == which && source.source != nullptr) return source.text;
        return nullptr;
    }
    bool holds_any() const { return held(0) != nullptr || held(1) != nullptr; }

    // Dispatches what came, then waits at most wait_ms for more (or for
    // wake_fd, when not -1). False once the connection is lost.
    bool serve_for(int wait_ms, int wake_fd) {
        wl_display* display = display_.get();
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return false;
        wl_display_flush(display);
        pollfd ready[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
        if (poll(ready, wake_fd >= 0 ? 2 : 1, wait_ms) > 0 && (ready[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0) return false;
        } else {
            wl_display_cancel_read(display);
        }
        return wl_display_dispatch_pending(display) >= 0 && wl_display_flush(display) >= 0;
    }

private:
    struct Source {
        zwlr_data_control_source_v1* source;
        int which;
        std::shared_ptr<const std::string> text;
    };


    static void on_offer_type(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
        static_cast<SelectionConnection*>(data)->offers_[offer].push_back(type);
    }
    static constexpr zwlr_data_control_offer_v1_listener offer_listener{on_offer_type};

    static void on_data_offer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        auto& self = *static_cast<SelectionConnection*>(data);
        self.offers_[offer];
        zwlr_data_control_offer_v1_add_listener(offer, &offer_listener, data);
    }
    // The offer of a selection replaces the one before, which is of no more use.
    void now_offered(int which, zwlr_data_control_offer_v1* offer) {
        zwlr_data_control_offer_v1* before = current_[which];
        current_[which] = offer;
        if (before != nullptr && before != current_[1 - which]) {
            offers_.erase(before);
            zwlr_data_control_offer_v1_destroy(before);
        }
    }
    static void on_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        static_cast<SelectionConnection*>(data)->now_offered(0, offer);
    }
    static void on_primary_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        static_cast<SelectionConnection*>(data)->now_offered(1, offer);
    }
    static void on_finished(void* data, zwlr_data_control_device_v1*) {
        auto& self = *static_cast<SelectionConnection*>(data);
        zwlr_data_control_device_v1_destroy(self.device_);
        self.device_ = nullptr;
    }
    static constexpr zwlr_data_control_device_v1_listener device_listener{on_data_offer, on_selection, on_finished,
                                                                          on_primary_selection};

    Source* source_of(zwlr_data_control_source_v1* source) {
        for (Source& each : sources_)
            if (each.source == source) return &each;
        return nullptr;
    }
    static void on_send(void* data, zwlr_data_control_source_v1* source, const char*, int32_t fd) {
        if (Source* ours = static_cast<SelectionConnection*>(data)->source_of(source)) write_all(fd, *ours->text);
        close(fd);
    }
    static void on_cancelled(void* data, zwlr_data_control_source_v1* source) {
        auto& self = *static_cast<SelectionConnection*>(data);
        zwlr_data_control_source_v1_destroy(source);
        std::erase_if(self.sources_, [source](const Source& each) { return each.source == source; });
    }
    static constexpr zwlr_data_control_source_v1_listener source_listener{on_send, on_cancelled};

    DisplayRef display_;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_manager_v1* manager_ = nullptr;
    zwlr_data_control_device_v1* device_ = nullptr;
    std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> offers_;
    zwlr_data_control_offer_v1* current_[selection_count] = {nullptr, nullptr};
    std::vector<Source> sources_;
};

// Why a connection for the selections is of no use, as the answer of a table function.
int refusal(const SelectionConnection& connection, morvik_message failure) {
    if (!connection.connected())
        return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, messages::wayland_connection_closed.french, failure);
    return platform::refusal_answer(
        MORVIK_REFUSED_UNSUPPORTED,
        messages::format(messages::wayland_protocol_missing, zwlr_data_control_manager_v1_interface.name), failure);
}

platform::SelectionJobs& own_selections() {
    // Never destroyed: the process ends with live threads and no static destructors.
    static auto* the_jobs = new platform::SelectionJobs;
    return *the_jobs;
}

// The process's own sources, on a thread of their own that alone touches their connection.
void serve(const std::shared_ptr<SelectionConnection>& connection) {
    platform::SelectionJobs& jobs = own_selections();
    for (;;) {
        bool connected = connection->serve_for(-1, jobs.wake_fd());
        std::vector<platform::SelectionJobs::Job> writes = jobs.take_jobs(connected);
        std::vector<bool> taken;
        for (platform::SelectionJobs::Job& job : writes)
            taken.push_back(connected && (job.which == 0 || connection->has_primary()) &&
                            connection->take(job.which, job.text));
        const platform::HeldText held[platform::selection_count] = {{connected ? connection->held(0) : nullptr},
                                                                    {connected ? connection->held(1) : nullptr}};
        jobs.publish(held, writes, taken);
        if (!connected) return;
    }
}

}  // namespace

int read_selection(int32_t which, morvik_text_answer answer, void* context, morvik_message failure) {
    SelectionConnection connection;
    if (!connection.usable()) return refusal(connection, failure);
    if (which == 1 && !connection.has_primary())
        return platform::refusal_answer(MORVIK_REFUSED_UNSUPPORTED, messages::wayland_no_primary_selection.french,
                                        failure);
    std::string text;
    zwlr_data_control_offer_v1* offer = connection.offer(which == 1 ? 1 : 0);
    if (offer != nullptr) {
        std::optional<std::string> type = connection.text_type(offer);
        if (!type)
            return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, messages::wayland_selection_not_text.french,
                                            failure);
        int pipe_ends[2];
        if (pipe2(pipe_ends, O_CLOEXEC) != 0)
            return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, messages::wayland_selection_unanswered.french,
                                            failure);
        zwlr_data_control_offer_v1_receive(offer, type->c_str(), pipe_ends[1]);
        wl_display_flush(connection.display());
        close(pipe_ends[1]);
        // The giver writes and closes its end: the text is whole at the end of the pipe.
        char part[65536];
        for (;;) {
            pollfd readable{pipe_ends[0], POLLIN, 0};
            if (poll(&readable, 1, transfer_patience_ms) != 1) {
                close(pipe_ends[0]);
                return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, messages::wayland_selection_unanswered.french,
                                                failure);
            }
            ssize_t got = read(pipe_ends[0], part, sizeof part);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text.append(part, static_cast<size_t>(got));
        }
        close(pipe_ends[0]);
    }
    answer(context, text.data(), text.size());
    return MORVIK_DONE;
}

int write_selection(int32_t which, const char* text, size_t size, morvik_message failure) {
    int refused = MORVIK_DONE;
    std::optional<bool> taken =
        own_selections().write(which == 1 ? 1 : 0, std::make_shared<const std::string>(text, size), [&] {
            auto connection = std::make_shared<SelectionConnection>();
            if (!connection->usable()) {
                refused = refusal(*connection, failure);
                return false;
            }
            std::thread(serve, connection).detach();
            return true;
        });
    if (!taken) return refused;
    if (!*taken)
        return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, messages::wayland_selection_not_taken.french, failure);
    return MORVIK_DONE;
}

void hand_over_selections() {
    auto held = own_selections().holding();
    if (held.empty()) return;
    // Data-control has no times to take a selection at: the keeper takes over
    // what this process held a moment ago.
    std::optional<SelectionConnection> connection;
    platform::start_selection_keeper(
        [&] {
            connection.emplace();
            bool holds = false;
            if (!connection->usable()) return false;
            for (const auto& [which, selection] : held)
                holds = ((which == 0 || connection->has_primary()) && connection->take(which, selection.text)) || holds;
            return holds;
        },
        [&] {
            while (connection->holds_any())
                if (!connection->serve_for(-1, -1)) return;
        });
}

}  // namespace wayland
