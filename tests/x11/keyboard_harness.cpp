/*
 * Decodes recorded key presses into the text they typed, and builds the typing input and keymap
 * dumps that tests compare.
 */
#include "tests/x11/keyboard_harness.h"

#include "image/base64_encode.h"
#include "tests/support/child_process.h"
#include "tests/support/text_compare.h"
#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {

namespace {

// The recorder's text field: quoted, with \xNN escapes.
std::string unescaped(const std::string& field) {
    std::string text;
    // Starting at 1 and stopping before the last character drops the quotes; an empty field gives
    // empty text.
    for (size_t i = 1; i + 1 < field.size(); ++i) {
        if (field[i] == '\\' && field[i + 1] == 'x') {
            text += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
            // With the loop's own step this passes all four characters, so \xc3 becomes the single
            // byte 0xc3.
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

}  // namespace

std::string typed_text(const std::vector<Recorded>& events) {
    std::string text;
    for (const Recorded& event : only(events, "key-press")) text += unescaped(event.fields.at("text"));
    return text;
}

std::string base64_of(const std::string& text) {
    return image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string code_point_run(char32_t first, size_t count) {
    std::string text;
    // The end is exclusive: 0x3b1 with count 12 stops at U+03BC.
    for (char32_t c = first; c < first + count; ++c) text += utf8_of(c);
    return text;
}

std::string keymaps(const std::string& display) {
    std::string all;
    // Exit statuses are ignored, so an id that xkbcomp fails on does not stop the dump.
    for (int device = 2; device < 12; ++device)
        all += run({"xkbcomp", "-w", "0", "-i", std::to_string(device), display, "-"},
                   environment_with_display(display))
                   .out;
    return all;
}

}  // namespace x11_test
