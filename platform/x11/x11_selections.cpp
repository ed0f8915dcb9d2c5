#include "platform/x11/x11_selections.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/backend_answers.h"
#include "platform/messages.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_selection_service.h"

namespace x11 {

namespace {

// How long the owner of a selection may take to answer, for each part of the text.
constexpr std::chrono::milliseconds owner_patience{3000};
// How long the taking of a selection may take, and the end of the process
// waits for its keeper to hold what it held.
constexpr std::chrono::milliseconds take_wait{3000};
constexpr int keeper_wait_ms = 1000;

const char* selection_word(int32_t which) { return which == 1 ? "PRIMARY" : "CLIPBOARD"; }

int refused(int kind, const messages::Message& message, int32_t which, morvik_message failure) {
    return platform::refusal_answer(kind, messages::format(message, selection_word(which)), failure);
}

// Waits for the first event that wanted accepts, until deadline; what comes
// before it is dropped (the reading window asked for nothing else).
template <class Wanted>
Reply<xcb_generic_event_t> wait_for(xcb_connection_t* connection, std::chrono::steady_clock::time_point deadline,
                                    Wanted wanted) {
    for (;;) {
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)})
            if (wanted(event.get())) return event;
        if (xcb_connection_has_error(connection) != 0) return nullptr;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left.count()) + 1);
    }
}

// The whole property, deleted as it is read (which, for text in
// increments, asks for the next part).
Reply<xcb_get_property_reply_t> take_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
}

std::string value_of(const xcb_get_property_reply_t* reply) {
    auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    return std::string(data, static_cast<size_t>(xcb_get_property_value_length(reply)));
}

enum class Conversion { text, refused, unanswered };

// Asks the owner for the selection as target, into property on window; the
// text it gave, all parts of it.
Conversion convert(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection, xcb_atom_t target,
                   xcb_atom_t property, xcb_atom_t incr, std::string& text) {
    xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    Reply<xcb_generic_event_t> notified =
        wait_for(c, std::chrono::steady_clock::now() + owner_patience, [&](const xcb_generic_event_t* event) {
            return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                   reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor == window;
        });
    if (!notified) return Conversion::unanswered;
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property == XCB_ATOM_NONE)
        return Conversion::refused;
    Reply<xcb_get_property_reply_t> value = take_property(c, window, property);
    if (!value) return Conversion::unanswered;
    if (value->type != incr) {
        text = value_of(value.get());
        return Conversion::text;
    }
    // In increments: each new value is the next part, an empty one the end.
    text.clear();
    for (;;) {
        Reply<xcb_generic_event_t> next =
            wait_for(c, std::chrono::steady_clock::now() + owner_patience, [&](const xcb_generic_event_t* event) {
                auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                return (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notice->window == window &&
                       notice->atom == property && notice->state == XCB_PROPERTY_NEW_VALUE;
            });
        if (!next) return Conversion::unanswered;
        Reply<xcb_get_property_reply_t> part = take_property(c, window, property);
        if (!part) return Conversion::unanswered;
        if (xcb_get_property_value_length(part.get()) == 0) return Conversion::text;
        text += value_of(part.get());
    }
}

// The process's own service, on a thread of its own, which alone touches it.
// Writes come to it through a queue and a wake-up descriptor; what it holds
// is copied out for the end of the process.
class OwnSelections {
public:
    // True when the selection holds text afterwards; false when it could not be taken.
    std::optional<bool> write(int which, std::shared_ptr<const std::string> text) {
        std::future<bool> taken;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!running_ && !start()) return std::nullopt;
            jobs_.push_back({which, std::move(text), {}});
            taken = jobs_.back().done.get_future();
        }
        uint64_t one = 1;
        if (::write(wake_fd_, &one, sizeof one) < 0) return false;
        if (taken.wait_for(take_wait) != std::future_status::ready) return false;
        return taken.get();
    }

    // What it holds now.
    std::vector<std::pair<int, HeldSelection>> holding() {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<std::pair<int, HeldSelection>> held;
        for (int which = 0; which < selection_count; ++which)
            if (held_[which].text) held.emplace_back(which, held_[which]);
        return held;
    }

private:
    struct Job {
        int which;
        std::shared_ptr<const std::string> text;
        std::promise<bool> done;
    };

    // Under the lock.
    bool start() {
        Display display = connect_display();
        if (!display.connection) return false;
        if (wake_fd_ < 0) wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd_ < 0) return false;
        auto service = std::make_shared<SelectionService>(std::move(display));
        if (!service->usable()) return false;
        running_ = true;
        std::thread([this, service] { serve(*service); }).detach();
        return true;
    }

    void serve(SelectionService& service) {
        uint64_t seen = service.generation();
        for (;;) {
            bool connected = service.serve_for(std::chrono::hours(1), wake_fd_);
            uint64_t woken = 0;
            while (read(wake_fd_, &woken, sizeof woken) > 0) {
            }
            std::vector<Job> jobs;
            {
                std::lock_guard<std::mutex> hold(lock_);
                jobs.swap(jobs_);
                if (!connected) running_ = false;
            }
            for (Job& job : jobs) job.done.set_value(connected && service.take(job.which, std::move(job.text), XCB_CURRENT_TIME));
            if (service.generation() != seen || !connected) {
                seen = service.generation();
                std::lock_guard<std::mutex> hold(lock_);
                for (int which = 0; which < selection_count; ++which)
                    held_[which] = connected ? service.held(which) : HeldSelection{};
            }
            // A lost server took the selections with it; the next write connects again.
            if (!connected) return;
        }
    }

    std::mutex lock_;
    bool running_ = false;
    int wake_fd_ = -1;
    std::vector<Job> jobs_;
    HeldSelection held_[selection_count];
};

OwnSelections& own_selections() {
    // Never destroyed: the process ends with live threads and no static destructors.
    static auto* the_selections = new OwnSelections;
    return *the_selections;
}

void close_all_but(int kept) {
    if (kept > 0) syscall(SYS_close_range, 0u, static_cast<unsigned>(kept - 1), 0u);
    syscall(SYS_close_range, static_cast<unsigned>(kept + 1), UINT_MAX, 0u);
}

// The keeper: the child of a fork of a process with threads, detached from
// its session and its standard streams, on a connection of its own. It
// takes over at the same times as this process took them, which no
// longer works once another program took a selection since, and serves
// until it holds none. It says on ready whether it holds any.
[[noreturn]] void keep_serving(const std::vector<std::pair<int, HeldSelection>>& held, int ready) {
    setsid();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int signal_number : {SIGINT, SIGHUP, SIGPIPE}) sigaction(signal_number, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close_all_but(ready);
    int null = open("/dev/null", O_RDWR);
    for (int standard : {0, 1, 2}) dup2(null, standard);
    if (chdir("/") != 0) _exit(1);
    SelectionService service(connect_display());
    char held_any = 0;
    for (const auto& [which, selection] : held)
        if (service.take(which, selection.text, selection.since)) held_any = 1;
    if (::write(ready, &held_any, 1) < 0 || held_any == 0) _exit(0);
    close(ready);
    while (service.holds_any())
        if (!service.serve_for(std::chrono::hours(1), -1)) break;
    _exit(0);
}

}  // namespace

int read_selection(int32_t which, morvik_text_answer answer, void* context, morvik_message failure) {
    SigpipeBlocked quiet;
    Display display = connect_display();
    if (!display.connection)
        return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, error_text(X11Error::display_unreachable), failure);
    xcb_connection_t* c = display.connection.get();
    xcb_atom_t selection = selection_names(c)[which == 1 ? 1 : 0];
    std::vector<xcb_atom_t> atoms = intern_atoms(c, {"UTF8_STRING", "INCR", "MORVIK_SELECTION"});
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner) return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, error_text(X11Error::connection_lost), failure);
    std::string text;
    if (owner->owner != XCB_WINDOW_NONE) {
        xcb_window_t window = xcb_generate_id(c);
        uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, display.screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        // UTF-8 first; Latin-1 from owners that have only that.
        Conversion got = convert(c, window, selection, atoms[0], atoms[2], atoms[1], text);
        if (got == Conversion::refused) {
            got = convert(c, window, selection, XCB_ATOM_STRING, atoms[2], atoms[1], text);
            text = latin1_to_utf8(text);
        }
        if (got == Conversion::unanswered)
            return refused(MORVIK_REFUSED_DESKTOP, messages::x11_selection_unanswered, which, failure);
        if (got == Conversion::refused)
            return refused(MORVIK_REFUSED_DESKTOP, messages::x11_selection_not_text, which, failure);
    }
    answer(context, text.data(), text.size());
    return MORVIK_DONE;
}

int write_selection(int32_t which, const char* text, size_t size, morvik_message failure) {
    SigpipeBlocked quiet;
    std::optional<bool> taken =
        own_selections().write(which == 1 ? 1 : 0, std::make_shared<const std::string>(text, size));
    if (!taken)
        return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, error_text(X11Error::display_unreachable), failure);
    if (!*taken) return refused(MORVIK_REFUSED_DESKTOP, messages::x11_selection_not_taken, which, failure);
    return MORVIK_DONE;
}

void hand_over_selections() {
    std::vector<std::pair<int, HeldSelection>> held = own_selections().holding();
    if (held.empty()) return;
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    pid_t keeper = fork();
    if (keeper == 0) {
        close(ready[0]);
        keep_serving(held, ready[1]);
    }
    close(ready[1]);
    if (keeper > 0) {
        pollfd answered{ready[0], POLLIN, 0};
        char held_any = 0;
        if (poll(&answered, 1, keeper_wait_ms) == 1) (void)::read(ready[0], &held_any, 1);
    }
    close(ready[0]);
}

}  // namespace x11
