// A private headless kwin for one test suite or benchmark, stopped with it:
// kwin_wayland --virtual as the desktop's user (desktop_user.h) in a runtime
// directory of its own, inside a session bus of its own that also runs
// pipewire and wireplumber, each process started and stopped by its PID.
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

struct KwinOptions {
    // The keyboard layout of the desktop, in xkbcommon's names ("us", "fr", "de").
    std::string keyboard_layout = "us";
    int width = 1280;
    int height = 800;
    // kwin's own checks of which program may use fake input and ScreenShot2,
    // as a user's session has them; off by default in the tests.
    bool permission_checks = false;
};

// kwin cannot run on this machine (not installed, no virtual backend): the
// tests that need it are skipped.
class KwinUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KwinServer {
public:
    // Starts the session bus, pipewire, wireplumber and kwin (from a copy of
    // its binary without the file capability that the installed one carries,
    // which an unprivileged user may not take on here; the copy keeps the
    // name kwin_wayland), with both permission checks off (fake input and
    // ScreenShot2 for any client) unless options ask for them, and returns
    // once kwin offers its user's clients fake input (with the checks, once
    // its socket is there). Throws KwinUnavailable as said above,
    // std::runtime_error otherwise.
    explicit KwinServer(const KwinOptions& options = {});
    ~KwinServer();
    KwinServer(const KwinServer&) = delete;
    KwinServer& operator=(const KwinServer&) = delete;

    // Ends kwin alone and waits until it is gone; the session bus, pipewire
    // and wireplumber stay, for start_again.
    void stop_compositor();
    // Starts kwin again in the same session, at the same socket.
    void start_again();
    // Ends every process of the session, the last started first.
    void stop();

    pid_t pid() const { return kwin_; }
    const KwinOptions& options() const { return options_; }
    const std::filesystem::path& runtime_directory() const;
    std::filesystem::path socket_path() const { return runtime_directory() / socket_name; }
    // The session bus's address, which DBUS_SESSION_BUS_ADDRESS may hold.
    std::string bus_address() const;

    // The keyboard layout that kwin gives its keyboards from now on, as the
    // user's settings change it: kwin reads them again when told over the
    // bus. Returns once kwin has read them (it answers a call made after).
    void set_layout(const std::string& layout);

    // A client of this desktop run as its user (kwin tells each client's
    // executable from /proc, which another user's process does not let it
    // read: only the user's own clients are let use fake input), and its
    // environment: that user's runtime directory and home, the session bus,
    // the socket, a UTF-8 locale.
    std::vector<std::string> user_command(const std::vector<std::string>& command) const;
    std::vector<std::string> user_environment() const;

    static constexpr const char* socket_name = "wayland-morvik";

private:
    void start_compositor();
    void write_layout(const std::string& layout) const;
    // Whether a client of the user's, asking for interface, finds it.
    bool offers(const std::string& interface) const;

    KwinOptions options_;
    DesktopUser user_;
    std::optional<TemporaryDirectory> runtime_directory_;
    pid_t bus_ = -1;
    pid_t pipewire_ = -1;
    pid_t wireplumber_ = -1;
    pid_t kwin_ = -1;
    pid_t watch_ = -1;
};
