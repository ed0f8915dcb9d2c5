#include "platform/x11/x11_exit_clean_up.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <mutex>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_connection_keeper.h"

namespace x11 {

namespace {

struct ExitDebts {
    std::mutex lock;
    xcb_connection_t* connection = nullptr;
    std::vector<PressedInput> held;
    OwedKeyboard keyboard;
    std::vector<OwedSpareKey> spare_keys;  // by keycode
};

ExitDebts& debts() {
    // Never destroyed: the process ends with live threads and no static destructors.
    static auto* the_debts = new ExitDebts;
    return *the_debts;
}

// Under the lock: the record is of connection from now on.
ExitDebts& debts_on(xcb_connection_t* connection) {
    ExitDebts& owed = debts();
    if (owed.connection != connection) {
        owed.connection = connection;
        owed.held.clear();
        owed.spare_keys.clear();
    }
    return owed;
}

bool same_input(const PressedInput& a, const PressedInput& b) { return a.is_button == b.is_button && a.code == b.code; }

// The spare keys as runs of neighbouring keycodes, each put back in one
// keymap change of its own: no other key, whose map we may not know as it is
// now, is written.
void send_spare_keys_back(xcb_connection_t* connection, const OwedKeyboard& keyboard,
                          const std::vector<OwedSpareKey>& keys) {
    for (size_t first = 0; first < keys.size();) {
        KeySymMaps run{keyboard.min_key_code, keyboard.max_key_code, keys[first].keycode, {}, std::nullopt};
        size_t next = first;
        while (next < keys.size() && keys[next].keycode == keys[first].keycode + (next - first))
            run.maps.push_back(keys[next++].original);
        send_key_sym_maps(connection, keyboard.device, run, run.first, run.last());
        first = next;
    }
}

}  // namespace

void forget_exit_debts(xcb_connection_t* connection) {
    ExitDebts& owed = debts();
    std::lock_guard<std::mutex> hold(owed.lock);
    if (owed.connection == connection) debts_on(nullptr);
}

void note_held_for_exit(xcb_connection_t* connection, const std::vector<PressedInput>& held, bool confirmed) {
    ExitDebts& owed = debts();
    std::lock_guard<std::mutex> hold(owed.lock);
    std::vector<PressedInput>& owed_held = debts_on(connection).held;
    if (confirmed) owed_held.clear();
    for (const PressedInput& input : held) {
        auto same = [&](const PressedInput& other) { return same_input(input, other); };
        if (std::none_of(owed_held.begin(), owed_held.end(), same)) owed_held.push_back(input);
    }
}

void note_spare_keys_for_exit(xcb_connection_t* connection, const OwedKeyboard& keyboard,
                              const std::vector<OwedSpareKey>& keys, bool confirmed) {
    ExitDebts& owed = debts();
    std::lock_guard<std::mutex> hold(owed.lock);
    ExitDebts& on = debts_on(connection);
    on.keyboard = keyboard;
    if (confirmed) on.spare_keys.clear();
    for (const OwedSpareKey& key : keys) {
        auto same = [&](const OwedSpareKey& other) { return other.keycode == key.keycode; };
        if (std::none_of(on.spare_keys.begin(), on.spare_keys.end(), same)) on.spare_keys.push_back(key);
    }
    std::sort(on.spare_keys.begin(), on.spare_keys.end(),
              [](const OwedSpareKey& a, const OwedSpareKey& b) { return a.keycode < b.keycode; });
}

void forget_spare_keys_for_exit() {
    ExitDebts& owed = debts();
    std::lock_guard<std::mutex> hold(owed.lock);
    owed.spare_keys.clear();
}

bool pay_exit_debts_without_waiting() {
    ExitDebts& owed = debts();
    std::lock_guard<std::mutex> hold(owed.lock);
    xcb_connection_t* connection = owed.connection;
    if (connection == nullptr || (owed.held.empty() && owed.spare_keys.empty())) return false;
    send_releases(connection, owed.held);
    if (!owed.spare_keys.empty()) {
        ServerGrab grab(connection);
        send_spare_keys_back(connection, owed.keyboard, owed.spare_keys);
    }
    xcb_flush(connection);
    if (xcb_connection_has_error(connection) != 0) return false;
    return keep_connection_open_after_exit(connection);
}

}  // namespace x11
