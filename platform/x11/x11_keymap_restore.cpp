#include "platform/x11/x11_keymap_restore.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace x11 {

namespace {

// The restoring thread's alarm. Its lock is never held while the desktop's is
// being taken, so the two never wait on each other.
struct Alarm {
    std::mutex lock;
    std::condition_variable changed;
    SteadyTime due{};
    bool set = false;
    bool thread_started = false;
};

Alarm& alarm() {
    // Never destroyed: the process ends with live threads and no static destructors.
    static Alarm* the_alarm = new Alarm;
    return *the_alarm;
}

// Once the client has handled our last key (for as long as it answers), the
// keys may be put back.
void restore_once_handled(Desktop& desktop) {
    SpareKeys& spare = desktop.spare_keys;
    SpareKeyboard keyboard = spare_keyboard(desktop);
    wait_until_handled(desktop.connection(), keyboard.root, spare.client, spare.last_press);
    restore_spare_keys(keyboard, spare);
}

void restore_if_quiet(Desktop& desktop) {
    SpareKeys& spare = desktop.spare_keys;
    // A key held down keeps its binding; its release sets the alarm again.
    if (!spare.any_held() || spare.any_level_down()) return;
    if (std::chrono::steady_clock::now() < spare.restore_due) {
        restore_spare_keys_when_quiet(spare.restore_due);
        return;
    }
    restore_once_handled(desktop);
}

[[noreturn]] void run_alarm() {
    Alarm& a = alarm();
    std::unique_lock<std::mutex> hold(a.lock);
    for (;;) {
        a.changed.wait(hold, [&] { return a.set; });
        // A new due time while waiting: wait for that one instead.
        if (a.changed.wait_until(hold, a.due, [&] { return std::chrono::steady_clock::now() >= a.due; }) && a.set) {
            a.set = false;
            hold.unlock();
            with_desktop(restore_if_quiet);
            hold.lock();
        }
    }
}

}  // namespace

SpareKeyboard spare_keyboard(Desktop& desktop) {
    SpareKeyboard keyboard{desktop.connection(), desktop.display.screen->root, desktop.keyboard.device_id,
                           desktop.keyboard.core_id, 8, 255};
    if (xkb_keymap* keymap = xtest_keymap(desktop.connection(), desktop.keyboard)) {
        keyboard.first = static_cast<xcb_keycode_t>(xkb_keymap_min_keycode(keymap));
        keyboard.last = static_cast<xcb_keycode_t>(std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255));
    }
    return keyboard;
}

void restore_spare_keys_when_quiet(SteadyTime due) {
    Alarm& a = alarm();
    std::lock_guard<std::mutex> hold(a.lock);
    a.due = due;
    a.set = true;
    if (!a.thread_started) {
        std::thread(run_alarm).detach();
        a.thread_started = true;
    }
    a.changed.notify_one();
}

void restore_spare_keys_now(Desktop& desktop) {
    SpareKeys& spare = desktop.spare_keys;
    if (!spare.any_held()) return;
    // Its binding goes: the key cannot stay down past it.
    release_held_levels(desktop.connection(), spare);
    // No more typing follows, so no quiet time is waited for: only for the
    // focused client to have handled our last key, as it says or, when it
    // does not say, as a rebind would.
    SpareKeyboard keyboard = spare_keyboard(desktop);
    if (!wait_until_handled(desktop.connection(), keyboard.root, spare.client, spare.last_press))
        std::this_thread::sleep_until(spare.last_press + rebind_guard);
    restore_spare_keys(keyboard, spare);
}

}  // namespace x11
