// The clipboard and the primary selection on a headless sway through
// data-control: the installed program one-shot against wl-copy and wl-paste
// both ways, and a one-shot setclipboard still served after its end, by a
// process that ends once another client takes the clipboard.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/wayland/sway_suite.h"

namespace {

using wayland_test::SwaySuite;

class WaylandSelection : public SwaySuite<WaylandSelection> {
protected:
    // One run of the program per call, as a shell user would make it, so nothing is kept in a
    // process of ours between calls.
    Outcome tool(const std::vector<std::string>& words, std::string_view input = {}) {
        std::vector<std::string> command = {MORVIK_INPUT};
        command.insert(command.end(), words.begin(), words.end());
        return run(command, server().client_environment(), input, std::chrono::seconds(20));
    }
    // wl-copy serves from a child of its own, which is given none of our pipes.
    void wl_copy(const std::vector<std::string>& options, const std::string& text) {
        // The last "sh" is the script's $0, so the options after it become "$@". exec makes the
        // exit status wl-copy's own. With its outputs on /dev/null, the child that stays to serve
        // keeps no pipe of ours open, which run() would wait on.
        std::vector<std::string> command = {"sh", "-c", "exec wl-copy \"$@\" >/dev/null 2>&1", "sh"};
        command.insert(command.end(), options.begin(), options.end());
        ASSERT_EQ(run(command, server().client_environment(), text, std::chrono::seconds(20)).exit_status, 0);
    }
    std::string wl_paste(const std::vector<std::string>& options) {
        // wl-paste otherwise adds a line feed of its own to text, and exact comparisons would
        // fail.
        std::vector<std::string> command = {"wl-paste", "--no-newline"};
        command.insert(command.end(), options.begin(), options.end());
        return run(command, server().client_environment(), {}, std::chrono::seconds(20)).out;
    }
};

// Characters of two, three and four UTF-8 bytes (ü, 世, 🙂), with a line feed and a tab.
const std::string unicode = "Grüße, 世界 ✓ 🙂\nsecond line\ttab";

TEST_F(WaylandSelection, WrittenTextIsPastedAndPastedTextIsRead) {
    Outcome written = tool({"setclipboard"}, unicode);
    ASSERT_EQ(written.exit_status, 0) << written.err;
    EXPECT_EQ(wl_paste({}), unicode);

    wl_copy({}, "copié par wl-copy");
    Outcome read = tool({"clipboard"});
    EXPECT_EQ(read.exit_status, 0) << read.err;
    EXPECT_EQ(read.out, "{\"text\":\"copié par wl-copy\"}\n");
}

TEST_F(WaylandSelection, PrimaryIsItsOwnSelection) {
    // Set first, so that a write to the primary selection that also reached the clipboard would
    // show below.
    wl_copy({}, "clipboard stays");
    ASSERT_EQ(tool({"setclipboard", "primary"}, "primaire ✓").exit_status, 0);
    EXPECT_EQ(wl_paste({"--primary"}), "primaire ✓");
    EXPECT_EQ(wl_paste({}), "clipboard stays");
    wl_copy({"--primary"}, "from wl-copy");
    EXPECT_EQ(tool({"clipboard", "primary"}).out, "{\"text\":\"from wl-copy\"}\n");
}

TEST_F(WaylandSelection, LargeTextsGoWhole) {
    std::string line = "Große Texte ✓ ";
    // Far more than a pipe holds at once, so the text must cross in many pieces. Each line ends in
    // its own offset (the first in 0, the second in 19), so a lost, repeated or swapped piece
    // changes the result.
    std::string large;
    while (large.size() < 1500000) large += line + std::to_string(large.size()) + "\n";
    ASSERT_EQ(tool({"setclipboard"}, large).exit_status, 0);
    EXPECT_EQ(wl_paste({}), large);
}

// Our program's processes that serve a one-shot setclipboard of this server's.
std::vector<pid_t> keepers(const std::string& socket) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        // Only the directories of /proc named by a number are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end during the walk, or its files may be closed to us: the streams then
        // give nothing and it is not counted.
        std::ifstream command_file(entry.path() / "cmdline");
        std::ifstream environment_file(entry.path() / "environ");
        std::stringstream command, environment;
        command << command_file.rdbuf();
        environment << environment_file.rdbuf();
        // Each argument ends in a zero byte, and the whole line must match, so a serve process or
        // "setclipboard primary" does not count. The zero byte after the socket keeps wayland-1
        // from matching wayland-10.
        if (command.str() == std::string(MORVIK_INPUT) + '\0' + "setclipboard" + '\0' &&
            environment.str().find("WAYLAND_DISPLAY=" + socket + '\0') != std::string::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

TEST_F(WaylandSelection, OneShotTextIsServedUntilAnotherClientTakesIt) {
    Outcome written = tool({"setclipboard"}, "kept after the end");
    ASSERT_EQ(written.exit_status, 0) << written.err;
    // run() waited for both outputs to close: the keeper holds neither.
    EXPECT_EQ(wl_paste({}), "kept after the end");
    std::string socket = server().socket_path();
    // The command has ended by now, so this one process is what answered the paste above.
    EXPECT_EQ(keepers(socket).size(), 1u);
    wl_copy({}, "taken over");
    // The keeper learns that it lost the clipboard only after wl-copy has taken it, so its end is
    // waited for, up to 5 s.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!keepers(socket).empty() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asked again, since the loop also ends when time runs out.
    EXPECT_TRUE(keepers(socket).empty());
    EXPECT_EQ(wl_paste({}), "taken over");
}

TEST_F(WaylandSelection, BadTextsChangeNothing) {
    wl_copy({}, "kept");
    EXPECT_EQ(tool({"setclipboard"}, "").err, "Texte vide : rien à mettre dans la sélection.\n");
    // The byte 0xFF occurs in no valid UTF-8 text.
    EXPECT_EQ(tool({"setclipboard"}, "\xff").err, "Texte UTF-8 invalide.\n");
    // Both refusals must come before the clipboard is taken, or the earlier text would be gone.
    EXPECT_EQ(wl_paste({}), "kept");
}

}  // namespace
