// Typing into a real browser on a busy machine: how many characters a second
// of text off the keymap reach Chromium's text area through a `type` request
// to a running `morvik-input serve`, and how many arrive wrong (the edit
// distance between what was asked for and what the page holds; it must be 0).
// Every usable core is kept busy by stress-ng meanwhile; run it under
// `taskset -c 0,1` for a two-core machine.
//
//   typing_browser [CHARACTERS] [ROUNDS]    (default 2000 characters, 3 rounds)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "image/base64_encode.h"
#include "tests/clients/chromium_text_area.h"
#include "tests/clients/cpu_load.h"
#include "tests/clients/off_keymap_text.h"
#include "tests/support/child_process.h"
#include "tests/support/text_compare.h"
#include "tests/support/xvfb_server.h"

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    size_t characters = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    unsigned rounds = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 3;
    try {
        XvfbServer server;
        ChromiumTextArea browser(server.display());
        CpuLoad load;
        ChildProcess serve({MORVIK_INPUT, "serve"}, environment_with_display(server.display()));
        std::printf("%zu characters drawn from %zu off the keymap, into Chromium's text area, %d cores busy:\n",
                    characters, off_keymap_alphabet_size(), load.workers());
        double total_seconds = 0;
        size_t total_wrong = 0;
        for (unsigned round = 1; round <= rounds; ++round) {
            const std::string text = off_keymap_text(characters, round);
            const std::string request = std::to_string(round);
            Clock::time_point started = Clock::now();
            // And a Return, which ends the line in the page.
            const std::string line = text + "\n";
            serve.write_line(request + " type " +
                             image::base64_encode(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
            std::optional<std::string> reply = serve.read_line(std::chrono::minutes(5));
            if (reply != request + " ok ") throw std::runtime_error("serve: " + reply.value_or("no reply"));
            double replied = std::chrono::duration<double>(Clock::now() - started).count();
            std::optional<std::string> typed = browser.line_typed(std::chrono::minutes(2));
            if (!typed) throw std::runtime_error("the Return never reached the page");
            double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            size_t wrong = wrong_characters(text, *typed);
            total_seconds += seconds;
            total_wrong += wrong;
            std::printf("  round %u: %7.0f chars/s in the page (reply after %.2f s, page complete after %.2f s), "
                        "%zu wrong\n",
                        round, static_cast<double>(characters) / seconds, replied, seconds, wrong);
        }
        std::printf("all rounds: %.0f chars/s, %zu wrong of %zu\n",
                    static_cast<double>(characters * rounds) / total_seconds, total_wrong, characters * rounds);
        serve.finish();
        return total_wrong == 0 ? 0 : 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "typing_browser: %s\n", error.what());
        return 1;
    }
}
