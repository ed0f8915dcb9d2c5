#include "platform/x11/x11_text.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/shared/unicode_units.h"
#include "platform/x11/x11_keyboard.h"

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

// Whether a piece of text left characters ahead to bind in the pause after it.
std::atomic<bool>& ahead_to_bind() {
    static std::atomic<bool> left{false};
    return left;
}

// Puts the keys back, and waits until the server has handled it all: the
// server drops what it has not read yet of a client that has gone, so a
// process that ended right after would leave its last records behind.
void restore_and_confirm(const SpareKeyboard& keyboard, SpareKeys& spare) {
    restore_spare_keys(keyboard, spare);
    round_trip(keyboard.connection);
}

// Once the client has handled our last key (for as long as it answers), the
// keys may be put back.
void restore_once_handled(Desktop& desktop) {
    SpareKeys& spare = desktop.spare_keys;
    SpareKeyboard keyboard = spare_keyboard(desktop);
    wait_until_handled(desktop.connection(), keyboard.root, spare.client, spare.last_press);
    restore_and_confirm(keyboard, spare);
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

struct Stroke {
    xkb_keysym_t keysym;
    KeyChoice key;
};

std::vector<Stroke> plan_strokes(const std::u16string& units, const KeyIndex& index) {
    std::vector<Stroke> strokes;
    for (char32_t code_point : platform::code_points_of(units)) {
        // A surrogate without its other half stands for nothing that can be typed.
        if (platform::is_surrogate(code_point)) continue;
        xkb_keysym_t keysym = xkb_utf32_to_keysym(code_point);
        if (keysym == XKB_KEY_NoSymbol) continue;
        auto found = index.find(keysym);
        strokes.push_back({keysym, found != index.end() ? found->second : KeyChoice{}});
    }
    return strokes;
}

// Adds the characters off the layout, once each, in typing order.
void add_spare_keysyms(std::vector<Stroke>::const_iterator begin, std::vector<Stroke>::const_iterator end,
                       std::vector<xkb_keysym_t>& keysyms) {
    for (auto stroke = begin; stroke != end; ++stroke) {
        if (stroke->key.keycode == 0 && std::find(keysyms.begin(), keysyms.end(), stroke->keysym) == keysyms.end())
            keysyms.push_back(stroke->keysym);
    }
}

// Whether every keysym of wanted (this piece's and those ahead) has its place
// on our spare keys as the server still has them, and we looked at the
// display's spare keys recently enough to have given back in time what other
// processes wait for: then the piece needs no keymap change, and not even a
// look at the server.
bool all_in_place(const Desktop& desktop, const std::vector<xkb_keysym_t>& wanted, LevelMask levels) {
    const SpareKeys& spare = desktop.spare_keys;
    return !desktop.keyboard.changed_by_others &&
           std::chrono::steady_clock::now() < spare.looked_at + spare_keys_look_interval &&
           std::all_of(wanted.begin(), wanted.end(),
                       [&](xkb_keysym_t keysym) { return spare.place_of(keysym, levels).keycode != 0; });
}

// Binds wanted for typed text, which then knows the spare keys as the server
// has them.
Binding bind_for_text(Desktop& desktop, const SpareKeyboard& keyboard, const std::vector<xkb_keysym_t>& wanted,
                      size_t required, const SpareLevels& levels) {
    Binding binding =
        bind_on_server(keyboard, desktop.spare_keys, wanted, required, levels.reachable, levels.level_three);
    if (binding.impossible) return binding;
    desktop.keyboard.changed_by_others = false;
    return binding;
}

// Keys typed with Shift or the level-three shift go out under a server grab
// with the presses and releases of those: no key that another process types
// lands in between, to be read with our modifiers, and none of ours lands
// within theirs. Nothing waits while the grab lasts. A press of a spare key
// counts from the moment it leaves for the server.
struct KeySender {
    Desktop& desktop;
    SpareKeys& spare;
    xcb_keycode_t level_three_key = 0;
    bool grabbed = false;
    bool shifted = false;
    bool level_three = false;
    std::vector<SparePlace> unsent;

    KeySender(Desktop& on, SpareKeys& keys, xcb_keycode_t level_three_shift)
        : desktop(on), spare(keys), level_three_key(level_three_shift) {}

    void press(xcb_keycode_t keycode, bool shift, bool third = false) {
        if (!shift && !third) {
            end_shift();
        } else {
            if (!grabbed) grab_server(desktop.connection());
            grabbed = true;
            if (shift != shifted)
                hold_flag_keys(desktop.connection(), desktop.keyboard, desktop.flag_keys,
                               shift ? platform::flag_shift : 0);
            if (third != level_three) send_key(desktop.connection(), level_three_key, third);
            shifted = shift;
            level_three = third;
        }
        send_key(desktop.connection(), keycode, true);
        send_key(desktop.connection(), keycode, false);
    }
    void press_spare(const SparePlace& place, const SpareLevels& levels) {
        press(place.keycode, levels.shift_for(place.level), levels.level_three_for(place.level));
        unsent.push_back(place);
    }
    void end_shift() {
        if (!grabbed) return;
        if (shifted) hold_flag_keys(desktop.connection(), desktop.keyboard, desktop.flag_keys, 0);
        if (level_three) send_key(desktop.connection(), level_three_key, false);
        ungrab_server(desktop.connection());
        grabbed = shifted = level_three = false;
    }
    void flush() {
        end_shift();
        xcb_flush(desktop.connection());
        SteadyTime now = std::chrono::steady_clock::now();
        for (const SparePlace& place : unsent) note_pressed(spare, place, now);
        unsent.clear();
    }
    void wait_until(SteadyTime time) {
        flush();
        std::this_thread::sleep_until(time);
    }
    ~KeySender() { flush(); }
    KeySender(const KeySender&) = delete;
    KeySender& operator=(const KeySender&) = delete;
};

}  // namespace

std::optional<KeysNow> keys_now(Desktop& desktop) {
    auto [keymap, server] = keyboard_now(desktop);
    if (keymap == nullptr) return std::nullopt;
    return KeysNow{index_keys(keymap, server), spare_levels_in(keymap, server)};
}

platform::PostFailure type_characters(Desktop& desktop, const std::u16string& units, const std::u16string& ahead) {
    xcb_connection_t* connection = desktop.connection();
    const std::optional<KeysNow> present = keys_now(desktop);
    if (!present) return error_text(X11Error::xkb_missing);
    const KeyIndex& index = present->layout;
    const std::vector<Stroke> strokes = plan_strokes(units, index);
    const std::vector<Stroke> strokes_ahead = plan_strokes(ahead, index);
    const SpareLevels& levels = present->levels;
    LevelMask usable = levels.reachable;
    const SpareKeyboard keyboard = spare_keyboard(desktop);
    SpareKeys& spare = desktop.spare_keys;

    // A pause since the last piece would have bound them: this piece's binding does.
    spare.bound_in_pause.clear();
    SteadyTime give_up{};  // while waiting for a spare key
    bool spare_pressed = false;
    std::optional<bool> reaching;  // whether keys reach a client, once looked at
    KeySender keys(desktop, spare, levels.level_three_key);
    auto next = strokes.cbegin();
    while (next != strokes.cend()) {
        std::vector<xkb_keysym_t> wanted;
        add_spare_keysyms(next, strokes.cend(), wanted);
        const size_t required = wanted.size();
        auto end = strokes.cend();
        if (required != 0) add_spare_keysyms(strokes_ahead.cbegin(), strokes_ahead.cend(), wanted);
        bool to_bind = required != 0 && !all_in_place(desktop, wanted, usable);
        if (to_bind &&
            all_in_place(desktop, {wanted.begin(), wanted.begin() + static_cast<ptrdiff_t>(required)}, usable)) {
            // Only characters ahead lack a place: they get theirs in the
            // pause after this piece, while the client reads its keys.
            spare.bound_in_pause = wanted;
            ahead_to_bind().store(true);
            to_bind = false;
        }
        if (to_bind) {
            keys.flush();
            Binding binding = bind_for_text(desktop, keyboard, wanted, required, levels);
            if (binding.impossible) return error_text(X11Error::no_spare_key);
            usable = binding.levels;
            if (binding.bound < required)
                end = std::find_if(next, strokes.cend(), [&](const Stroke& stroke) {
                    return stroke.key.keycode == 0 && stroke.keysym == wanted[binding.bound];
                });
            if (end == next) {
                // Nothing can go out now (the keys before were flushed ahead
                // of the binding): wait for a level to be free, ours soon, or
                // one that another process gives back.
                if (give_up == SteadyTime{}) give_up = std::chrono::steady_clock::now() + spare_key_wait;
                if (!wait_for_spare_level(desktop, binding, give_up)) {
                    restore_spare_keys(keyboard, spare);
                    return error_text(X11Error::no_spare_key);
                }
                continue;
            }
            give_up = {};
        }
        for (; next != end; ++next) {
            if (next->key.keycode != 0) {
                keys.press(next->key.keycode, next->key.shift);
                continue;
            }
            SparePlace place = spare.place_of(next->keysym, usable);
            if (std::chrono::steady_clock::now() < place.usable_from) {
                // A binding settles for the clients that read our keys, if any does.
                if (!reaching) reaching = keys_reach_a_client(connection, keyboard.root);
                if (*reaching) {
                    // Out of the grab, which a new connection would wait for: the time
                    // that the binding takes to settle opens what the pings need.
                    keys.flush();
                    open_ping_connection(spare.client, keyboard.root);
                    // A window that answers a ping sent after the binding has handled its keymap change.
                    if (!handled_by(connection, keyboard.root, spare.client, place.usable_from - binding_settle,
                                    place.usable_from))
                        keys.wait_until(place.usable_from);
                }
            }
            keys.press_spare(place, levels);
            spare_pressed = true;
        }
    }
    // The answer comes while the next piece is on its way, in time to rebind
    // its keys without waiting.
    keys.flush();
    if (!spare_pressed) return std::nullopt;
    if (reaching && !*reaching) {
        spare.last_press_unheard = true;
        return std::nullopt;
    }
    ping_focused_client(connection, keyboard.root, spare.client);
    return std::nullopt;
}

Binding bind_on_server(const SpareKeyboard& keyboard, SpareKeys& spare, const std::vector<xkb_keysym_t>& wanted,
                       size_t required, LevelMask levels, uint8_t level_three) {
    take_ping_answers(keyboard.connection, keyboard.root, spare.client);
    return bind_keysyms(keyboard, spare, wanted, required, levels, level_three);
}

bool wait_for_spare_level(Desktop& desktop, const Binding& binding, SteadyTime give_up) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    SpareKeys& spare = desktop.spare_keys;
    if (binding.retry_at == SteadyTime::max())
        wait_until_handled(desktop.connection(), desktop.display.screen->root, spare.client, spare.last_press);
    else
        std::this_thread::sleep_until(std::min(binding.retry_at, give_up));
    return true;
}

SpareKeyboard spare_keyboard(Desktop& desktop) {
    SpareKeyboard keyboard{desktop.connection(), desktop.display.screen->root, desktop.keyboard.device_id,
                           desktop.keyboard.core_id, 8, 255, &desktop.keyboard.spare_keys_changes};
    if (xkb_keymap* keymap = xtest_keymap(desktop.connection(), desktop.keyboard)) {
        keyboard.first = static_cast<xcb_keycode_t>(xkb_keymap_min_keycode(keymap));
        keyboard.last = static_cast<xcb_keycode_t>(std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255));
    }
    return keyboard;
}

void bind_ahead_in_pause() {
    if (!ahead_to_bind().exchange(false)) return;
    with_desktop([](Desktop& desktop) {
        std::vector<xkb_keysym_t> wanted = std::exchange(desktop.spare_keys.bound_in_pause, {});
        if (wanted.empty()) return;
        // The present state: a modifier that changed since the piece changes the levels to bind.
        std::optional<KeysNow> present = keys_now(desktop);
        if (present) bind_for_text(desktop, spare_keyboard(desktop), wanted, 0, present->levels);
        // Put back with the rest, also when the text stopped before these came.
        if (desktop.spare_keys.any_held()) restore_spare_keys_when_quiet(desktop.spare_keys.restore_due);
    });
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
    // does not say, as a rebind would; nothing when that key reached none.
    SpareKeyboard keyboard = spare_keyboard(desktop);
    if (!spare.last_press_unheard &&
        !wait_until_handled(desktop.connection(), keyboard.root, spare.client, spare.last_press))
        std::this_thread::sleep_until(spare.last_press + rebind_guard);
    restore_and_confirm(keyboard, spare);
}

}  // namespace x11
