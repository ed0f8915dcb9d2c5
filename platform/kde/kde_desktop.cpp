#include "platform/kde/kde_desktop.h"

#include "platform/kde/kde_layout_group.h"
#include "platform/linux/shared/process_desktop.h"
#include "platform/messages.h"

namespace kde {

namespace {

// What the commands need besides fake input, which is looked at apart.
constexpr std::initializer_list<wayland::Protocol> layout_protocols{wayland::Protocol::seat, wayland::Protocol::output,
                                                                    wayland::Protocol::xdg_output};

// What kwin shows a user who is asked to let the program use fake input.
constexpr const char* application_name = "morvik-input";
constexpr const char* authorisation_reason = "pilote le pointeur et le clavier pour un agent";

// What used the old connection goes before it: its objects are freed through it.
void forget(Desktop& desktop) {
    desktop.keymaps_of_gone_connections += desktop.keymap.generation + 1;
    desktop.clipboard = Clipboard{};
    desktop.keymap = CompositorKeymap{};
    desktop.bus.reset();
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
    desktop.connection = wayland::connect_compositor(nullptr, layout_protocols, why);
    if (!desktop.connection) return false;
    if (!desktop.connection->fake_input) {
        // kwin hides fake input from a program that it has not authorised;
        // another compositor has none to offer.
        why = messages::format(messages::wayland_protocol_missing, org_kde_kwin_fake_input_interface.name);
        if (desktop.connection->kde_globals) why = messages::format(messages::kde_fake_input_refused, why);
        desktop.connection.reset();
        return false;
    }
    org_kde_kwin_fake_input_authenticate(desktop.connection->fake_input.get(), application_name, authorisation_reason);
    if (!listen_to_keymap(*desktop.connection, desktop.keymap, why)) {
        desktop.connection.reset();
        return false;
    }
    return true;
}

bool broken(Desktop& desktop) { return wayland::connection_broken(desktop.connection); }

constexpr platform::KeptConnection<Desktop> kept{broken, connect, messages::wayland_connection_closed.french};

}  // namespace

bool open_desktop(std::string& why) { return kept.open(why); }

bool with_desktop(const std::function<void(Desktop&)>& use, std::string& why) { return kept.with(use, why); }

bool with_desktop(const std::function<void(Desktop&)>& use) { return kept.with(use); }

void close_desktop(const std::function<void(Desktop&)>& last_use) { kept.close(last_use); }

bool follow_layout(Desktop& desktop, std::string& why) {
    // A round trip, not a look at what has arrived: kwin sends a new keymap
    // when it reconfigures, but writes it out to its clients only later.
    if (!wayland::round_trip(*desktop.connection, why)) return false;
    if (group_count(desktop.keymap) > 1) use_group(desktop.keymap, layout_in_use(desktop.bus).value_or(0));
    return true;
}

uint64_t keymap_generation(const Desktop& desktop) {
    return desktop.keymaps_of_gone_connections + desktop.keymap.generation;
}

}  // namespace kde
