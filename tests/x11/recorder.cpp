// A small X client for the tests: a window that logs the input it receives.
//
//   morvik-x11-recorder X Y WIDTH HEIGHT [--lag=MS] [--ping] [--managed=TITLE]
//
// Opens an override-redirect window at that root geometry (no window manager
// moves it), takes the keyboard focus, and writes one line per event on
// standard output, flushed at once:
//
//   ready window=0xW
//   press button=B x=X y=Y root=RX,RY state=0xS
//   release button=B x=X y=Y root=RX,RY state=0xS
//   motion x=X y=Y root=RX,RY state=0xS
//   key-press keycode=K keysym=0xKS state=0xS text="T"
//   key-release keycode=K keysym=0xKS state=0xS text="T"
//   sync
//
// x, y are window coordinates, root the root window's; state is the X state
// field of the event (modifiers and buttons held before it). keysym and text
// are what the key gives through the keyboard's current XKB keymap in that
// state: text is UTF-8, with \\, \" and bytes up to 0x20 (space) or 0x7f
// written as \xNN, so that no field holds a space.
//
// With --lag, keys are decoded as by a client that applies keymap changes MS
// milliseconds late (MS > 0), or that reads its key events -MS late, with the
// keymap changes that came meanwhile (MS < 0): a key of server time t gets the
// keymap in effect at t - MS. With --ping the window lists _NET_WM_PING in its
// WM_PROTOCOLS and answers pings (to the root window) once it has logged
// every key before them; one that reads keys late answers as late.
//
// With --managed the window is an ordinary top-level one that the window
// manager frames and places (asked for that position), titled TITLE, of
// class MorvikRecorder, with its process id.
//
// "ready" comes once the window is mapped and focused. "sync" answers a client
// message sent to the window: every event that the server generated before
// that message has been logged above it. A line "sync" on standard input
// makes the recorder send that message itself, for a test that has no X
// connection of its own. The recorder runs until it is killed or its X
// server goes away.
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/x11_xkb_protocol.h"
#include "tests/x11/marker.h"
#include "tests/x11/x_screen.h"

namespace {

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const noexcept { xkb_keymap_unref(keymap); }
};
struct StateDeleter {
    void operator()(xkb_state* state) const noexcept { xkb_state_unref(state); }
};
struct ContextDeleter {
    void operator()(xkb_context* context) const noexcept { xkb_context_unref(context); }
};

struct Keyboard {
    std::unique_ptr<xkb_context, ContextDeleter> context;
    int32_t device = -1;
    uint8_t first_event = 0;
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap;
    std::unique_ptr<xkb_state, StateDeleter> state;
};

void load_keymap(xcb_connection_t* connection, Keyboard& keyboard) {
    keyboard.state.reset();
    keyboard.keymap.reset(xkb_x11_keymap_new_from_device(keyboard.context.get(), connection, keyboard.device,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (keyboard.keymap) keyboard.state.reset(xkb_state_new(keyboard.keymap.get()));
}

// Keys are decoded as a client of the core keyboard decodes them, with its
// keymap reloaded whenever the server changes it.
Keyboard open_keyboard(xcb_connection_t* connection) {
    Keyboard keyboard;
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &keyboard.first_event,
                                     nullptr))
        return keyboard;
    keyboard.context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    keyboard.device = xkb_x11_get_core_keyboard_device_id(connection);
    constexpr uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                               XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                               XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                               XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    xcb_xkb_select_events_aux(connection, XCB_XKB_ID_USE_CORE_KBD, events, 0, 0, parts, parts, &details);
    load_keymap(connection, keyboard);
    return keyboard;
}

std::string escaped(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7f || c == '\\' || c == '"') {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void log_key(const xcb_key_press_event_t& key, xkb_state* state) {
    const char* what = (key.response_type & 0x7f) == XCB_KEY_PRESS ? "key-press" : "key-release";
    xkb_keysym_t keysym = XKB_KEY_NoSymbol;
    char text[64] = "";
    if (state) {
        xkb_state_update_mask(state, key.state & 0xff, 0, 0, 0, 0, (key.state >> 13) & 3);
        keysym = xkb_state_key_get_one_sym(state, key.detail);
        xkb_state_key_get_utf8(state, key.detail, text, sizeof text);
    }
    std::printf("%s keycode=%u keysym=0x%x state=0x%x text=\"%s\"\n", what, key.detail, keysym, key.state,
                escaped(text).c_str());
}

// Keys decoded with the keymap in effect lag milliseconds before them.
struct LaggedKeys {
    struct TimedKeymap {
        int64_t from;  // server time of the change
        std::unique_ptr<xkb_keymap, KeymapDeleter> keymap;
    };
    int64_t lag = 0;
    std::deque<TimedKeymap> keymaps;             // in time order
    std::deque<xcb_key_press_event_t> waiting;  // keys whose keymap may still come
    int64_t seen_until = 0;                     // no change before this one is still to come

    void note_keymap(xcb_connection_t* connection, Keyboard& keyboard, int64_t time) {
        keymaps.push_back({time, std::unique_ptr<xkb_keymap, KeymapDeleter>(xkb_x11_keymap_new_from_device(
                                     keyboard.context.get(), connection, keyboard.device,
                                     XKB_KEYMAP_COMPILE_NO_FLAGS))});
        seen_until = std::max(seen_until, time);
        log_decided();
    }
    void note_key(const xcb_key_press_event_t& key) {
        waiting.push_back(key);
        seen_until = std::max<int64_t>(seen_until, key.time);
        log_decided();
    }
    // Before anything else is logged, and at a sync: all of them, with what has come.
    void log_all() {
        while (!waiting.empty()) log_first();
    }

private:
    void log_decided() {
        while (!waiting.empty() && waiting.front().time - lag <= seen_until) log_first();
    }
    void log_first() {
        // Keys come in time order: a keymap replaced before this key is no later key's.
        int64_t at = static_cast<int64_t>(waiting.front().time) - lag;
        while (keymaps.size() > 1 && keymaps[1].from <= at) keymaps.erase(keymaps.begin());
        xkb_keymap* keymap = keymaps.front().keymap.get();
        std::unique_ptr<xkb_state, StateDeleter> state(keymap ? xkb_state_new(keymap) : nullptr);
        log_key(waiting.front(), state.get());
        waiting.pop_front();
    }
};

struct Pings {
    xcb_atom_t protocols = XCB_NONE;
    xcb_atom_t ping = XCB_NONE;  // NONE: not offered
};

xcb_atom_t atom_named(xcb_connection_t* connection, const std::string& name) {
    Owned<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    return atom ? atom->atom : xcb_atom_t{XCB_NONE};
}

Pings offer_pings(xcb_connection_t* connection, xcb_window_t window) {
    Pings pings{atom_named(connection, "WM_PROTOCOLS"), atom_named(connection, "_NET_WM_PING")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, pings.protocols, XCB_ATOM_ATOM, 32, 1,
                        &pings.ping);
    return pings;
}

struct LatePing {
    std::chrono::steady_clock::time_point due;
    xcb_client_message_event_t message;
};

bool is_ping(const Pings& pings, const xcb_client_message_event_t& message) {
    return pings.ping != XCB_NONE && message.type == pings.protocols && message.data.data32[0] == pings.ping;
}

// As a window manager's clients answer: the same message, to the root window.
void answer_ping(xcb_connection_t* connection, xcb_window_t root, xcb_client_message_event_t message) {
    message.response_type = XCB_CLIENT_MESSAGE;
    message.window = root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// Keys and keymap changes go to lagged.
bool taken_by(LaggedKeys& lagged, xcb_connection_t* connection, Keyboard& keyboard, xcb_generic_event_t* event) {
    uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        lagged.note_key(*reinterpret_cast<xcb_key_press_event_t*>(event));
    } else if (type == keyboard.first_event) {
        // Every XKB event has its time at the same place.
        lagged.note_keymap(connection, keyboard, reinterpret_cast<xcb_xkb_map_notify_event_t*>(event)->time);
    } else if (type != XCB_MAPPING_NOTIFY) {  // the XKB notices tell the same, with a time
        return false;
    }
    return true;
}

void log_button(const char* what, const xcb_button_press_event_t& e) {
    std::printf("%s button=%u x=%d y=%d root=%d,%d state=0x%x\n", what, e.detail, e.event_x, e.event_y, e.root_x,
                e.root_y, e.state);
}

void log_motion(const xcb_motion_notify_event_t& e) {
    std::printf("motion x=%d y=%d root=%d,%d state=0x%x\n", e.event_x, e.event_y, e.root_x, e.root_y, e.state);
}

// What a window manager reads of a top-level window: its title, class and
// process, that it takes the focus, and that its position is the one asked for.
void describe_managed(xcb_connection_t* connection, xcb_window_t window, const std::string& title) {
    auto atom = [&](const char* name) {
        Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    auto length = static_cast<uint32_t>(title.size());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, length,
                        title.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, length,
                        title.data());
    const char classes[] = "morvik-recorder\0MorvikRecorder";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof classes, classes);
    auto pid = static_cast<uint32_t>(getpid());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // WM_HINTS: the input flag, set; WM_NORMAL_HINTS: a position and size the user asked for.
    uint32_t hints[9] = {1, 1};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    uint32_t size_hints[18] = {1 | 2};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        18, size_hints);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT [--lag=MS] [--ping] [--managed=TITLE]\n", argv[0]);
        return 2;
    }
    // A log that nobody reads for a while (a test reading it only after a
    // long text) must not stop the recorder from reading its events and
    // answering pings: room for some thousand characters' worth.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    // Static: the reader of standard input below may use it until the
    // process ends, and it is still held when main returns and the leak
    // checker of a sanitized build looks.
    static int screen_number = 0;
    static xcb_connection_t* const connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_t* screen = x11_test::named_screen(connection, screen_number);
    Keyboard keyboard = open_keyboard(connection);
    std::optional<LaggedKeys> lagged;
    bool answers_pings = false;
    std::optional<std::string> managed_title;
    for (int i = 5; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--ping") answers_pings = true;
        if (option.rfind("--managed=", 0) == 0) managed_title = option.substr(10);
        if (option.rfind("--lag=", 0) == 0 && keyboard.context) {
            lagged.emplace();
            lagged->lag = std::atol(option.c_str() + 6);
            lagged->note_keymap(connection, keyboard, 0);
        }
    }

    xcb_window_t window = xcb_generate_id(connection);
    uint32_t values[] = {
        screen->white_pixel, managed_title ? 0u : 1u,
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
            XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(std::atoi(argv[1])),
                      static_cast<int16_t>(std::atoi(argv[2])), static_cast<uint16_t>(std::atoi(argv[3])),
                      static_cast<uint16_t>(std::atoi(argv[4])), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    if (managed_title) describe_managed(connection, window, *managed_title);
    Pings pings;
    if (answers_pings) pings = offer_pings(connection, window);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    std::thread([window] {
        char line[64];
        while (std::fgets(line, sizeof line, stdin) != nullptr)
            if (std::strcmp(line, "sync\n") == 0) x11_test::send_marker(connection, window);
    }).detach();

    std::deque<LatePing> late_pings;
    bool mapped = false;
    pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        while (!late_pings.empty() && late_pings.front().due <= std::chrono::steady_clock::now()) {
            lagged->log_all();
            answer_ping(connection, screen->root, late_pings.front().message);
            late_pings.pop_front();
            std::fflush(stdout);
        }
        Owned<xcb_generic_event_t> event{xcb_poll_for_event(connection)};
        if (!event) {
            if (xcb_connection_has_error(connection)) break;
            int wait = -1;
            // A window manager that is still starting may drop the request
            // to map the window: it is asked again until the window shows.
            if (managed_title && !mapped) {
                xcb_map_window(connection, window);
                xcb_flush(connection);
                wait = 100;
            }
            if (!late_pings.empty())
                wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            late_pings.front().due - std::chrono::steady_clock::now())
                                            .count()) +
                       1;
            poll(&socket, 1, wait);
            continue;
        }
        uint8_t type = event->response_type & 0x7f;
        if (lagged && taken_by(*lagged, connection, keyboard, event.get())) {
            std::fflush(stdout);
            continue;
        }
        // Anything else comes after the keys before it, but for a ping that is
        // answered late: the keys are read as late as it.
        bool late_ping = lagged && lagged->lag < 0 && type == XCB_CLIENT_MESSAGE &&
                         is_ping(pings, *reinterpret_cast<xcb_client_message_event_t*>(event.get()));
        if (lagged && !late_ping) lagged->log_all();
        switch (type) {
            case XCB_MAP_NOTIFY: {
                if (mapped) break;
                mapped = true;
                xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
                Owned<xcb_get_input_focus_reply_t> focus(
                    xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
                std::printf("ready window=0x%x\n", window);
                break;
            }
            case XCB_BUTTON_PRESS:
            case XCB_BUTTON_RELEASE:
                log_button(type == XCB_BUTTON_PRESS ? "press" : "release",
                           *reinterpret_cast<xcb_button_press_event_t*>(event.get()));
                break;
            case XCB_MOTION_NOTIFY:
                log_motion(*reinterpret_cast<xcb_motion_notify_event_t*>(event.get()));
                break;
            case XCB_KEY_PRESS:
            case XCB_KEY_RELEASE:
                log_key(*reinterpret_cast<xcb_key_press_event_t*>(event.get()), keyboard.state.get());
                break;
            case XCB_CLIENT_MESSAGE: {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event.get());
                if (!is_ping(pings, *message))
                    std::printf("sync\n");
                else if (late_ping)
                    late_pings.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(-lagged->lag),
                                          *message});
                else
                    answer_ping(connection, screen->root, *message);
                break;
            }
            case XCB_MAPPING_NOTIFY:
                if (keyboard.context) load_keymap(connection, keyboard);
                break;
            default:
                if (keyboard.context && type == keyboard.first_event) load_keymap(connection, keyboard);
                break;
        }
        std::fflush(stdout);
    }
    return 0;
}
