#include "platform/gnome/gnome_desktop.h"

#include <poll.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/linux/shared/process_desktop.h"
#include "platform/messages.h"

namespace gnome {

namespace {

constexpr std::chrono::seconds keyboard_wait{2};
constexpr std::chrono::milliseconds keyboard_poll{5};
// How long the bus's reader sleeps at most before it looks whether the
// session is still the same (or the process is ending).
constexpr std::chrono::milliseconds idle_look{200};

// What the layout and the outputs hold goes before the connection that made them.
void forget(Desktop& desktop) {
    desktop.command_presses.clear();
    desktop.kept_presses.clear();
    desktop.flag_keys.clear();
    desktop.last_position.reset();
    desktop.users_clipboard.reset();
    desktop.layouts_of_gone_connections += desktop.layout.changes;
    desktop.layout = Layout{};
    desktop.places = wayland::OutputPlaces{};
    desktop.connection.reset();
    desktop.session.reset();
}

bool has_keyboard(const wayland::Connection& connection) {
    return (connection.seat_capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
}

// A seat with no keyboard of its own (a compositor without input devices)
// has one once the session's has joined it, which the compositor tells soon.
bool wait_for_keyboard(wayland::Connection& connection, std::string& why) {
    auto give_up = std::chrono::steady_clock::now() + keyboard_wait;
    while (!has_keyboard(connection)) {
        if (!wayland::round_trip(connection, why)) return false;
        if (std::chrono::steady_clock::now() >= give_up) break;
        if (!has_keyboard(connection)) std::this_thread::sleep_for(keyboard_poll);
    }
    return true;
}

bool broken(Desktop& desktop);

// The session owns the clipboard that it put back for the user (and text
// being pasted): it must answer each client that pastes, also while no
// command runs. This thread reads the bus whenever it brings something.
void answer_the_bus() {
    platform::ProcessDesktop<Desktop>& process = platform::process_desktop<Desktop>();
    for (;;) {
        int descriptor = -1;
        process.with([](Desktop& desktop) { return !broken(desktop); },
                     [&](Desktop& desktop) { descriptor = desktop.session->bus_descriptor(); });
        if (process.closed()) return;
        if (descriptor < 0) {
            std::this_thread::sleep_for(idle_look);
            continue;
        }
        pollfd readable{descriptor, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(idle_look.count())) > 0)
            process.with([](Desktop&) { return true; }, [](Desktop& desktop) {
                if (desktop.session) (void)desktop.session->alive();
            });
    }
}

bool connect(Desktop& desktop, std::string& why) {
    static std::once_flag answering;
    forget(desktop);
    desktop.session = RemoteSession::connect(why);
    if (desktop.session)
        desktop.connection = wayland::connect_compositor(
            nullptr, {wayland::Protocol::seat, wayland::Protocol::output, wayland::Protocol::xdg_output}, why);
    if (desktop.connection) {
        bool keyboard = has_keyboard(*desktop.connection);
        if (desktop.session->start(
                keyboard ? RemoteSession::SeatKeyboard::present : RemoteSession::SeatKeyboard::absent, why) &&
            (keyboard || wait_for_keyboard(*desktop.connection, why)) &&
            follow_layout(*desktop.connection, desktop.layout, why)) {
            std::call_once(answering, [] { std::thread(answer_the_bus).detach(); });
            return true;
        }
    }
    forget(desktop);
    return false;
}

bool broken(Desktop& desktop) {
    return wayland::connection_broken(desktop.connection) || !desktop.session || !desktop.session->alive();
}

constexpr platform::KeptConnection<Desktop> kept{broken, connect, messages::gnome_session_closed.french};

}  // namespace

bool open_desktop(std::string& why) { return kept.open(why); }

bool with_desktop(const std::function<void(Desktop&)>& use, std::string& why) { return kept.with(use, why); }

bool with_desktop(const std::function<void(Desktop&)>& use) { return kept.with(use); }

void close_desktop(const std::function<void(Desktop&)>& last_use) {
    kept.close([&](Desktop& desktop) {
        last_use(desktop);
        // The session ends with its connection, now.
        desktop.session.reset();
    });
}

uint64_t layout_generation(const Desktop& desktop) { return desktop.layouts_of_gone_connections + desktop.layout.changes; }

std::optional<wayland::MainOutput> main_monitor(Desktop& desktop, std::string& why) {
    return wayland::main_output(*desktop.connection, desktop.places, why);
}

}  // namespace gnome
