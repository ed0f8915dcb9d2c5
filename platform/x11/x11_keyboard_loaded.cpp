// The installed program reaches the keyboard's libraries through the keyboard
// module (x11_keyboard_libraries.h), loaded by the first call of one of their
// functions: each is defined here under its own name and passes the call on
// to the module's table.
#include <xcb/xcbext.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/linux/module_places.h"
#include "platform/messages.h"
#include "platform/x11/x11_keyboard_libraries.h"

// The extensions' names as XCB keeps them. The program has them from the start,
// so that a connection asks the server for every extension at once, before the
// module is loaded; the libraries, loaded later, take these as theirs (the
// program's symbols come first), as they take a copy that the program holds
// when it is linked to them.
extern "C" {
xcb_extension_t xcb_xkb_id{"XKEYBOARD", 0};
xcb_extension_t xcb_input_id{"XInputExtension", 0};
}

namespace {

[[noreturn]] void cannot_go_on(const std::string& message) {
    // Nothing of the keyboard has been used yet: nothing of it is to be put back.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::_Exit(1);
}

const morvik_keyboard_functions& load_module() {
    constexpr const char* what = messages::keyboard_module_name.french;
    std::string why;
    std::optional<platform::OpenedModule> module =
        platform::open_module(MORVIK_KEYBOARD_MODULE_FILE, MORVIK_KEYBOARD_MODULE_ENTRY, what, why);
    if (!module) cannot_go_on(why);
    auto entry = reinterpret_cast<morvik_keyboard_module_function>(module->entry);
    const morvik_keyboard_functions* functions = entry != nullptr ? entry(keyboard_module_version) : nullptr;
    if (functions == nullptr) cannot_go_on(platform::close_other_version(*module, what));
    return *functions;
}

const morvik_keyboard_functions& keyboard_functions() {
    // Loaded once, whichever thread comes first; the others wait for it.
    static const morvik_keyboard_functions& functions = load_module();
    return functions;
}

}  // namespace

// Hidden: the libraries, once loaded, find their own functions, not these.
extern "C" {
#define MORVIK_KEYBOARD_FORWARD(result, name, parameters, arguments) \
    __attribute__((visibility("hidden"))) result name parameters { return keyboard_functions().name arguments; }
MORVIK_KEYBOARD_FUNCTIONS(MORVIK_KEYBOARD_FORWARD)
#undef MORVIK_KEYBOARD_FORWARD
}
