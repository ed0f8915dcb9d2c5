// The one desktop connection of a process, as both real backends keep it:
// shared by every thread under one lock, with SIGPIPE held off around each
// use, and closed for good at the end of the process.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "platform/linux/shared/sigpipe_blocked.h"

namespace platform {

template <typename Desktop>
class ProcessDesktop {
public:
    // Runs use on the desktop under the lock, once ready(desktop) has made
    // sure that it works (reconnecting if need be). False without calling use
    // when ready says it cannot, or once the desktop is closed.
    template <typename Ready, typename Use>
    bool with(Ready&& ready, Use&& use) {
        SigpipeBlocked quiet;
        std::lock_guard<std::timed_mutex> hold(lock_);
        if (closed_) return false;
        if (!ready(desktop_)) return false;
        use(desktop_);
        return true;
    }

    // For the end of the process, from any thread: runs last_use when
    // working(desktop) says the connection still works, then refuses every
    // later use. Waits for the lock a limited time only, so a thread stuck on
    // an unresponsive server cannot keep the process alive.
    template <typename Working, typename Use>
    void close(Working&& working, Use&& last_use) {
        SigpipeBlocked quiet;
        std::unique_lock<std::timed_mutex> hold(lock_, std::chrono::seconds(1));
        // Refused from now on, also when the lock could not be had in time.
        bool was_closed = closed_.exchange(true);
        if (!hold.owns_lock() || was_closed) return;
        if (working(desktop_)) last_use(desktop_);
    }

    bool closed() const { return closed_; }

    // with() for a desktop kept connected: a connection that broken() finds
    // broken is replaced by connect() first, so the first use after the
    // server came back finds it. Once the desktop is closed, why is closed_message.
    template <typename Broken, typename Connect, typename Use>
    bool with_connected(Broken&& broken, Connect&& connect, Use&& use, std::string& why, const char* closed_message) {
        auto ready = [&](Desktop& desktop) { return !broken(desktop) || connect(desktop, why); };
        if (with(ready, use)) return true;
        if (closed()) why = closed_message;
        return false;
    }

private:
    std::timed_mutex lock_;
    std::atomic<bool> closed_{false};
    Desktop desktop_;  // no connection until the first use that can open one
};

// Never destroyed: the process ends with live threads and no static destructors.
template <typename Desktop>
ProcessDesktop<Desktop>& process_desktop() {
    static auto* the_desktop = new ProcessDesktop<Desktop>;
    return *the_desktop;
}

// A backend's with_desktop: runs use on its desktop; false, with why, when
// that cannot be reached.
template <typename Desktop>
using WithDesktop = bool (*)(const std::function<void(Desktop&)>& use, std::string& why);

// The functions of a backend's desktop.h over its process desktop, kept
// connected: connect() opens it afresh (false, with why, when it cannot),
// broken() tells that it no longer works.
template <typename Desktop>
struct KeptConnection {
    bool (*broken)(Desktop&);
    bool (*connect)(Desktop&, std::string& why);
    const char* closed_message;  // why a use is refused once the process is ending

    bool open(std::string& why) const {
        return process_desktop<Desktop>().with([&](Desktop& desktop) { return connect(desktop, why); },
                                               [](Desktop&) {});
    }

    bool with(const std::function<void(Desktop&)>& use, std::string& why) const {
        return process_desktop<Desktop>().with_connected(broken, connect, use, why, closed_message);
    }

    bool with(const std::function<void(Desktop&)>& use) const {
        std::string why;
        return with(use, why);
    }

    void close(const std::function<void(Desktop&)>& last_use) const {
        process_desktop<Desktop>().close([this](Desktop& desktop) { return !broken(desktop); }, last_use);
    }
};

}  // namespace platform
