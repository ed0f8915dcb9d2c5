/*
 * Asks kwin over the session bus which layout is in use. The connection is opened at the first
 * call and kept in the caller's bus for later ones; a failed call or an unreadable reply gives
 * none.
 */
#include "platform/kde/kde_layout_group.h"

namespace kde {

std::optional<uint32_t> layout_in_use(platform::SdBusRef& bus) {
    if (!bus) {
        sd_bus* opened = nullptr;
        if (sd_bus_open_user(&opened) < 0) return std::nullopt;
        bus.reset(opened);
    }
    platform::SdBusError error;
    sd_bus_message* reply = nullptr;
    int status = sd_bus_call_method(bus.get(), "org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts", "getLayout",
                                    error.get(), &reply, "");
    platform::SdBusMessageRef answer(reply);
    uint32_t index = 0;
    if (status < 0 || sd_bus_message_read(answer.get(), "u", &index) < 0) return std::nullopt;
    return index;
}

}  // namespace kde
