#include "tests/x11/x_probe.h"

#include "platform/x11/x11_xkb_protocol.h"
#include "tests/x11/marker.h"
#include "tests/x11/x_screen.h"

#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xinput.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace x11_test {

namespace {

// XCB allocates replies and events with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace

XProbe::XProbe(const std::string& display) : connection_(xcb_connect(display.c_str(), &screen_number_)) {
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        throw std::runtime_error("cannot connect to " + display);
    }
    screen_ = named_screen(connection_, screen_number_);
}

XProbe::~XProbe() { xcb_disconnect(connection_); }

bool XProbe::any_key_down() {
    Reply<xcb_query_keymap_reply_t> keys(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
    if (!keys) throw std::runtime_error("QueryKeymap failed");
    // The keymap is 32 bytes with one bit per keycode, so a nonzero byte means that a key is down.
    return std::any_of(std::begin(keys->keys), std::end(keys->keys), [](uint8_t bits) { return bits != 0; });
}

void XProbe::watch_keymap_changes() {
    // A client has to negotiate XKB before its other XKB requests are accepted.
    Reply<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr));
    // This data is cached by XCB and belongs to the connection, so it is not wrapped in Reply.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_xkb_id);
    if (!xkb || !xkb->supported || extension == nullptr) throw std::runtime_error("XKB missing");
    xkb_event_ = extension->first_event;
    auto device = static_cast<xcb_xkb_device_spec_t>(input_device("Virtual core XTEST keyboard"));
    xcb_xkb_select_events(connection_, device, XCB_XKB_EVENT_TYPE_MAP_NOTIFY, 0, XCB_XKB_EVENT_TYPE_MAP_NOTIFY,
                          XCB_XKB_MAP_PART_KEY_SYMS, XCB_XKB_MAP_PART_KEY_SYMS, nullptr);
    // The round trip puts the selection in force on the server, and discarding the count makes the
    // next call start from here.
    keymap_changes();
}

void XProbe::focus(uint32_t window) {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
}

int XProbe::keymap_changes() {
    // A round trip: every notice that the server sent before it is in.
    sync();
    int changes = 0;
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
        const auto* notice = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event.get());
        changes += (event->response_type & 0x7f) == xkb_event_ && notice->xkbType == XCB_XKB_MAP_NOTIFY;
    }
    return changes;
}

std::pair<int, int> XProbe::pointer_in_root() {
    Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, screen_->root), nullptr));
    if (!pointer) throw std::runtime_error("QueryPointer failed");
    return {pointer->root_x, pointer->root_y};
}

std::pair<int, int> XProbe::screen_size() {
    Reply<xcb_get_geometry_reply_t> root(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, screen_->root), nullptr));
    if (!root) throw std::runtime_error("GetGeometry of the root failed");
    return {root->width, root->height};
}

bool XProbe::pointer_on_screen() {
    Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, screen_->root), nullptr));
    if (!pointer) throw std::runtime_error("QueryPointer failed");
    return pointer->same_screen != 0;
}

void XProbe::warp_pointer(int16_t x, int16_t y) {
    xcb_warp_pointer(connection_, XCB_NONE, screen_->root, 0, 0, 0, 0, x, y);
    sync();
}

uint16_t XProbe::input_device(const std::string& name) {
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(connection_, xcb_input_xi_query_version(connection_, 2, 0), nullptr));
    Reply<xcb_input_xi_query_device_reply_t> devices(xcb_input_xi_query_device_reply(
        connection_, xcb_input_xi_query_device(connection_, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!version || !devices) throw std::runtime_error("XInput 2 missing");
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
        // The name in the reply is counted, not null-terminated, so its length has to be passed.
        std::string device_name(xcb_input_xi_device_info_name(it.data),
                                static_cast<size_t>(xcb_input_xi_device_info_name_length(it.data)));
        if (device_name == name) return it.data->deviceid;
    }
    throw std::runtime_error("no input device " + name);
}

namespace {

// The numbers whose bits are set in a state bit mask of 32 bytes.
std::vector<int> set_bits(const uint8_t (&mask)[32], int count) {
    // Bit n sits in byte n / 8 at position n % 8: a mask whose byte 4 is 0x40 yields 38, from 4 *
    // 8 + 6. The limit of 256 keeps the index inside the 32 bytes.
    std::vector<int> set;
    for (int n = 0; n < count && n < 256; ++n)
        if ((mask[n / 8] >> (n % 8)) & 1) set.push_back(n);
    return set;
}

}  // namespace

XProbe::DeviceState XProbe::device_state(const std::string& name) {
    uint16_t device = input_device(name);
    // This request carries an 8-bit device id, hence the narrowing from the 16-bit one.
    Reply<xcb_input_query_device_state_reply_t> reply(xcb_input_query_device_state_reply(
        connection_, xcb_input_query_device_state(connection_, static_cast<uint8_t>(device)), nullptr));
    if (!reply) throw std::runtime_error("QueryDeviceState failed for " + name);
    DeviceState state;
    // The classes differ in length, so the iterator steps by each one's own size. A device without
    // a key or button class leaves that list empty.
    for (auto it = xcb_input_query_device_state_classes_iterator(reply.get()); it.rem > 0;
         xcb_input_input_state_next(&it)) {
        if (it.data->class_id == XCB_INPUT_INPUT_CLASS_KEY) {
            const auto* keys = reinterpret_cast<const xcb_input_key_state_t*>(it.data);
            state.keys = set_bits(keys->keys, 256);
        } else if (it.data->class_id == XCB_INPUT_INPUT_CLASS_BUTTON) {
            const auto* buttons = reinterpret_cast<const xcb_input_button_state_t*>(it.data);
            // Buttons are numbered from 1 and bit 0 is unused, so three buttons need a count of 4
            // to include bit 3.
            state.buttons = set_bits(buttons->buttons, buttons->num_buttons + 1);
        }
    }
    return state;
}

// The namespace is spelled out because the plain name would find this member.
void XProbe::send_marker(uint32_t window) { x11_test::send_marker(connection_, window); }

void XProbe::set_primary_monitor(int16_t x, int16_t y, uint16_t width, uint16_t height) {
    const char* name = "MORVIK-TEST";
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
    if (!atom || !version) throw std::runtime_error("RandR 1.5 missing");
    // RRSetMonitor written out by hand: XCB's generated request for it
    // mis-sizes the monitor and the server drops the connection.
    struct {
        uint8_t major;    // filled in by XCB
        uint8_t minor;
        uint16_t length;  // filled in by XCB
        xcb_window_t window;
        xcb_atom_t name;
        uint8_t primary;
        uint8_t automatic;
        // Stays zero, so no list of outputs follows the fixed part.
        uint16_t outputs;
        int16_t x, y;
        uint16_t width, height;
        uint32_t width_mm, height_mm;
    } request{};
    request.minor = XCB_RANDR_SET_MONITOR;
    request.primary = 1;
    request.window = screen_->root;
    request.name = atom->atom;
    request.x = x;
    request.y = y;
    request.width = width;
    request.height = height;
    request.width_mm = width;
    request.height_mm = height;
    // The struct is sent as raw bytes, so padding or a changed field would shift what the server
    // reads.
    static_assert(sizeof request == 32);
    // XCB uses the two entries before the vector it is given, so the request goes in the third and
    // parts + 2 is passed.
    iovec parts[3];
    parts[2] = {&request, sizeof request};
    xcb_protocol_request_t kind{1, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    xcb_void_cookie_t cookie{xcb_send_request(connection_, XCB_REQUEST_CHECKED, parts + 2, &kind)};
    // Waits for the server's verdict, so on success the monitor is in place when the function
    // returns.
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    if (error != nullptr || xcb_connection_has_error(connection_)) {
        // The error is null when only the connection failed, which free accepts.
        std::free(error);
        throw std::runtime_error("RRSetMonitor refused");
    }
}

xcb_atom_t XProbe::atom(const std::string& name) {
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    if (!atom) throw std::runtime_error("InternAtom failed for " + name);
    return atom->atom;
}

void XProbe::sync() {
    Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (!sync) throw std::runtime_error("the server did not answer");
}

void XProbe::lock_group(int group) {
    Reply<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr));
    if (!xkb || !xkb->supported) throw std::runtime_error("XKB missing");
    xcb_void_cookie_t cookie = xcb_xkb_latch_lock_state_checked(connection_, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1,
                                                                static_cast<uint8_t>(group), 0, 0, 0);
    Reply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
    if (error) throw std::runtime_error("LatchLockState refused");
}

void XProbe::tap_keys(const std::vector<uint8_t>& keycodes) {
    for (uint8_t keycode : keycodes)
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode)
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

std::optional<std::vector<uint32_t>> XProbe::root_property(const std::string& name) {
    Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, screen_->root, atom(name), XCB_ATOM_ANY, 0, 1 << 20), nullptr));
    if (!property) throw std::runtime_error("GetProperty failed for " + name);
    if (property->type == XCB_NONE) return std::nullopt;
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
    size_t count = property->format == 32 ? static_cast<size_t>(xcb_get_property_value_length(property.get())) / 4 : 0;
    return std::vector<uint32_t>(items, items + count);
}

void XProbe::set_root_property(const std::string& name, const std::vector<uint32_t>& items) {
    xcb_atom_t property = atom(name);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen_->root, property, property, 32,
                        static_cast<uint32_t>(items.size()), items.data());
    sync();
}

}  // namespace x11_test
