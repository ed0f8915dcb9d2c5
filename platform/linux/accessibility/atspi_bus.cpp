/*
 * Finds the accessibility bus and connects to it. open_accessibility_bus first turns accessibility
 * on through the session bus, gathers addresses from the launcher and then from its sockets, and
 * returns the first that connect can start. keep_bus_hint runs on that address alone, before the
 * connection is handed over. A missing session bus is no failure in itself: the sockets are still
 * tried.
 */
#include "platform/linux/accessibility/atspi_bus.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/messages.h"

namespace atspi {

namespace {

constexpr const char* launcher = "org.a11y.Bus";
constexpr const char* launcher_path = "/org/a11y/bus";

// Applications read IsEnabled when they start (some expose nothing without it).
void enable_accessibility(sd_bus* session) {
    // A service that does not answer the read is not written to either.
    int enabled = 0;
    platform::SdBusError error;
    if (sd_bus_get_property_trivial(session, launcher, launcher_path, "org.a11y.Status", "IsEnabled", error.get(), 'b',
                                    &enabled) < 0 ||
        enabled != 0)
        return;
    platform::SdBusError refused;
    sd_bus_set_property(session, launcher, launcher_path, "org.a11y.Status", "IsEnabled", refused.get(), "b", 1);
}

// The launcher's address on the session bus.
std::optional<std::string> launcher_address(sd_bus* session) {
    platform::SdBusError error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(session, launcher, launcher_path, launcher, "GetAddress", error.get(), &reply, "") < 0)
        return std::nullopt;
    platform::SdBusMessageRef owned(reply);
    const char* address = nullptr;
    // The string belongs to the reply, so it is copied before owned frees it.
    if (sd_bus_message_read(reply, "s", &address) < 0 || address == nullptr || *address == '\0') return std::nullopt;
    return std::string(address);
}

// The launcher's sockets in the runtime folder: with the display's number
// (at-spi 2.46 and before) or without.
std::vector<std::string> socket_addresses() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return {};
    std::vector<std::string> places;
    std::string folder = std::string(runtime) + "/at-spi/";
    if (const char* display = std::getenv("DISPLAY")) {
        // A DISPLAY of ":0.0" gives "0" and so bus_0; "host:1" gives bus_1. Without a colon there
        // is no number and just the plain name is tried.
        std::string number(display);
        size_t colon = number.rfind(':');
        if (colon != std::string::npos) {
            number = number.substr(colon + 1);
            number = number.substr(0, number.find('.'));
            places.push_back(folder + "bus_" + number);
        }
    }
    places.push_back(folder + "bus");
    std::vector<std::string> addresses;
    for (const std::string& place : places)
        if (access(place.c_str(), F_OK) == 0) addresses.push_back("unix:path=" + place);
    return addresses;
}

platform::SdBusRef connect(const std::string& address, int& status) {
    sd_bus* bus = nullptr;
    status = sd_bus_new(&bus);
    // Owned before status is looked at, so each failing step below frees the bus.
    platform::SdBusRef owned(bus);
    if (status < 0) return nullptr;
    if ((status = sd_bus_set_address(bus, address.c_str())) < 0) return nullptr;
    // A message bus wants a Hello before anything else; this makes sd_bus_start send it.
    if ((status = sd_bus_set_bus_client(bus, 1)) < 0) return nullptr;
    if ((status = sd_bus_start(bus)) < 0) return nullptr;
    return owned;
}

// Sets the desktop's hint where it has none or names a bus that no longer answers.
void keep_bus_hint(const morvik_elements_query& query, const std::string& address) {
    if (query.read_bus_hint == nullptr || query.write_bus_hint == nullptr) return;
    char current[1024] = "";
    if (query.read_bus_hint({current, sizeof current}) != 0) {
        if (address == current) return;
        int status = 0;
        // The trial connection is dropped at once; what counts is whether it could be made.
        if (connect(current, status)) return;  // another bus, alive: the desktop's choice
    }
    query.write_bus_hint(address.c_str());
}

}  // namespace

platform::SdBusRef open_accessibility_bus(const morvik_elements_query& query, std::string& why) {
    std::vector<std::string> addresses;
    sd_bus* session = nullptr;
    if (sd_bus_open_user(&session) >= 0) {
        platform::SdBusRef owned(session);
        enable_accessibility(session);
        if (std::optional<std::string> address = launcher_address(session)) addresses.push_back(*address);
    }
    for (const std::string& address : socket_addresses()) addresses.push_back(address);
    // Keeps the outcome of the last address tried, for the message when none connects.
    int status = 0;
    for (const std::string& address : addresses) {
        platform::SdBusRef bus = connect(address, status);
        if (!bus) continue;
        keep_bus_hint(query, address);
        return bus;
    }
    platform::SdBusError none;
    // Having found no address and having found some that refuse are told apart.
    why = addresses.empty() ? std::string(messages::accessibility_bus_missing.french)
                            : messages::format(messages::accessibility_bus_unreachable, none.text(status));
    return nullptr;
}

}  // namespace atspi
