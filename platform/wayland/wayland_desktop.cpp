/*
 * Holds the process's one Desktop behind a KeptConnection, which gets the test for a broken
 * connection and the way to make a new one. The entry points hand their callbacks to it, and what
 * they receive is the shared Desktop.
 */
#include "platform/wayland/wayland_desktop.h"

#include "platform/linux/shared/process_desktop.h"
#include "platform/messages.h"

namespace wayland {

namespace {

// What used the old connection goes before it: its objects are freed through it.
void forget(Desktop& desktop) {
    desktop.command_presses.clear();
    desktop.kept_presses.clear();
    // A keyboard that followed n layouts used n + 1 generations: from 0 with two follows it went
    // through 0, 1 and 2, so the next starts at 3.
    if (desktop.keyboard) desktop.layouts_of_gone_keyboards += desktop.keyboard->layouts_followed + 1;
    desktop.keyboard.reset();
    desktop.pointer = PointerDevice{};
    desktop.places = OutputPlaces{};
    desktop.connection.reset();
}

bool connect(Desktop& desktop, std::string& why) {
    // The old state goes even when connecting then fails, which leaves connection null.
    forget(desktop);
    desktop.connection = connect_compositor(nullptr, input_protocols, why);
    return desktop.connection != nullptr;
}

bool broken(Desktop& desktop) { return wayland::connection_broken(desktop.connection); }

constexpr platform::KeptConnection<Desktop> kept{broken, connect, messages::wayland_connection_closed.french};

}  // namespace

bool open_desktop(std::string& why) { return kept.open(why); }

bool with_desktop(const std::function<void(Desktop&)>& use, std::string& why) { return kept.with(use, why); }

bool with_desktop(const std::function<void(Desktop&)>& use) { return kept.with(use); }

void close_desktop(const std::function<void(Desktop&)>& last_use) { kept.close(last_use); }

uint64_t layout_generation(const Desktop& desktop) {
    return desktop.layouts_of_gone_keyboards + (desktop.keyboard ? desktop.keyboard->layouts_followed : 0);
}

KeyboardDevice* keyboard(Desktop& desktop, std::string& why) {
    // A failed opening leaves this null, so the next call tries again.
    if (!desktop.keyboard) desktop.keyboard = open_keyboard(*desktop.connection, why);
    return desktop.keyboard.get();
}

}  // namespace wayland
