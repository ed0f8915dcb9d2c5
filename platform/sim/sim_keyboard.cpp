// Keyboard layouts of the simulated desktop: a built-in US one, none at all, or
// one that a test gives as a file.
#include <sys/stat.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/keyboard_layout.h"
#include "platform/sim/sim_desktop.h"

namespace sim {

using platform::KeyboardLayout;

namespace {

// What each key of a US ANSI keyboard types with no modifier, by virtual key code.
constexpr struct {
    uint16_t code;
    const char* text;
} us_keys[] = {
    {0, "a"},   {1, "s"},   {2, "d"},   {3, "f"},   {4, "h"},   {5, "g"},   {6, "z"},   {7, "x"},
    {8, "c"},   {9, "v"},   {11, "b"},  {12, "q"},  {13, "w"},  {14, "e"},  {15, "r"},  {16, "y"},
    {17, "t"},  {18, "1"},  {19, "2"},  {20, "3"},  {21, "4"},  {22, "6"},  {23, "5"},  {24, "="},
    {25, "9"},  {26, "7"},  {27, "-"},  {28, "8"},  {29, "0"},  {30, "]"},  {31, "o"},  {32, "u"},
    {33, "["},  {34, "i"},  {35, "p"},  {36, "\r"}, {37, "l"},  {38, "j"},  {39, "'"},  {40, "k"},
    {41, ";"},  {42, "\\"}, {43, ","},  {44, "/"},  {45, "n"},  {46, "m"},  {47, "."},  {48, "\t"},
    {49, " "},  {50, "`"},  {51, "\b"}, {53, "\x1b"}, {65, "."}, {67, "*"}, {69, "+"},  {75, "/"},
    {76, "\x03"}, {78, "-"}, {81, "="}, {82, "0"},  {83, "1"},  {84, "2"},  {85, "3"},  {86, "4"},
    {87, "5"},  {88, "6"},  {89, "7"},  {91, "8"},  {92, "9"},  {117, "\x7f"},
};

std::u16string ascii_units(const char* text) {
    std::u16string units;
    for (const char* p = text; *p != '\0'; ++p) units.push_back(static_cast<unsigned char>(*p));
    return units;
}

KeyboardLayout us_layout() {
    KeyboardLayout layout;
    for (const auto& key : us_keys) layout.keys[key.code] = ascii_units(key.text);
    return layout;
}

// TEXT is one printable ASCII character, or U+XXXX units separated by spaces.
std::u16string parse_key_text(const std::string& text) {
    if (text.rfind("U+", 0) != 0) return ascii_units(text.c_str());
    std::u16string units;
    std::istringstream words(text);
    std::string word;
    while (words >> word) units.push_back(static_cast<char16_t>(std::strtoul(word.c_str() + 2, nullptr, 16)));
    return units;
}

std::optional<KeyboardLayout> layout_from_file(const char* path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::optional<KeyboardLayout> layout(std::in_place);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t space = line.find(' ');
        if (space == std::string::npos || space + 1 >= line.size()) continue;
        unsigned long code = std::strtoul(line.c_str(), nullptr, 10);
        if (code < platform::virtual_key_count) layout->keys[code] = parse_key_text(line.substr(space + 1));
    }
    return layout;
}

}  // namespace

std::optional<KeyboardLayout> copy_keyboard_layout() {
    const char* setting = std::getenv("MORVIK_SIM_LAYOUT");
    log_line("layout");
    if (setting == nullptr || setting[0] == '\0') return us_layout();
    if (std::strcmp(setting, "none") == 0) return std::nullopt;
    return layout_from_file(setting);
}

// A layout file that is written anew stands for the user switching layouts.
uint64_t keyboard_layout_generation() {
    static std::string last_seen;
    static uint64_t generation = 0;
    const char* setting = std::getenv("MORVIK_SIM_LAYOUT");
    std::string seen = setting != nullptr ? setting : "";
    struct stat file {};
    if (!seen.empty() && stat(seen.c_str(), &file) == 0)
        seen += " " + std::to_string(file.st_mtim.tv_sec) + "." + std::to_string(file.st_mtim.tv_nsec) + " " +
                std::to_string(file.st_size) + " " + std::to_string(file.st_ino);
    if (seen != last_seen) ++generation;
    last_seen = seen;
    return generation;
}

// The simulated desktop knows the key names of X, from the same library.
bool is_key_name(const char* name) { return xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS) != XKB_KEY_NoSymbol; }

}  // namespace sim
