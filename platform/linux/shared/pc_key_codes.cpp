#include "platform/linux/shared/pc_key_codes.h"

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

struct KeyRow {
    uint16_t virtual_key;
    uint8_t keycode;  // evdev code + 8
};

// One row per physical key; the comment names the key on a US PC keyboard.
constexpr KeyRow key_rows[] = {
    // Letters, digits and signs of the main block.
    {0, 38},    // A
    {1, 39},    // S
    {2, 40},    // D
    {3, 41},    // F
    {4, 43},    // H
    {5, 42},    // G
    {6, 52},    // Z
    {7, 53},    // X
    {8, 54},    // C
    {9, 55},    // V
    {10, 94},   // the ISO key between left Shift and Z (< > on many layouts)
    {11, 56},   // B
    {12, 24},   // Q
    {13, 25},   // W
    {14, 26},   // E
    {15, 27},   // R
    {16, 29},   // Y
    {17, 28},   // T
    {18, 10},   // 1
    {19, 11},   // 2
    {20, 12},   // 3
    {21, 13},   // 4
    {22, 15},   // 6
    {23, 14},   // 5
    {24, 21},   // = (fallback of "plus")
    {25, 18},   // 9
    {26, 16},   // 7
    {27, 20},   // - (fallback of "minus")
    {28, 17},   // 8
    {29, 19},   // 0
    {30, 35},   // ]
    {31, 32},   // O
    {32, 30},   // U
    {33, 34},   // [
    {34, 31},   // I
    {35, 33},   // P
    {37, 46},   // L
    {38, 44},   // J
    {39, 48},   // '
    {40, 45},   // K
    {41, 47},   // ;
    {42, 51},   // backslash
    {43, 59},   // ,
    {44, 61},   // /
    {45, 57},   // N
    {46, 58},   // M
    {47, 60},   // .
    {50, 49},   // ` left of 1
    // Named keys.
    {36, 36},    // Return
    {48, 23},    // Tab
    {49, 65},    // space
    {51, 22},    // BackSpace
    {53, 9},     // Escape
    {57, 66},    // Caps_Lock
    {110, 135},  // Menu
    {114, 118},  // Insert (Help)
    {115, 110},  // Home
    {116, 112},  // Prior
    {117, 119},  // Delete (forward)
    {119, 115},  // End
    {121, 117},  // Next
    {123, 113},  // Left
    {124, 114},  // Right
    {125, 116},  // Down
    {126, 111},  // Up
    {122, 67},   // F1
    {120, 68},   // F2
    {99, 69},    // F3
    {118, 70},   // F4
    {96, 71},    // F5
    {97, 72},    // F6
    {98, 73},    // F7
    {100, 74},   // F8
    {101, 75},   // F9
    {109, 76},   // F10
    {103, 95},   // F11
    {111, 96},   // F12
    {105, 191},  // F13
    {107, 192},  // F14
    {113, 193},  // F15
    {106, 194},  // F16
    {64, 195},   // F17
    {79, 196},   // F18
    {80, 197},   // F19
    {90, 198},   // F20
    // Left-hand modifiers, pressed by modifier-only combinations.
    {55, 133},  // Command: Super_L
    {56, 50},   // Shift_L
    {58, 64},   // Option: Alt_L
    {59, 37},   // Control_L
    // Keypad.
    {65, 91},   // .
    {67, 63},   // *
    {69, 86},   // +
    {75, 106},  // /
    {76, 104},  // KP_Enter
    {78, 82},   // -
    {81, 125},  // =
    {82, 90},   // 0
    {83, 87},   // 1
    {84, 88},   // 2
    {85, 89},   // 3
    {86, 83},   // 4
    {87, 84},   // 5
    {88, 85},   // 6
    {89, 79},   // 7
    {91, 80},   // 8
    {92, 81},   // 9
};

}  // namespace

uint8_t keycode_for_virtual_key(uint16_t virtual_key) {
    auto row = std::find_if(std::begin(key_rows), std::end(key_rows),
                            [&](const KeyRow& r) { return r.virtual_key == virtual_key; });
    return row != std::end(key_rows) ? row->keycode : 0;
}

bool keycode_has_virtual_key(uint8_t keycode) {
    return std::any_of(std::begin(key_rows), std::end(key_rows), [&](const KeyRow& r) { return r.keycode == keycode; });
}

}  // namespace platform
