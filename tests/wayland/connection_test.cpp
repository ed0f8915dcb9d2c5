// What a process is told when the compositor cannot carry its input: none
// there, or one without the wlroots protocols.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"

namespace {

std::vector<std::string> environment_with(const std::string& wayland_display) {
    std::vector<std::string> environment;
    // An inherited WAYLAND_DISPLAY is dropped before ours is added, since with two entries of one
    // name it would be unclear which the child sees.
    for (const std::string& entry : environment_with_display(""))
        if (entry.rfind("WAYLAND_DISPLAY=", 0) != 0) environment.push_back(entry);
    environment.push_back("WAYLAND_DISPLAY=" + wayland_display);
    return environment;
}

TEST(WaylandConnection, NoCompositorThereIsSaidByName) {
    TemporaryDirectory nowhere("morvik-no-compositor");
    std::string socket = (nowhere.path() / "wayland-9").string();
    // The folder is new and nothing listens in it, so the connection has to fail.
    Outcome outcome = run({MORVIK_WAYLAND_DRIVER, "move", "1", "1"}, environment_with(socket));
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err, "Impossible de joindre le compositeur Wayland « " + socket + " ».\n");
}

TEST(WaylandConnection, ACompositorWithoutTheProtocolsIsToldWhatItLacks) {
    TemporaryDirectory runtime("morvik-bare-compositor");
    std::vector<std::string> environment = environment_with("");
    environment.push_back("XDG_RUNTIME_DIR=" + runtime.path().string());
    ChildProcess compositor({MORVIK_BARE_COMPOSITOR, "wayland-bare"}, environment);
    // Waiting for this line keeps the driver from looking for the socket before the compositor is
    // up, which would give the other test's message.
    ASSERT_EQ(compositor.read_line().value_or(""), "ready") << compositor.err();
    // The socket goes to the driver as a full path, which libwayland takes without looking at
    // XDG_RUNTIME_DIR.
    Outcome outcome =
        run({MORVIK_WAYLAND_DRIVER, "move", "1", "1"}, environment_with((runtime.path() / "wayland-bare").string()));
    EXPECT_EQ(outcome.exit_status, 1);
    // The keyboard protocol is named although the command only moves the pointer: what is lacking
    // is reported all at once.
    EXPECT_EQ(outcome.err,
              "Le compositeur Wayland n'offre pas les protocoles zxdg_output_manager_v1, "
              "zwlr_virtual_pointer_manager_v1 ni zwp_virtual_keyboard_manager_v1.\n");
}

}  // namespace
