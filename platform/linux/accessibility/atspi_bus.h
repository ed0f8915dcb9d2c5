// The accessibility bus: where it is, and what makes applications join it.
#pragma once

#include <optional>
#include <string>

#include "platform/linux/accessibility/atspi_module.h"
#include "platform/linux/shared/sd_bus_refs.h"

namespace atspi {

// A connection to the accessibility bus; none, with why in French. On the
// way, as applications that start later read them: the session's
// org.a11y.Status IsEnabled set true, and the desktop's hint of the bus
// (query's functions) set where it has none or names a bus that is gone.
platform::SdBusRef open_accessibility_bus(const morvik_elements_query& query, std::string& why);

}  // namespace atspi
