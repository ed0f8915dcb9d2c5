// The backend's pieces as one fresh process per run, the way a one-shot
// command will use them: morvik-wayland-driver ACTION... against WAYLAND_DISPLAY.
//   move X Y | button NAME down|up | wheel vertical|horizontal STEPS
//   key KEYSYM_NAME [MODS] (a press and release, the modifiers held as event flags)
//   type TEXT (UTF-8) | layout (which keymap the keyboard took: compositor or environment)
//   hold MODS (the modifiers of event flags, until the next hold or the end)
//   keydown|keyup KEYCODE (a key in its own right, by its keycode: evdev + 8)
//   wait (says "waiting", then keeps its devices until its standard input ends)
// Each action runs in order; the first failure ends the run with status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/events.h"
#include "platform/wayland/wayland_keyboard.h"
#include "platform/wayland/wayland_pointer.h"
#include "platform/wayland/wayland_text.h"

namespace {

using namespace wayland;

std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k) value = value << 6 | (utf8[i + k] & 0x3F);
        out.push_back(value);
        i += static_cast<size_t>(length);
    }
    return out;
}

uint64_t flags_of(const std::string& mods) {
    uint64_t mask = 0;
    if (mods.find("shift") != std::string::npos) mask |= platform::flag_shift;
    if (mods.find("ctrl") != std::string::npos) mask |= platform::flag_control;
    if (mods.find("alt") != std::string::npos) mask |= platform::flag_option;
    if (mods.find("super") != std::string::npos) mask |= platform::flag_command;
    return mask;
}

Button button_of(const std::string& name) {
    if (name == "right") return Button::right;
    if (name == "middle") return Button::middle;
    if (name == "back") return Button::back;
    if (name == "forward") return Button::forward;
    return Button::left;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    ConnectionRef connection = connect_compositor(
        nullptr, {Protocol::seat, Protocol::output, Protocol::xdg_output, Protocol::virtual_pointer,
                  Protocol::virtual_keyboard},
        why);
    if (!connection) return fail(why);
    OutputPlaces places;
    PointerDevice pointer;
    KeyboardRef keyboard;
    auto need_keyboard = [&]() {
        if (!keyboard) keyboard = open_keyboard(*connection, why);
        return keyboard != nullptr;
    };
    for (int i = 1; i < argc;) {
        std::string action = argv[i++];
        auto argument = [&]() -> std::string { return i < argc ? argv[i++] : ""; };
        platform::PostFailure failure;
        if (action == "move") {
            double x = std::atof(argument().c_str());
            double y = std::atof(argument().c_str());
            failure = move_pointer(*connection, places, pointer, {x, y});
        } else if (action == "button") {
            Button button = button_of(argument());
            failure = press_button(*connection, places, pointer, button, argument() == "down");
        } else if (action == "wheel") {
            WheelAxis axis = argument() == "horizontal" ? WheelAxis::horizontal : WheelAxis::vertical;
            failure = turn_wheel(*connection, places, pointer, axis, std::atoi(argument().c_str()));
        } else if (action == "wait") {
            std::printf("waiting\n");
            std::fflush(stdout);
            while (std::getchar() != EOF) {
            }
        } else if (action == "key" || action == "type" || action == "layout" || action == "hold" ||
                   action == "keydown" || action == "keyup") {
            if (!need_keyboard()) return fail(why);
            if (action == "keydown" || action == "keyup") {
                auto keycode = static_cast<xkb_keycode_t>(std::atoi(argument().c_str()));
                failure = press_key(*connection, *keyboard, keycode, action == "keydown");
            } else if (action == "layout") {
                std::printf("%s\n", keyboard->layout_source == KeymapSource::compositor ? "compositor" : "environment");
            } else if (action == "hold") {
                failure = hold_flags(*connection, *keyboard, flags_of(argument()));
            } else if (action == "type") {
                failure = type_text(*connection, *keyboard, code_points(argument()));
            } else {
                std::string name = argument();
                xkb_keysym_t keysym = keysym_from_name(name.c_str());
                if (keysym == XKB_KEY_NoSymbol) return fail("Touche inconnue : " + name);
                failure = hold_flags(*connection, *keyboard, flags_of(argument()));
                if (!failure) failure = press_keysym(*connection, *keyboard, keysym, true);
                if (!failure) failure = press_keysym(*connection, *keyboard, keysym, false);
                if (!failure) failure = hold_flags(*connection, *keyboard, 0);
            }
        } else {
            return fail("unknown action " + action);
        }
        if (failure) return fail(*failure);
    }
    if (keyboard) {
        if (platform::PostFailure failure = release_everything(*connection, *keyboard)) return fail(*failure);
    }
    return 0;
}
