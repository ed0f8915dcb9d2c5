#include "platform/gnome/gnome_text.h"

#include <cstdio>

#include "platform/linux/shared/unicode_units.h"
#include "platform/messages.h"

namespace gnome {

namespace {

using platform::PostFailure;

// A client takes the clipboard at once once it has the paste key; one that
// has not by then takes none.
constexpr std::chrono::seconds paste_wait{3};
constexpr std::chrono::milliseconds compositor_read_wait{500};
constexpr uint32_t left_control = 29;
constexpr uint32_t pc_v_key = 47;

// The types a text clipboard offers, the ones GTK, Qt and X clients ask for.
constexpr const char* text_types[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};

bool is_scalar_value(char32_t value) { return value <= 0x10FFFF && !platform::is_surrogate(value); }

std::string untypable(char32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value));
    return messages::format(messages::wayland_character_untypable, digits);
}

PostFailure press_and_release_keysym(RemoteSession& session, xkb_keysym_t keysym) {
    if (PostFailure failure = session.press_keysym(keysym, true)) return failure;
    return session.press_keysym(keysym, false);
}

PostFailure paste(Desktop& desktop, std::u32string_view text) {
    RemoteSession& session = *desktop.session;
    if (!desktop.users_clipboard) desktop.users_clipboard = session.read_clipboard();
    ClipboardContent content;
    std::string bytes = platform::utf8_of(text);
    for (const char* type : text_types) content.emplace(type, bytes);
    if (PostFailure failure = session.own_clipboard(std::move(content))) return failure;
    // The compositor's own read of the new clipboard must not pass for the
    // client's paste: it comes first, at once.
    if (session.compositor_reads_clipboard.value_or(true))
        session.compositor_reads_clipboard = session.wait_for_paste(compositor_read_wait);
    uint32_t v_key = key_giving(desktop.layout, XKB_KEY_v);
    if (v_key == 0) v_key = pc_v_key;
    for (auto [key, down] : {std::pair{left_control, true}, {v_key, true}, {v_key, false}, {left_control, false}})
        if (PostFailure failure = session.press_keycode(key, down)) return failure;
    if (!session.wait_for_paste(paste_wait)) return std::string(messages::gnome_paste_unread.french);
    return std::nullopt;
}

}  // namespace

PostFailure type_text(Desktop& desktop, std::u32string_view text, std::u32string_view ahead) {
    // The text ahead is cut at a length of its own: a pair of surrogates may
    // lose its second half there, which the next piece brings.
    if (!ahead.empty() && ahead.back() >= 0xD800 && ahead.back() <= 0xDBFF) ahead.remove_suffix(1);
    for (std::u32string_view part : {text, ahead})
        for (char32_t c : part)
            if (!is_scalar_value(c)) return untypable(c);
    bool on_layout = true;
    for (char32_t c : text)
        if (!layout_has(desktop.layout, xkb_utf32_to_keysym(static_cast<uint32_t>(c)))) on_layout = false;
    if (!on_layout) return paste(desktop, text);
    for (char32_t c : text)
        if (PostFailure failure = press_and_release_keysym(*desktop.session, xkb_utf32_to_keysym(static_cast<uint32_t>(c))))
            return failure;
    return std::nullopt;
}

void put_back_clipboard(Desktop& desktop) {
    if (!desktop.users_clipboard) return;
    ClipboardContent saved = std::move(*desktop.users_clipboard);
    desktop.users_clipboard.reset();
    if (!saved.empty() && desktop.session) (void)desktop.session->own_clipboard(std::move(saved));
}

}  // namespace gnome
