// The capture side lives in a module that only serve and MCP mode load: a
// one-shot command maps none of the capture libraries, a serve session that
// took a shot maps them all, and a program without its module says which file
// it lacks for every capture request while input keeps working. The keyboard
// libraries come with a module of their own, which only what needs keys
// loads: the pointer works without it, and a key says which file it lacks.
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temporary_directory.h"
#include "tests/x11/keyboard_harness.h"
#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

using namespace std::chrono_literals;

// The order matters: capture_libraries_in walks this list from the top and the serve test compares
// what it found with the whole list. The entries are beginnings of file names up to ".so", so they
// match whatever version follows.
const std::vector<std::string> capture_libraries = {
    "morvik-input-capture.so", "libpixman-1.so", "libturbojpeg.so",
    "libxcb-shm.so",           "libxcb-damage.so", "libxcb-xfixes.so",
};

// The file names of the shared objects in a process's memory map.
std::set<std::string> mapped_objects(pid_t pid) {
    // A process that has gone gives no lines, and so an empty set. A library usually has several
    // mappings, one line for each, which the set folds into one name.
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        // The search for ".so" starts at the last slash, so a folder with ".so" in its name does
        // not count. Lines without a path, such as the heap's, are left out. A line ending in
        // /usr/lib/libxcb.so.1.1.0 gives libxcb.so.1.1.0.
        size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            names.insert(line.substr(slash + 1));
    }
    return names;
}

// Whether names hold the library, whatever its version suffix (a map names
// the file, libxcb.so.1.1.0, the loader its soname, libxcb.so.1).
bool holds(const std::set<std::string>& names, const std::string& library) {
    // rfind with position 0 can only match at the start, which makes it a prefix test. Since ".so"
    // is part of the prefix, "libxcb.so" matches libxcb.so.1.1.0 but not libxcb-shm.so.0.
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return name.rfind(library, 0) == 0; });
}

// Gives back the list's own spelling in the list's order, not the versioned names, so that a test
// can compare the result with the list or with an empty vector.
std::vector<std::string> capture_libraries_in(const std::set<std::string>& names) {
    std::vector<std::string> found;
    for (const std::string& library : capture_libraries)
        if (holds(names, library)) found.push_back(library);
    return found;
}

// The shared objects that the dynamic loader reports loading, at start-up or
// later with dlopen, in LD_DEBUG=libs output.
std::set<std::string> loaded_objects(const std::string& loader_trace) {
    std::set<std::string> names;
    std::istringstream lines(loader_trace);
    std::string line;
    while (std::getline(lines, line)) {
        // The 5 is the length of "file=". From "trying file=/usr/lib/libxcb.so.1" the path runs to
        // the end of the line: with no delimiter found, the count is huge and substr cuts it to
        // what is left.
        size_t file = line.find("file=");
        if (file == std::string::npos) continue;
        std::string path = line.substr(file + 5, line.find_first_of(" [;", file + 5) - file - 5);
        // A name without a slash is kept whole, because npos + 1 is 0.
        names.insert(path.substr(path.rfind('/') + 1));
    }
    return names;
}

// One run of the program: arguments starts with the subcommand, which also labels failures, and
// stdin_text is what the run gets on standard input.
struct OneShotCase {
    std::vector<std::string> arguments;
    std::string stdin_text;
};

class CaptureModuleTest : public X11DesktopTest {};

// Reads the loader's trace of the whole run rather than a memory map, which shows one moment only:
// a library loaded late or dropped again before the exit would still be seen.
TEST_F(CaptureModuleTest, OneShotCommandsLoadNoCaptureLibraryAtAnyTime) {
    const OneShotCase cases[] = {
        {{"move", "20", "30"}, ""},
        {{"cursor"}, ""},
        {{"click", "20", "30", "left", "1", "-"}, ""},
        {{"drag", "-", "10,10", "40,40"}, ""},
        {{"key", "shift+a"}, ""},
        {{"type"}, "texte é€"},
        {{"info"}, ""},
    };
    for (const OneShotCase& one : cases) {
        std::vector<std::string> command{morvik_input};
        command.insert(command.end(), one.arguments.begin(), one.arguments.end());
        std::vector<std::string> environment = environment_with_display(server.display());
        // The loader writes this trace to standard error, so outcome.err holds it along with
        // whatever the program itself prints there.
        environment.push_back("LD_DEBUG=libs");
        Outcome outcome = run(command, environment, one.stdin_text);
        // A command that failed early might not have reached the code that loads libraries, and
        // its short trace would prove nothing.
        ASSERT_EQ(outcome.exit_status, 0) << one.arguments[0] << ": " << outcome.err;
        std::set<std::string> loaded = loaded_objects(outcome.err);
        // The trace is read right: the libraries of input are there.
        ASSERT_TRUE(holds(loaded, "libxcb.so") && holds(loaded, "libxcb-xtest.so")) << outcome.err;
        EXPECT_EQ(capture_libraries_in(loaded), std::vector<std::string>{}) << one.arguments[0];
    }
}

TEST_F(CaptureModuleTest, AOneShotTypeMapsNoCaptureLibraryWhileServeMapsThemAllOnceItShot) {
    ChildProcess typing({morvik_input, "type"}, environment_with_display(server.display()));
    // It is waiting for its text: started, its libraries mapped (those of the
    // keyboard come with the first key).
    std::set<std::string> mapped;
    // Looks at the map every 5 ms for up to 10 s, with libxcb-xtest as the sign that start-up got
    // far enough. The last map read stays in mapped for the checks below, and the assertion after
    // the loop tells a timeout from a success.
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        mapped = mapped_objects(typing.pid());
        if (holds(mapped, "libxcb-xtest.so")) break;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(holds(mapped, "libxcb-xtest.so"));
    EXPECT_EQ(capture_libraries_in(mapped), std::vector<std::string>{});
    ASSERT_TRUE(typing.write(std::string(200, 'x')));
    typing.close_input();
    // Typing the text, and after it.
    EXPECT_EQ(capture_libraries_in(mapped_objects(typing.pid())), std::vector<std::string>{});
    EXPECT_EQ(typing.finish(), 0) << typing.err();

    ChildProcess serve({morvik_input, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 shot 64 48");
    std::optional<std::string> reply = serve.read_line(20s);
    // "/9j/" is base64 for the bytes FF D8 FF, with which a JPEG begins, so this wants a real
    // picture and not just an "ok". The leading 1 is the number of the request.
    ASSERT_TRUE(reply && reply->rfind("1 ok /9j/", 0) == 0) << reply.value_or("(no reply)");
    // Must come after the reply, when the shot has been taken, and while serve still runs, since
    // its map is gone once it exits. Equality asks for the whole list, the module itself included.
    EXPECT_EQ(capture_libraries_in(mapped_objects(serve.pid())), capture_libraries);
}

// Those that the keyboard module brings (the loader's trace names no module
// opened by its path).
const std::vector<std::string> keyboard_libraries = {
    "libxkbcommon.so", "libxkbcommon-x11.so", "libxcb-xkb.so", "libxcb-xinput.so",
};

std::vector<std::string> keyboard_libraries_in(const std::set<std::string>& names) {
    std::vector<std::string> found;
    for (const std::string& library : keyboard_libraries)
        if (holds(names, library)) found.push_back(library);
    return found;
}

// needs_keys set expects the whole of keyboard_libraries, unset expects none of them; a run that
// loads only some fails either way.
struct KeyboardUseCase {
    OneShotCase command;
    bool needs_keys;
};

TEST_F(CaptureModuleTest, OneShotCommandsLoadTheKeyboardLibrariesOnlyToPressKeys) {
    const KeyboardUseCase cases[] = {
        {{{"move", "20", "30"}, ""}, false},
        {{{"cursor"}, ""}, false},
        {{{"click", "20", "30", "left", "1", "-"}, ""}, false},
        {{{"drag", "-", "10,10", "40,40"}, ""}, false},
        {{{"info"}, ""}, false},
        {{{"key", "shift+a"}, ""}, true},
        {{{"keydown", "Hangul"}, ""}, true},
        {{{"type"}, "texte é€"}, true},
    };
    for (const KeyboardUseCase& one : cases) {
        const std::vector<std::string>& arguments = one.command.arguments;
        std::vector<std::string> command{morvik_input};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = environment_with_display(server.display());
        environment.push_back("LD_DEBUG=libs");
        Outcome outcome = run(command, environment, one.command.stdin_text);
        ASSERT_EQ(outcome.exit_status, 0) << arguments[0] << ": " << outcome.err;
        std::set<std::string> loaded = loaded_objects(outcome.err);
        // Without this, a trace that was not understood would look the same as a run that loaded
        // no keyboard library.
        ASSERT_TRUE(holds(loaded, "libxcb-xtest.so")) << outcome.err;
        EXPECT_EQ(keyboard_libraries_in(loaded), one.needs_keys ? keyboard_libraries : std::vector<std::string>{})
            << arguments[0];
    }
    // The keydown case above has no release of its own, so Hangul is let go here by a separate
    // run, and the probe then confirms that no key is left held on the server.
    ASSERT_EQ(run({morvik_input, "keyup", "Hangul"}, environment_with_display(server.display())).exit_status, 0);
    EXPECT_FALSE(probe.any_key_down());
}

// name becomes the end of the test's name, so it may hold only letters, digits and underscores.
// message_start ends in " : " because the tests append the path of the module right after it.
struct MissingModuleCase {
    const char* name;
    const char* module_bytes;  // written at the installed place; none: no file there
    const char* message_start;
};

// The program alone in a folder of an install, without its modules, and the
// place of one of them empty or holding a file that is no module
// (module_bytes); its path.
std::string program_without_module(const TemporaryDirectory& install, const std::filesystem::path& place,
                                   const char* module_bytes) {
    std::filesystem::create_directories(install.path() / "bin");
    // The copy is what runs, so the path in its messages is expected under the install folder and
    // not where the build put the module.
    std::filesystem::copy_file(morvik_input, install.path() / "bin" / "morvik-input");
    // With no bytes the lib folder is not made either, so the whole path is absent.
    if (module_bytes != nullptr) {
        std::filesystem::create_directories(place.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the program starts.
        std::ofstream(place) << module_bytes;
    }
    return (install.path() / "bin" / "morvik-input").string();
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the one that X11DesktopTest already has.
class MissingModuleTest : public X11DesktopTest, public testing::WithParamInterface<MissingModuleCase> {};

// Sends the failing requests and the working ones through one serve session, so a missing module
// must be answered as an error of that request and must not end the session. MCP mode is then
// tried in a process of its own.
TEST_P(MissingModuleTest, ShotSettleAndMcpScreenshotSayWhyAndInputStillWorks) {
    TemporaryDirectory install("morvik-capture-module");
    std::filesystem::path place = install.path() / "lib" / "morvik-input" / "morvik-input-capture.so";
    const std::string program = program_without_module(install, place, GetParam().module_bytes);
    const std::string reason = std::string(GetParam().message_start) + place.string();

    ChildProcess serve({program, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 shot 64 48");
    std::optional<std::string> shot_reply = serve.read_line();
    ASSERT_TRUE(shot_reply);
    // Only the start is compared, so further detail after the path is accepted.
    EXPECT_EQ(shot_reply->rfind("1 err " + reason, 0), 0u) << *shot_reply;
    serve.write_line("2 settle 0 10 100");
    std::optional<std::string> settle_reply = serve.read_line();
    ASSERT_TRUE(settle_reply);
    EXPECT_EQ(settle_reply->rfind("2 err " + reason, 0), 0u) << *settle_reply;
    serve.write_line("3 move 17 23");
    // The reply to a move carries no data, but the space after "ok" is still there.
    EXPECT_EQ(serve.read_line().value_or("(no reply)"), "3 ok ");
    serve.write_line("4 cursor");
    EXPECT_EQ(serve.read_line().value_or("(no reply)"), "4 ok 17 23");
    // Asks the X server itself, so the position does not rest on the program's own answer to
    // cursor.
    EXPECT_EQ(probe.pointer_in_root(), std::make_pair(17, 23));
    EXPECT_EQ(serve.finish(), 0) << serve.err();

    ChildProcess mcp({program, "mcp"}, environment_with_display(server.display()));
    mcp.write_line(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                   R"("capabilities":{},"clientInfo":{"name":"test","version":"1"}}})");
    ASSERT_TRUE(mcp.read_line());
    // A notification has no id and gets no reply, so the next line read is the answer to request
    // 2.
    mcp.write_line(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    mcp.write_line(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"screenshot","arguments":{}}})");
    std::optional<std::string> answer = mcp.read_line();
    ASSERT_TRUE(answer);
    // MCP reports a tool's failure inside the result, with isError, and not as a JSON-RPC error.
    // Both checks search the raw line, so they expect no space after the colons.
    EXPECT_NE(answer->find(R"("isError":true)"), std::string::npos) << *answer;
    EXPECT_NE(answer->find(R"("text":")" + reason), std::string::npos) << *answer;
    EXPECT_EQ(mcp.finish(), 0) << mcp.err();
}

INSTANTIATE_TEST_SUITE_P(Module, MissingModuleTest,
                         testing::Values(MissingModuleCase{"absent", nullptr, "module de capture introuvable : "},
                                         MissingModuleCase{"not_a_module", "pas un module",
                                                           "module de capture inutilisable : "}),
                         [](const testing::TestParamInfo<MissingModuleCase>& tested) { return tested.param.name; });

class MissingKeyboardModuleTest : public X11DesktopTest, public testing::WithParamInterface<MissingModuleCase> {};

TEST_P(MissingKeyboardModuleTest, KeysAndTextSayWhichFileAndPostNothingWhileThePointerWorks) {
    TemporaryDirectory install("morvik-keyboard-module");
    std::filesystem::path place = install.path() / "lib" / "morvik-input" / "morvik-input-keyboard.so";
    const std::string program = program_without_module(install, place, GetParam().module_bytes);
    const std::vector<std::string> environment = environment_with_display(server.display());
    // Taken before the first run, so a change to the key mapping by either failing command shows
    // in the comparison at the end.
    const std::string before = keymaps(server.display());

    // Comes first to show that the copied program runs and reaches the display, so the failures
    // below come from the keyboard module alone.
    Outcome moved = run({program, "move", "17", "23"}, environment);
    EXPECT_EQ(moved.exit_status, 0) << moved.err;
    EXPECT_EQ(probe.pointer_in_root(), std::make_pair(17, 23));
    const OneShotCase needing_keys[] = {{{"key", "shift+a"}, ""}, {{"type"}, "é"}};
    for (const OneShotCase& one : needing_keys) {
        std::vector<std::string> command{program};
        command.insert(command.end(), one.arguments.begin(), one.arguments.end());
        Outcome failed = run(command, environment, one.stdin_text);
        EXPECT_EQ(failed.exit_status, 1) << one.arguments[0];
        // A one-shot command has no reply line, so the reason must open its standard error, and
        // the exit status is 1.
        EXPECT_EQ(failed.err.rfind(GetParam().message_start + place.string(), 0), 0u) << failed.err;
        // Checked after each command, so a Shift left down by "shift+a" is pinned to that run.
        EXPECT_FALSE(probe.any_key_down());
    }
    EXPECT_EQ(keymaps(server.display()), before);
}

INSTANTIATE_TEST_SUITE_P(Module, MissingKeyboardModuleTest,
                         testing::Values(MissingModuleCase{"absent", nullptr, "module du clavier introuvable : "},
                                         MissingModuleCase{"not_a_module", "pas un module",
                                                           "module du clavier inutilisable : "}),
                         [](const testing::TestParamInfo<MissingModuleCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace x11_test
