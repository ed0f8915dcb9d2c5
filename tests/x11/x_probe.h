// The test's own X connection: what a test asks the server directly.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace x11_test {

// On the screen that the display's name points to (":N.1": the second).
class XProbe {
public:
    explicit XProbe(const std::string& display);  // throws when it cannot connect
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    // Whether any key at all is down on the server (modifiers included).
    bool any_key_down();
    // A client message to window; it reaches the window's client after every
    // event that the server generated before.
    void send_marker(uint32_t window);
    // Gives window the keyboard focus, on the server before it returns.
    void focus(uint32_t window);
    // Where the pointer is, in root window pixels (of the screen it is on).
    std::pair<int, int> pointer_in_root();
    // The screen's size now (a turn with RandR may have changed it).
    std::pair<int, int> screen_size();
    // Whether the pointer is on this probe's screen.
    bool pointer_on_screen();
    // Puts the pointer at that point of this probe's screen, from any screen.
    void warp_pointer(int16_t x, int16_t y);
    // The XInput device of that name; throws when there is none.
    uint16_t input_device(const std::string& name);
    // The keycodes and the buttons that are down on the XInput device of that
    // name, as the device itself holds them (the XTEST devices: what our
    // events pressed); throws when there is no such device.
    struct DeviceState {
        std::vector<int> keys;
        std::vector<int> buttons;
    };
    DeviceState device_state(const std::string& name);
    // Starts counting the changes of the XTEST keyboard's keymap (the device
    // that our key events go through), as the server reports them.
    void watch_keymap_changes();
    // How many changes it reported since the last call (or the start).
    int keymap_changes();
    // Declares a RandR monitor at that root geometry and makes it the primary
    // one, so the main display no longer starts at the root's origin.
    void set_primary_monitor(int16_t x, int16_t y, uint16_t width, uint16_t height);
    // Locks that group of the layout on the core keyboard (and so on every
    // keyboard of it), as a layout switcher does; on the server before it returns.
    void lock_group(int group);
    // Presses those keys through XTest in order and releases them the other
    // way round, as a user's chord (Shift+Alt) would; on the server before it returns.
    void tap_keys(const std::vector<uint8_t>& keycodes);
    // The root window's property of that name as 32-bit items; none when the
    // root has no such property.
    std::optional<std::vector<uint32_t>> root_property(const std::string& name);
    // Writes it, with the property's own name as its type.
    void set_root_property(const std::string& name, const std::vector<uint32_t>& items);

private:
    int screen_number_ = 0;  // the screen that the display's name points to; before the connection, which sets it
    xcb_atom_t atom(const std::string& name);
    void sync();

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
    uint8_t xkb_event_ = 0;  // the XKB extension's event code, once watching
};

}  // namespace x11_test
