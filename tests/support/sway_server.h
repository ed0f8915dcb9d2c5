// A private headless sway for one test suite or benchmark, stopped with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/desktop_user.h"
#include "tests/support/temporary_directory.h"

struct SwayOptions {
    // The keyboard layout of the desktop, in xkbcommon's names ("us", "fr",
    // "de"): what sway gives its keyboards and what XKB_DEFAULT_LAYOUT says to
    // clients started with client_environment().
    std::string keyboard_layout = "us";
    std::string keyboard_variant;
    int width = 1280;
    int height = 720;
};

// Sway could not start on this machine for a reason outside the project (the
// system lets no process take another user's identity, the headless backend
// or its renderer cannot be made): the tests that need it are skipped.
class SwayUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SwayServer {
public:
    // Starts sway with the headless backend and the pixman renderer, no input
    // device, one output of the given size at 0,0, no borders, no Xwayland, in
    // a runtime directory of its own (mode 0700), and returns once it has
    // loaded its configuration and its socket accepts clients. Sway refuses to
    // run as root: then it runs as the system user morvik-wayland, which owns
    // the runtime directory (root still connects), made under a temporary
    // directory that this user can reach and no other can tamper with, wherever
    // we run. Throws SwayUnavailable as said above, std::runtime_error
    // otherwise (so the test fails).
    explicit SwayServer(const SwayOptions& options = {});
    ~SwayServer();
    SwayServer(const SwayServer&) = delete;
    SwayServer& operator=(const SwayServer&) = delete;

    // Ends this server (and only this one) and waits until it is gone.
    void stop();

    pid_t pid() const { return pid_; }
    const SwayOptions& options() const { return options_; }
    // Owned by the server's user; clients run as that user may write there.
    // Empty once the server has stopped.
    const std::filesystem::path& runtime_directory() const;
    // The absolute path of its Wayland socket, which WAYLAND_DISPLAY may hold.
    std::filesystem::path socket_path() const { return runtime_directory() / socket_name_; }

    // The environment of this process for a client of this server run as we
    // are: WAYLAND_DISPLAY the socket's path, no DISPLAY, the XKB_DEFAULT_*
    // variables of the server's layout, or of layout when one is given (a
    // client that takes its layout from the environment then differs).
    std::vector<std::string> client_environment(const std::string& layout = "") const;

    // A client run as the server's user: the command to start (prefixed with
    // what takes that user's identity when we are root, and what starts it in
    // the runtime directory) and its environment (that user's runtime
    // directory and home, a UTF-8 locale).
    std::vector<std::string> user_command(const std::vector<std::string>& command) const;
    std::vector<std::string> user_environment() const;
    // A new folder called name in the runtime directory, for a client of the
    // server's user to write in: that user's own, mode 0700. Throws when it
    // cannot be made (one of that name exists).
    std::filesystem::path user_folder(const std::string& name) const;

    // swaymsg with these arguments against this server: its standard output.
    // Throws when it fails.
    std::string message(const std::vector<std::string>& arguments) const;

    // Waits until the focused window is one with this app_id (and of this
    // process, when pid is given: a window of an earlier client may still be
    // closing); false when none came within the wait.
    bool wait_for_focus(const std::string& app_id, pid_t pid = 0,
                        std::chrono::milliseconds wait = std::chrono::seconds(10)) const;
    // Returns once no window with this app_id (with any, when app_id is
    // empty) is on the server: a client that ended leaves its window for a
    // moment, and the next one must have the output to itself. Throws when
    // one stays past the wait.
    void wait_until_no_window(const std::string& app_id = "",
                              std::chrono::milliseconds wait = std::chrono::seconds(5)) const;

    // The path of its IPC socket, which SWAYSOCK may hold.
    std::filesystem::path ipc_socket_path() const;

private:
    // Makes the path the server's user's own (when that is not us).
    void hand_to_user(const std::filesystem::path& path) const;

    SwayOptions options_;
    // Removed, with all in it, when the server stops.
    std::optional<TemporaryDirectory> runtime_directory_;
    std::string socket_name_;
    pid_t pid_ = -1;
    DesktopUser user_;
};
