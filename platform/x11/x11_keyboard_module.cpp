// The loadable keyboard module: the table of the keyboard libraries'
// functions, bound by the loader to the libraries that the module needs.
#include "platform/x11/x11_keyboard_libraries.h"

namespace {

constexpr morvik_keyboard_functions functions{
#define MORVIK_KEYBOARD_ADDRESS(result, name, parameters, arguments) &name,
    MORVIK_KEYBOARD_FUNCTIONS(MORVIK_KEYBOARD_ADDRESS)
#undef MORVIK_KEYBOARD_ADDRESS
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const morvik_keyboard_functions* morvik_keyboard_module(
    uint32_t version) noexcept {
    return version == keyboard_module_version ? &functions : nullptr;
}
