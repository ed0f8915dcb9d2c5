#include "platform/x11/x11_keyboard.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/backend/backend_answers.h"
#include "platform/linux/shared/pc_key_codes.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_exit_clean_up.h"

namespace x11 {

namespace {

constexpr const char* xtest_device_property = "XTEST Device";

struct XtestDevice {
    int32_t id = -1;
    int32_t master = -1;
};

// The XTEST slave keyboard of the master keyboard paired with our client
// pointer: the device through which the server routes our XTest key events.
// None when XInput 2 is missing or has no such device.
XtestDevice find_xtest_keyboard(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection, &xcb_input_id);
    if (xinput == nullptr || !xinput->present) return {};
    // XI 2 requests are refused until the client has said which version it speaks.
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 0), nullptr));
    if (!version || version->major_version < 2) return {};
    Reply<xcb_input_xi_get_client_pointer_reply_t> client_pointer(xcb_input_xi_get_client_pointer_reply(
        connection, xcb_input_xi_get_client_pointer(connection, XCB_NONE), nullptr));
    Reply<xcb_input_xi_query_device_reply_t> devices(xcb_input_xi_query_device_reply(
        connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr));
    xcb_atom_t marker = intern_atom(connection, xtest_device_property, true);
    if (!client_pointer || !devices || marker == XCB_ATOM_NONE) return {};

    struct SlaveKeyboard {
        xcb_input_device_id_t id;
        xcb_input_device_id_t master;
        xcb_input_xi_get_property_cookie_t mark;
    };
    int32_t paired_keyboard = -1;
    std::vector<SlaveKeyboard> slaves;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t& device = *it.data;
        if (device.deviceid == client_pointer->deviceid) paired_keyboard = device.attachment;
        if (device.type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD) continue;
        // All property requests go out before the first answer is read: one round trip.
        slaves.push_back({device.deviceid, device.attachment,
                          xcb_input_xi_get_property(connection, device.deviceid, 0, marker, XCB_ATOM_ANY, 0, 1)});
    }
    XtestDevice found;
    for (const SlaveKeyboard& slave : slaves) {
        Reply<xcb_input_xi_get_property_reply_t> mark(
            xcb_input_xi_get_property_reply(connection, slave.mark, nullptr));
        bool is_xtest = mark && mark->num_items > 0 && mark->format == 8 &&
                        *static_cast<const uint8_t*>(xcb_input_xi_get_property_items(mark.get())) != 0;
        if (is_xtest && (found.id < 0 || slave.master == paired_keyboard)) found = {slave.id, slave.master};
    }
    return found;
}

void look_up_keyboard(xcb_connection_t* connection, XtestKeyboard& keyboard) {
    keyboard.looked_up = true;
    uint8_t first_event = 0;
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &first_event, nullptr))
        return;
    // The keymap comes from the server: no include paths or environment to consult.
    constexpr auto context_flags =
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    keyboard.context.reset(xkb_context_new(context_flags));
    if (!keyboard.context) return;
    XtestDevice xtest = find_xtest_keyboard(connection);
    int32_t device = xtest.id >= 0 ? xtest.id : xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) return;
    keyboard.device_id = device;
    keyboard.core_id = xtest.id >= 0 ? xtest.master : -1;
    keyboard.xkb_first_event = first_event;

    // Told when this device's keymap changes (a new layout, remapped keys), so
    // the cached keymap never goes stale.
    constexpr uint16_t map_events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr uint16_t map_parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                   XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                   XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                   XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // And when the core keyboard goes over to another group: clients decode
    // our keys with its state, whichever keyboard's group was switched.
    // Modifier changes are not asked for: every key of ours makes some.
    constexpr uint16_t state_parts = XCB_XKB_STATE_PART_GROUP_STATE;
    int32_t state_device = keyboard.state_device();
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    if (state_device == device) {
        details.affectState = state_parts;
        details.stateDetails = state_parts;
    }
    uint16_t events = map_events | (state_device == device ? XCB_XKB_EVENT_TYPE_STATE_NOTIFY : 0);
    xcb_xkb_select_events_aux(connection, static_cast<xcb_xkb_device_spec_t>(device), events, 0, 0, map_parts,
                              map_parts, &details);
    if (state_device == device) return;
    xcb_xkb_select_events_details_t state_details{};
    state_details.affectState = state_parts;
    state_details.stateDetails = state_parts;
    xcb_xkb_select_events_aux(connection, static_cast<xcb_xkb_device_spec_t>(state_device),
                              XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0, &state_details);
}

// Whether the notice of a keymap change (an XKB map notice, or a core one of
// the keyboard or modifier mapping) was caused by one of our requests.
bool ours(const XtestKeyboard& keyboard, uint16_t sequence) {
    const std::vector<uint16_t>& changes = keyboard.spare_keys_changes;
    return std::find(changes.begin(), changes.end(), sequence) != changes.end();
}

void note_keymap_change(XtestKeyboard& keyboard) {
    keyboard.keymap.reset();
    keyboard.changed_by_others = true;
    ++keyboard.layout_generation;
}

}  // namespace

bool watch_xtest_keyboard(xcb_connection_t* connection, XtestKeyboard& keyboard) {
    if (!keyboard.looked_up) look_up_keyboard(connection, keyboard);
    return keyboard.device_id >= 0;
}

xkb_keymap* xtest_keymap(xcb_connection_t* connection, XtestKeyboard& keyboard) {
    if (!watch_xtest_keyboard(connection, keyboard)) return nullptr;
    if (!keyboard.keymap)
        keyboard.keymap.reset(xkb_x11_keymap_new_from_device(keyboard.context.get(), connection, keyboard.device_id,
                                                             XKB_KEYMAP_COMPILE_NO_FLAGS));
    return keyboard.keymap.get();
}

void note_keyboard_event(XtestKeyboard& keyboard, const xcb_generic_event_t& event) {
    if (keyboard.device_id < 0) return;
    uint8_t type = event.response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (mapping.request != XCB_MAPPING_POINTER && !ours(keyboard, mapping.sequence)) note_keymap_change(keyboard);
        return;
    }
    if (type != keyboard.xkb_first_event) return;
    // Every XKB event starts with the same header: type, XKB type, sequence,
    // time, device.
    const auto& notice = reinterpret_cast<const xcb_xkb_map_notify_event_t&>(event);
    if (notice.xkbType == XCB_XKB_STATE_NOTIFY) {
        const auto& state = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        if (state.deviceID == keyboard.state_device() && (state.changed & XCB_XKB_STATE_PART_GROUP_STATE) != 0)
            ++keyboard.layout_generation;
        return;
    }
    bool changes_keymap =
        notice.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || notice.xkbType == XCB_XKB_MAP_NOTIFY;
    bool made_by_us = notice.xkbType == XCB_XKB_MAP_NOTIFY && ours(keyboard, notice.sequence);
    if (!changes_keymap || made_by_us || notice.deviceID != keyboard.device_id) return;
    note_keymap_change(keyboard);
    // A new keymap as a whole (another layout): the keys that we bound are
    // gone with the old one.
    if (notice.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY) forget_spare_keys_for_exit();
}

void keyboard_events_read(XtestKeyboard& keyboard) { keyboard.spare_keys_changes.clear(); }

KeyboardState query_keyboard_state(xcb_connection_t* connection) {
    Reply<xcb_xkb_get_state_reply_t> reply(
        xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (!reply) return {};
    // Group numbers on the wire are signed; xkbcommon wraps any value into the
    // key's groups itself.
    return {reply->baseMods,
            reply->latchedMods,
            reply->lockedMods,
            static_cast<xkb_layout_index_t>(reply->baseGroup),
            static_cast<xkb_layout_index_t>(reply->latchedGroup),
            reply->lockedGroup};
}

void send_key(xcb_connection_t* connection, xcb_keycode_t keycode, bool down) {
    xcb_test_fake_input(connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
}

xcb_keycode_t keycode_of_keysym(xkb_keymap* keymap, xkb_keysym_t keysym) {
    if (keymap == nullptr) return 0;
    xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= last; ++code) {
        const xkb_keysym_t* syms = nullptr;
        int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        const xkb_keysym_t* end = syms + std::max(count, 0);
        if (std::find(syms, end, keysym) != end) return static_cast<xcb_keycode_t>(code);
    }
    return 0;
}

KeyIndex index_keys(xkb_keymap* keymap, const KeyboardState& server) {
    return platform::index_keys<xcb_keycode_t>(keymap, server, [](xkb_keycode_t keycode) {
        return keycode <= 255 && platform::keycode_has_virtual_key(static_cast<uint8_t>(keycode));
    });
}

KeyboardNow keyboard_now(Desktop& desktop) {
    xcb_connection_t* connection = desktop.connection();
    if (!watch_xtest_keyboard(connection, desktop.keyboard)) return {};
    KeyboardState server = query_keyboard_state(connection);
    // Its answer came after every notice that the server sent before it.
    take_server_events(desktop);
    return {xtest_keymap(connection, desktop.keyboard), server};
}

// The keyboard layout of the key commands' character map: what each key types
// with no modifier in the group in effect, read from the keymap of the
// keyboard that our key events go through.
bool copy_keyboard_layout(morvik_keyboard_layout& layout) {
    bool copied = false;
    with_desktop([&](Desktop& desktop) {
        KeyboardNow now = keyboard_now(desktop);
        xkb_keymap* keymap = now.keymap;
        const KeyboardState& server = now.state;
        if (keymap == nullptr) return;
        // The group alone: the base level is the one with no modifier.
        KeyboardState group_only;
        group_only.base_group = server.base_group;
        group_only.latched_group = server.latched_group;
        group_only.locked_group = server.locked_group;
        XkbStateRef state = state_for(keymap, group_only);
        if (!state) return;
        platform::set_pc_keys(layout, [&](uint8_t keycode) {
            xkb_layout_index_t group = xkb_state_key_get_layout(state.get(), keycode);
            const xkb_keysym_t* syms = nullptr;
            if (group == XKB_LAYOUT_INVALID || xkb_keymap_key_get_syms_by_level(keymap, keycode, group, 0, &syms) < 1)
                return std::u32string();
            return std::u32string(1, static_cast<char32_t>(xkb_keysym_to_utf32(syms[0])));
        });
        copied = true;
    });
    return copied;
}

uint64_t keyboard_layout_generation() {
    // Without a display: the count last seen, so that a key found before
    // fails for the display, not for its layout.
    static std::atomic<uint64_t> last_seen{0};
    with_desktop([](Desktop& desktop) {
        if (watch_xtest_keyboard(desktop.connection(), desktop.keyboard)) {
            round_trip(desktop.connection());
            take_server_events(desktop);
        }
        last_seen = desktop.keyboard.layout_generation;
    });
    return last_seen;
}

}  // namespace x11
