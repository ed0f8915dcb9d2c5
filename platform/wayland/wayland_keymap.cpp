/*
 * Turns the user's compiled keymap into text, puts this process's name in its keycodes section,
 * splices in lines for extra keys and compiles the result again. own_keymap makes the first one
 * and works out which keycodes are free. add_extra_keys grows it, starting from the kept user text
 * and not from the last result, and replaces the old value only once the new one compiles.
 * keymap_owner reads the name back out of a text.
 */
#include "platform/wayland/wayland_keymap.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace wayland {

namespace {

// One keysym on any level of any layout makes a key used, so a key that is empty in the first
// group but bound in the second is not taken for spare.
bool has_symbols(xkb_keymap* keymap, xkb_keycode_t keycode) {
    for (xkb_layout_index_t layout = 0; layout < xkb_keymap_num_layouts_for_key(keymap, keycode); ++layout)
        for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, keycode, layout); ++level) {
            const xkb_keysym_t* symbols = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &symbols) > 0) return true;
        }
    return false;
}

// Keycodes up to 255 reach X clients of the compositor too (Xwayland); those
// that the layout leaves empty come first, then the ones after its last key.
std::vector<xkb_keycode_t> empty_keycodes(xkb_keymap* keymap) {
    std::vector<xkb_keycode_t> empty;
    xkb_keycode_t last = std::min<xkb_keycode_t>(255, xkb_keymap_max_keycode(keymap));
    // Runs upwards from 9 at the lowest and stops at 255 even when the keymap goes further;
    // add_extra_keys takes the result by position, so this order decides which key is bound first.
    for (xkb_keycode_t keycode = std::max<xkb_keycode_t>(9, xkb_keymap_min_keycode(keymap)); keycode <= last; ++keycode)
        if (!has_symbols(keymap, keycode)) empty.push_back(keycode);
    return empty;
}

constexpr std::string_view keycodes_heading = "xkb_keycodes \"";
constexpr std::string_view name_of_ours = "morvik-input-";

// This process's keymaps' name: another process of ours has its own.
const std::string& own_name() {
    // Made at the first call and kept, so the name written into a keymap is the one keymap_owner
    // compares with later: the prefix followed by 4321 for process 4321.
    static const std::string name = std::string(name_of_ours) + std::to_string(getpid());
    return name;
}

// The name that the keycodes section of text carries; empty when it has none.
std::string_view keycodes_name(std::string_view text) {
    // The result points into the caller's text and is valid only as long as that is. A name whose
    // closing quote is absent counts as none.
    size_t start = text.find(keycodes_heading);
    if (start == std::string_view::npos) return {};
    start += keycodes_heading.size();
    size_t end = text.find('"', start);
    return end == std::string_view::npos ? std::string_view{} : text.substr(start, end - start);
}

// The text with our name in place of its keycodes section's.
std::string named_as_ours(std::string text) {
    size_t start = text.find(keycodes_heading);
    if (start == std::string::npos) return text;
    start += keycodes_heading.size();
    size_t end = text.find('"', start);
    if (end != std::string::npos) text.replace(start, end - start, own_name());
    return text;
}

std::string key_name(xkb_keycode_t keycode) { return "<MV" + std::to_string(keycode) + ">"; }

// The section that starts with heading ("xkb_keycodes", "xkb_symbols") ends
// at the first line "};" after it: where lines of ours go in.
size_t section_end(const std::string& text, const char* heading) {
    size_t start = text.find(heading);
    // Only a brace at the start of a line matches, so the indented ends of key entries do not
    // close the section. The + 1 steps over the newline: what is inserted there stands on lines of
    // its own before the "};".
    if (start == std::string::npos) return std::string::npos;
    size_t end = text.find("\n};", start);
    return end == std::string::npos ? end : end + 1;
}

// The user's text with the extra keys named, bound, and counted in the
// keycodes' maximum.
std::string keymap_text(const OwnKeymap& own) {
    xkb_keymap* user = own.user.get();
    std::string names;
    std::string keys;
    xkb_keycode_t highest = xkb_keymap_max_keycode(user);
    for (const auto& [keycode, keysym] : own.extras) {
        // A keycode without symbols may still have a name in the user's keymap. That name is used
        // again, and only a nameless keycode gets a definition in the keycodes section.
        const char* existing = xkb_keymap_key_get_name(user, keycode);
        std::string name = existing != nullptr ? "<" + std::string(existing) + ">" : key_name(keycode);
        if (existing == nullptr) names += "\t" + name + " = " + std::to_string(keycode) + ";\n";
        char symbol[64];
        xkb_keysym_get_name(keysym, symbol, sizeof symbol);
        // With a single level the key gives its keysym whatever modifiers are held or locked.
        keys += "\tkey " + name + " { type= \"ONE_LEVEL\", symbols[Group1]= [ " + symbol + " ] };\n";
        highest = std::max(highest, keycode);
    }
    std::string text = own.user_text;
    size_t symbols_end = section_end(text, "xkb_symbols");
    // An empty text stands for failure; add_extra_keys turns it into false.
    if (symbols_end == std::string::npos) return {};
    text.insert(symbols_end, keys);
    size_t keycodes_end = section_end(text, "xkb_keycodes");
    if (keycodes_end == std::string::npos) return {};
    text.insert(keycodes_end, names);
    size_t maximum = text.find("maximum = ");
    // The names went in at keycodes_end, so the text before it has not moved, and the comparison
    // keeps a match in a later section from being rewritten. With a layout that ends at 255 and
    // one extra key on 256, the maximum becomes 256.
    if (maximum != std::string::npos && maximum < keycodes_end) {
        size_t value = maximum + 10;
        size_t value_end = text.find(';', value);
        text.replace(value, value_end - value, std::to_string(highest));
    }
    return text;
}

}  // namespace

OwnKeymap own_keymap(xkb_context* context, xkb_keymap* user) {
    OwnKeymap own;
    // xkbcommon allocates this string and leaves it to the caller to free.
    std::unique_ptr<char, decltype(&free)> text(xkb_keymap_get_as_string(user, XKB_KEYMAP_FORMAT_TEXT_V1), &free);
    if (!text) return own;
    // Takes a reference of its own, so the caller keeps the one it passed in.
    own.user.reset(xkb_keymap_ref(user));
    own.user_text = named_as_ours(text.get());
    own.spare = empty_keycodes(user);
    // Above both the spare range and the layout's last key, so the two sources of keycodes cannot
    // overlap: 256 when the layout ends at 255 or lower, 709 when it ends at 708.
    own.first_beyond = std::max<xkb_keycode_t>(xkb_keymap_max_keycode(user), 255) + 1;
    own.text = own.user_text;
    own.keymap.reset(
        xkb_keymap_new_from_string(context, own.text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    return own;
}

KeymapOwner keymap_owner(std::string_view text) {
    std::string_view name = keycodes_name(text);
    // This process's name starts with the shared prefix too, so the exact comparison has to come
    // before the prefix one.
    if (name == own_name()) return KeymapOwner::this_process;
    if (name.substr(0, name_of_ours.size()) == name_of_ours) return KeymapOwner::another_process_of_ours;
    return KeymapOwner::other;
}

bool add_extra_keys(xkb_context* context, OwnKeymap& own, const std::vector<xkb_keysym_t>& wanted) {
    // Everything is built in a separate value, so a return of false leaves own as it was.
    OwnKeymap grown;
    grown.user.reset(xkb_keymap_ref(own.user.get()));
    grown.user_text = own.user_text;
    grown.spare = own.spare;
    grown.first_beyond = own.first_beyond;
    grown.extras = own.extras;
    auto missing_from = [&wanted](const std::vector<std::pair<xkb_keycode_t, xkb_keysym_t>>& extras) {
        std::vector<xkb_keysym_t> missing;
        for (xkb_keysym_t keysym : wanted) {
            bool bound = std::any_of(extras.begin(), extras.end(),
                                     [keysym](const auto& extra) { return extra.second == keysym; });
            // A keysym that wanted names twice gets one key; the order of first mention is kept.
            if (!bound && std::find(missing.begin(), missing.end(), keysym) == missing.end())
                missing.push_back(keysym);
        }
        return missing;
    };
    std::vector<xkb_keysym_t> missing = missing_from(grown.extras);
    if (missing.empty()) return true;
    // With 510 keys bound and 5 keysyms wanted, 2 of them bound already, 3 are missing and 513
    // passes 512. The list is emptied and missing is worked out again, since the 2 now need keys
    // as well.
    if (grown.extras.size() + missing.size() > extra_key_limit) {
        // Clients decode each key with the keymap it came with: rebinding
        // keys that went out earlier changes nothing they already typed.
        grown.extras.clear();
        missing = missing_from(grown.extras);
    }
    for (xkb_keysym_t keysym : missing) {
        // The number of keys bound so far picks the next keycode: with 3 spare ones, the first
        // three keysyms take those, the fourth first_beyond and the fifth the one after it.
        size_t taken = grown.extras.size();
        xkb_keycode_t keycode = taken < grown.spare.size()
                                    ? grown.spare[taken]
                                    : grown.first_beyond + static_cast<xkb_keycode_t>(taken - grown.spare.size());
        grown.extras.emplace_back(keycode, keysym);
    }
    grown.text = keymap_text(grown);
    if (grown.text.empty()) return false;
    grown.keymap.reset(xkb_keymap_new_from_string(context, grown.text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!grown.keymap) return false;
    own = std::move(grown);
    return true;
}

KeyIndex index_keys(xkb_keymap* keymap, xkb_mod_mask_t locked) {
    platform::KeyboardState in_effect;
    in_effect.locked = locked;
    // The filter accepts each keycode, so extra keys are indexed along with the layout's.
    return platform::index_keys<xkb_keycode_t>(keymap, in_effect, [](xkb_keycode_t) { return true; });
}

}  // namespace wayland
