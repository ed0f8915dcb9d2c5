#include "platform/wayland/wayland_desktop.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/posix/sigpipe_blocked.h"

namespace wayland {

namespace {

constexpr std::chrono::seconds exit_lock_wait{1};

struct DesktopState {
    std::timed_mutex lock;
    std::atomic<bool> closed{false};
    Desktop desktop;  // no connection until one is opened
};

DesktopState& state() {
    // Never destroyed: the process ends with live threads and no static destructors.
    static DesktopState* the_state = new DesktopState;
    return *the_state;
}

// What used the old connection goes before it: its objects are freed through it.
void forget(Desktop& desktop) {
    desktop.command_presses.clear();
    desktop.keyboard.reset();
    desktop.pointer = PointerDevice{};
    desktop.places = OutputPlaces{};
    desktop.connection.reset();
}

bool connect(Desktop& desktop, std::string& why) {
    forget(desktop);
    desktop.connection = connect_compositor(nullptr, input_protocols, why);
    return desktop.connection != nullptr;
}

bool broken(const Desktop& desktop) {
    return !desktop.connection || wl_display_get_error(desktop.connection->display.get()) != 0;
}

}  // namespace

bool open_desktop(std::string& why) {
    platform::SigpipeBlocked quiet;
    DesktopState& s = state();
    std::lock_guard<std::timed_mutex> hold(s.lock);
    return connect(s.desktop, why);
}

bool with_desktop(const std::function<void(Desktop&)>& use, std::string& why) {
    platform::SigpipeBlocked quiet;
    DesktopState& s = state();
    std::lock_guard<std::timed_mutex> hold(s.lock);
    if (s.closed) {
        why = "La connexion au compositeur Wayland est fermée.";
        return false;
    }
    if (broken(s.desktop) && !connect(s.desktop, why)) return false;
    use(s.desktop);
    return true;
}

bool with_desktop(const std::function<void(Desktop&)>& use) {
    std::string why;
    return with_desktop(use, why);
}

void close_desktop(const std::function<void(Desktop&)>& last_use) {
    platform::SigpipeBlocked quiet;
    DesktopState& s = state();
    std::unique_lock<std::timed_mutex> hold(s.lock, exit_lock_wait);
    // Refused from now on, also when the lock could not be had in time.
    bool was_closed = s.closed.exchange(true);
    if (!hold.owns_lock() || was_closed) return;
    if (!broken(s.desktop)) last_use(s.desktop);
}

KeyboardDevice* keyboard(Desktop& desktop, std::string& why) {
    if (!desktop.keyboard) desktop.keyboard = open_keyboard(*desktop.connection, why);
    return desktop.keyboard.get();
}

}  // namespace wayland
