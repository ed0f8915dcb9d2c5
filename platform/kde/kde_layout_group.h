// Which layout of several the user is typing with on kwin: kwin's keyboard
// layouts service on the session bus (org.kde.keyboard, /Layouts), which kwin
// offers while the user has more than one layout. Looked at before each key
// command, so a switch (Meta+Space, the panel's indicator) is followed.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/linux/shared/sd_bus_refs.h"

namespace kde {

// The index of the layout in use; none when kwin does not tell it (one
// layout only: no service), or the bus cannot be had (bus stays null then
// and is tried again at the next look).
std::optional<uint32_t> layout_in_use(platform::SdBusRef& bus);

}  // namespace kde
