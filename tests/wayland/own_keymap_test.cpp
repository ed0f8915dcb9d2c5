// The keymap that the virtual keyboard carries, compiled by xkbcommon: the
// user's layout untouched, keys of our own for the rest, and its limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/wayland_keymap.h"
#include "platform/wayland/wayland_user_keymap.h"

namespace {

using namespace wayland;

// gtest builds this fixture anew for each test, so no test sees a keymap or context left by
// another.
class OwnKeymapTest : public ::testing::Test {
protected:
    // Without this flag, XKB_DEFAULT_LAYOUT and its like in the environment could fill in names,
    // and the tests would depend on who runs them.
    XkbContextRef context{xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES)};

    // Gives a null reference when xkbcommon cannot compile the names. A name may list several
    // layouts, as "us,de" does below.
    XkbKeymapRef layout(const char* name) {
        xkb_rule_names names{"evdev", "pc105", name, "", ""};
        return XkbKeymapRef(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
};

// Keysyms of characters no Latin layout has.
std::vector<xkb_keysym_t> cjk_keysyms(char32_t first, size_t count) {
    std::vector<xkb_keysym_t> keysyms;
    // Code points in a row give distinct keysyms. One with no older keysym of its own becomes
    // 0x1000000 plus its code point: 中, U+4E2D, gives 0x1004E2D.
    for (size_t i = 0; i < count; ++i) keysyms.push_back(xkb_utf32_to_keysym(first + static_cast<char32_t>(i)));
    return keysyms;
}

TEST_F(OwnKeymapTest, ExtraKeysGiveTheirKeysymAndLeaveTheLayoutAsItWas) {
    struct Case {
        const char* layout;
        xkb_keysym_t on_layout;
        xkb_keycode_t its_key;
        bool shift;
    };
    // Keycodes are the kernel's plus 8. The letter a is on key 30 in the us layout, so 38, but on
    // key 16 in the French one, so 24; the German z is on key 21, so 29. The French digit 1 needs
    // Shift on key 2, so 10 with shift.
    for (const Case& c : {Case{"us", XKB_KEY_a, 38, false}, Case{"fr", XKB_KEY_a, 24, false},
                          Case{"de", XKB_KEY_z, 29, false}, Case{"fr", XKB_KEY_1, 10, true}}) {
        XkbKeymapRef user = layout(c.layout);
        ASSERT_TRUE(user) << c.layout;
        OwnKeymap own = own_keymap(context.get(), user.get());
        ASSERT_TRUE(own.keymap) << c.layout;
        // With the emoji below, 31 keysyms: enough that they do not all fit in the empty keycodes
        // up to 255, which the two keycode checks below rely on.
        std::vector<xkb_keysym_t> wanted = cjk_keysyms(U'中', 30);
        // A character past U+FFFF, so that the keysym of a longer code point is carried too.
        wanted.push_back(xkb_utf32_to_keysym(U'😀'));
        ASSERT_TRUE(add_extra_keys(context.get(), own, wanted)) << c.layout;
        // Indexed after the keys are added, with no modifier locked.
        KeyIndex index = index_keys(own.keymap.get(), 0);
        for (xkb_keysym_t keysym : wanted) {
            auto found = index.find(keysym);
            ASSERT_NE(found, index.end()) << c.layout << " " << keysym;
            EXPECT_FALSE(found->second.shift);
        }
        // Empty keycodes up to 255 first (X clients of the compositor see
        // only those), then those past the layout's last.
        EXPECT_LE(index.at(wanted.front()).keycode, 255u) << c.layout;
        EXPECT_GT(index.at(wanted.back()).keycode, xkb_keymap_max_keycode(user.get())) << c.layout;
        // The layout's own key must still be the one found, at its old place and level, now that
        // the extra keys are there.
        auto key = index.find(c.on_layout);
        ASSERT_NE(key, index.end()) << c.layout;
        EXPECT_EQ(key->second.keycode, c.its_key) << c.layout;
        EXPECT_EQ(key->second.shift, c.shift) << c.layout;
    }
}

TEST_F(OwnKeymapTest, KeysAlreadyBoundAreNotBoundAgain) {
    XkbKeymapRef user = layout("us");
    OwnKeymap own = own_keymap(context.get(), user.get());
    std::vector<xkb_keysym_t> wanted = cjk_keysyms(U'一', 5);
    ASSERT_TRUE(add_extra_keys(context.get(), own, wanted));
    std::string text = own.text;
    // Out of order and with a duplicate: neither may bind a key again, so there are still 5 extras
    // and the text is the same byte for byte.
    ASSERT_TRUE(add_extra_keys(context.get(), own, {wanted[2], wanted[0], wanted[2]}));
    EXPECT_EQ(own.extras.size(), 5u);
    EXPECT_EQ(own.text, text);
}

TEST_F(OwnKeymapTest, PastItsLimitTheKeymapStartsAgainWithWhatIsWanted) {
    XkbKeymapRef user = layout("us");
    OwnKeymap own = own_keymap(context.get(), user.get());
    // Leaves room for 10 more keys; the 20 asked for next are 10 too many.
    ASSERT_TRUE(add_extra_keys(context.get(), own, cjk_keysyms(U'一', extra_key_limit - 10)));
    EXPECT_EQ(own.extras.size(), extra_key_limit - 10);
    // Starts 1001 code points after 一, the first of the earlier batch.
    std::vector<xkb_keysym_t> next = cjk_keysyms(U'丁' + 1000, 20);
    ASSERT_TRUE(add_extra_keys(context.get(), own, next));
    // Only the new batch counts: the earlier keys are dropped all together, not just as many as
    // would make room.
    EXPECT_EQ(own.extras.size(), next.size());
    KeyIndex index = index_keys(own.keymap.get(), 0);
    for (xkb_keysym_t keysym : next) EXPECT_NE(index.find(keysym), index.end());
    // A character typed before the restart has no key after it, so it must be asked for again
    // before it is typed.
    EXPECT_EQ(index.find(xkb_utf32_to_keysym(U'一')), index.end());
}

TEST_F(OwnKeymapTest, LockedCapsMakesCapitalsComeWithoutShift) {
    XkbKeymapRef user = layout("us");
    OwnKeymap own = own_keymap(context.get(), user.get());
    // xkbcommon gives a modifier's index, while the index of keys takes a mask: index 1 becomes
    // the mask 2.
    xkb_mod_mask_t lock = xkb_mod_mask_t{1} << xkb_keymap_mod_get_index(own.keymap.get(), XKB_MOD_NAME_CAPS);
    KeyIndex index = index_keys(own.keymap.get(), lock);
    // Caps Lock swaps the two levels of a letter's key: key 38 gives A alone and a with Shift.
    EXPECT_EQ(index.at(XKB_KEY_A).keycode, 38u);
    EXPECT_FALSE(index.at(XKB_KEY_A).shift);
    EXPECT_TRUE(index.at(XKB_KEY_a).shift);
}

// The compositor compiles the keymap that we send and gives its clients the
// text that xkbcommon writes of it: the copy still says that it is ours, and
// only ours, with keys of our own or without.
TEST_F(OwnKeymapTest, TheCompositorsCopyOfOurKeymapTellsWhoseItIs) {
    // Compiles the text and writes it out again, so that only what survives xkbcommon's own
    // rewriting can tell the owner. A text that does not compile gives an empty string, which
    // fails the cases that expect ours.
    auto as_a_compositor_writes = [this](const std::string& text) {
        XkbKeymapRef compiled(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!compiled) return std::string();
        // xkbcommon allocates this text with malloc and leaves it to the caller to free.
        std::unique_ptr<char, decltype(&free)> written(xkb_keymap_get_as_string(compiled.get(), XKB_KEYMAP_FORMAT_TEXT_V1),
                                                       &free);
        return std::string(written.get());
    };
    XkbKeymapRef user = layout("de");
    OwnKeymap own = own_keymap(context.get(), user.get());
    // Copied before any key is added, since add_extra_keys changes own.text.
    std::string bare = own.text;
    ASSERT_TRUE(add_extra_keys(context.get(), own, cjk_keysyms(U'中', 3)));
    std::unique_ptr<char, decltype(&free)> user_text(xkb_keymap_get_as_string(user.get(), XKB_KEYMAP_FORMAT_TEXT_V1),
                                                     &free);
    std::string another = bare;
    // Puts an x right after the 13 characters of the prefix, so the prefix still says ours while
    // what follows it no longer matches this process. If the prefix were not in the text, replace
    // would throw.
    another.replace(another.find("morvik-input-"), 13, "morvik-input-x");
    struct Case {
        std::string name;
        std::string text;
        KeymapOwner owner;
    };
    const std::vector<Case> cases{
        {"ours", as_a_compositor_writes(bare), KeymapOwner::this_process},
        {"ours with keys of our own", as_a_compositor_writes(own.text), KeymapOwner::this_process},
        {"another process's", as_a_compositor_writes(another), KeymapOwner::another_process_of_ours},
        {"the user's", user_text.get(), KeymapOwner::other},
        {"no text", "", KeymapOwner::other},
    };
    for (const Case& c : cases) EXPECT_EQ(keymap_owner(c.text), c.owner) << c.name;
}

// Every layout of a keyboard gives its letters' rows a symbol, Latin or not;
// a tool that types through a virtual keyboard of its own binds a few keys
// from the first keycode on.
TEST_F(OwnKeymapTest, AKeyboardsLayoutIsToldFromAToolsKeymap) {
    // Russian stands for the layouts without Latin letters, and "us,de" for a keyboard with two
    // layouts.
    for (const char* name : {"us", "fr", "de", "ru", "us,de"}) {
        XkbKeymapRef keyboard = layout(name);
        ASSERT_TRUE(keyboard) << name;
        EXPECT_TRUE(is_keyboard_layout(keyboard.get())) << name;
    }
    // Forty keys, <K0> at keycode 9 to <K39> at 48, giving U+4E00 to U+4E27. They cover the upper
    // two letter rows of a PC keyboard (from 24 and from 38) but not the bottom one, which starts
    // at 52.
    std::string keycodes, symbols;
    for (int i = 0; i < 40; ++i) {
        std::string key = "<K" + std::to_string(i) + ">";
        char symbol[16];
        // xkbcommon reads "U4E00" as the keysym of that code point, so no symbol name is needed.
        std::snprintf(symbol, sizeof symbol, "U%X", 0x4E00 + i);
        keycodes += key + " = " + std::to_string(9 + i) + ";";
        symbols += "key " + key + " {[ " + symbol + " ]};";
    }
    std::string tool = "xkb_keymap { xkb_keycodes \"tool\" { minimum = 8; maximum = 255; " + keycodes +
                       " }; xkb_types \"tool\" { include \"complete\" }; xkb_compatibility \"tool\" { include "
                       "\"complete\" }; xkb_symbols \"tool\" { " + symbols + " }; };";
    XkbKeymapRef typing(
        xkb_keymap_new_from_string(context.get(), tool.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    // Checked first, so that the answer below is about the tool's keys and not about a text that
    // failed to compile.
    ASSERT_TRUE(typing);
    EXPECT_FALSE(is_keyboard_layout(typing.get()));
}

}  // namespace
