/*
 * Types a text taken from standard input or from a base64 argument, converting it from UTF-8 to
 * UTF-16 first.
 */
#include "front/type_command.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "front/report.h"
#include "front/words.h"
#include "input/text.h"

namespace {

constexpr size_t first_read_size = 65536;

std::string standard_input_text() {
    std::string text(first_read_size, '\0');
    size_t used = 0;
    for (;;) {
        // Keeps room for the next read: asked for 0 bytes, read would return 0 and look like the
        // end of the input.
        if (used == text.size()) text.resize(text.size() * 2);
        ssize_t got = read(STDIN_FILENO, text.data() + used, text.size() - used);
        if (got <= 0) break;
        used += static_cast<size_t>(got);
    }
    text.resize(used);
    return text;
}

}  // namespace

void cmd_type(int argc, char** argv) {
    // Without this check, argv[2] would be the null that ends the tokens.
    if (serving && argc < 3) return;
    std::string bytes = serving ? front::base64_decode(argv[2]) : standard_input_text();
    // Checked whole before the first key, so that bad text types nothing.
    std::optional<std::u16string> units = input::utf8_to_utf16(bytes.data(), bytes.size());
    if (!units) fail("Texte UTF-8 invalide.");
    fail_on(input::type_text(*units));
}
