// The simulated desktop has no applications, so no accessibility tree.
#include "platform/accessibility.h"
#include "platform/messages.h"

namespace platform {

ElementsReading read_accessible_elements(ElementScope, size_t, ElementBounds) {
    return {std::nullopt, messages::accessibility_unsupported.french, true};
}

}  // namespace platform
