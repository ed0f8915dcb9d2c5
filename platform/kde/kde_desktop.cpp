#include "platform/kde/kde_desktop.h"

#include "platform/linux/shared/process_desktop.h"
#include "platform/messages.h"

namespace kde {

namespace {

// What kwin shows a user who is asked to let the program use fake input.
constexpr const char* application_name = "morvik-input";
constexpr const char* authorisation_reason = "pilote le pointeur et le clavier pour un agent";

// What used the old connection goes before it: its objects are freed through it.
void forget(Desktop& desktop) {
    desktop.keymaps_of_gone_connections += desktop.keymap.generation + 1;
    desktop.clipboard = Clipboard{};
    desktop.keymap = CompositorKeymap{};
    desktop.places = wayland::OutputPlaces{};
    desktop.last_position.reset();
    desktop.pointer_announced = false;
    desktop.command_presses.clear();
    desktop.kept_presses.clear();
    desktop.flag_keys.clear();
    desktop.flags_held = 0;
    desktop.connection.reset();
}

bool connect(Desktop& desktop, std::string& why) {
    forget(desktop);
    desktop.connection = wayland::connect_compositor(nullptr, input_protocols, why);
    if (!desktop.connection) {
        // kwin hides fake input from a program that it has not authorised.
        if (why.find(org_kde_kwin_fake_input_interface.name) != std::string::npos)
            why = messages::format(messages::kde_fake_input_refused, why);
        return false;
    }
    org_kde_kwin_fake_input_authenticate(desktop.connection->fake_input.get(), application_name, authorisation_reason);
    if (!listen_to_keymap(*desktop.connection, desktop.keymap, why)) {
        desktop.connection.reset();
        return false;
    }
    return true;
}

bool broken(const Desktop& desktop) {
    return !desktop.connection || wl_display_get_error(desktop.connection->display.get()) != 0;
}

}  // namespace

bool open_desktop(std::string& why) {
    return platform::process_desktop<Desktop>().with([&](Desktop& desktop) { return connect(desktop, why); },
                                                     [](Desktop&) {});
}

bool with_desktop(const std::function<void(Desktop&)>& use, std::string& why) {
    return platform::process_desktop<Desktop>().with_connected(broken, connect, use, why,
                                                               messages::wayland_connection_closed.french);
}

bool with_desktop(const std::function<void(Desktop&)>& use) {
    std::string why;
    return with_desktop(use, why);
}

void close_desktop(const std::function<void(Desktop&)>& last_use) {
    platform::process_desktop<Desktop>().close([](const Desktop& desktop) { return !broken(desktop); }, last_use);
}

uint64_t keymap_generation(const Desktop& desktop) {
    return desktop.keymaps_of_gone_connections + desktop.keymap.generation;
}

}  // namespace kde
