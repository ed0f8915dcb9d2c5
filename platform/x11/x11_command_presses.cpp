#include "platform/x11/x11_command_presses.h"

#include <algorithm>
#include <variant>

#include "platform/x11/x11_fake_keys.h"
#include "platform/x11/x11_pointer_actions.h"

namespace x11 {

namespace {

void note(CommandPresses& presses, PressedInput input, bool down) {
    auto same = [&](const PressedInput& held) { return held.is_button == input.is_button && held.code == input.code; };
    auto found = std::find_if(presses.down.begin(), presses.down.end(), same);
    if (down && found == presses.down.end()) presses.down.push_back(input);
    // A release of what an earlier command held is not this command's.
    if (!down && found != presses.down.end()) presses.down.erase(found);
}

}  // namespace

void note_presses(CommandPresses& presses, const platform::Event& event) {
    if (const auto* pointer = std::get_if<platform::PointerAction>(&event.action)) {
        if (works_button(pointer->type)) note(presses, {true, pointer->x_button}, presses_button(pointer->type));
    } else if (const auto* key = std::get_if<platform::KeyAction>(&event.action)) {
        if (!key->text) note(presses, {false, key->keycode}, key->down);
    }
}

void release_presses(xcb_connection_t* connection, CommandPresses& presses) {
    for (auto held = presses.down.rbegin(); held != presses.down.rend(); ++held) {
        if (held->is_button)
            release_button(connection, held->code);
        else
            send_key(connection, held->code, false);
    }
    presses.down.clear();
}

}  // namespace x11
