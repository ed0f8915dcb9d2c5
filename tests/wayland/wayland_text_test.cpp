// Text typed by a fresh process into a real terminal (foot) running a command
// that keeps every byte it gets: intact, from the first key, on any layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/wayland/sway_suite.h"

namespace {

using wayland_test::SwaySuite;

class WaylandTextTest : public SwaySuite<WaylandTextTest> {};

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a terminal in raw mode passes on: Return is a CR, and CR LF was one Return.
std::string as_typed(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    return out;
}

TEST_F(WaylandTextTest, MixedTextArrivesIntactFromTheFirstKeyOnEveryLayout) {
    const std::string text = "Ça déjà vu — Ωμέγα λόγος 中文字符 😀👍🏽\tTab\nligne 2 €½ ß@#~\r\nfin";
    for (const char* layout : {"us", "fr", "de"}) {
        std::filesystem::path directory = server().runtime_directory() / layout;
        std::filesystem::create_directory(directory);
        // The server's user writes there.
        std::filesystem::permissions(directory, std::filesystem::perms::all);
        std::filesystem::path ready = directory / "ready";
        std::filesystem::path typed = directory / "typed";
        std::string command = "stty raw -echo && touch " + ready.string() + " && exec cat > " + typed.string();
        ChildProcess foot(server().user_command({"foot", "--app-id", "foot", "sh", "-c", command}),
                          server().user_environment());
        ASSERT_TRUE(server().wait_for_focus("foot", foot.pid())) << foot.err();
        for (int tries = 0; tries < 500 && !std::filesystem::exists(ready); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(ready)) << layout;

        Outcome outcome = run({MORVIK_WAYLAND_DRIVER, "type", text}, server().client_environment(layout), {},
                              std::chrono::seconds(20));
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
        std::string expected = as_typed(text);
        std::string arrived;
        for (int tries = 0; tries < 300 && arrived.size() < expected.size(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            arrived = read_file(typed);
        }
        EXPECT_EQ(arrived, expected) << layout;
    }
}

}  // namespace
