// The accessibility module's entry: the reader, for the program's version only.
#include "platform/linux/accessibility/atspi_module.h"
#include "platform/linux/accessibility/atspi_reader.h"
#include "platform/messages.h"

namespace {

int read_elements(const morvik_elements_query* query, morvik_elements_answer* answer, morvik_message failure) {
    try {
        return atspi::read_elements(*query, *answer, failure);
    } catch (...) {
        // Nothing that throws crosses into the program.
        platform::write_message(failure, messages::out_of_memory.french);
        return 1;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) morvik_read_elements_function morvik_accessibility_module(
    uint32_t version) noexcept {
    return version == accessibility_module_version ? read_elements : nullptr;
}
