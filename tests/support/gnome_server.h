// A private headless GNOME desktop for one test suite or benchmark, stopped
// with it: mutter (or gnome-shell, what users run) with one virtual monitor,
// in a session bus of its own that also runs pipewire and wireplumber, each
// started and stopped by its process id as the server's user (desktop_user.h)
// in a runtime directory of its own.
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

enum class GnomeCompositor { mutter, shell };

struct GnomeOptions {
    GnomeCompositor compositor = GnomeCompositor::mutter;
    // The keyboard layout, in xkbcommon's names: mutter alone takes it from
    // XKB_DEFAULT_LAYOUT, gnome-shell from its input sources (set before it starts).
    std::string keyboard_layout = "us";
    int width = 1280;
    int height = 800;
    // A stand-in for a person's pointer and keyboard, always on the seat
    // (tests/clients/gnome_seat_devices.py): without it the seat has neither
    // until the tool's own join it, as no desktop that a person uses does.
    bool seat_devices = true;
};

// The desktop could not start on this machine for a reason outside the
// project (the system lets no process take another user's identity, no
// headless backend): the tests that need it are skipped.
class GnomeUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GnomeServer {
public:
    // Returns once the compositor's Wayland socket accepts clients and its
    // remote desktop interface is on the session bus. gnome-shell gets a
    // stand-in system bus of its own too. Throws GnomeUnavailable as said
    // above, std::runtime_error otherwise (so the test fails).
    explicit GnomeServer(const GnomeOptions& options = {});
    ~GnomeServer();
    GnomeServer(const GnomeServer&) = delete;
    GnomeServer& operator=(const GnomeServer&) = delete;

    // Ends the compositor alone (the buses, pipewire and wireplumber stay),
    // and starts it again: for a desktop that goes away and comes back.
    void stop_compositor();
    void start_compositor();
    // Ends everything, the compositor first, and waits until all is gone.
    void stop();

    pid_t compositor_pid() const { return compositor_; }
    const GnomeOptions& options() const { return options_; }
    // Owned by the server's user. Empty once the server has stopped.
    const std::filesystem::path& runtime_directory() const;
    std::filesystem::path socket_path() const { return runtime_directory() / "wayland-0"; }
    const std::string& session_bus() const { return session_bus_; }

    // The environment of this process for a client of this desktop run as
    // we are (the tool): WAYLAND_DISPLAY the socket's path, the session bus,
    // no DISPLAY, nothing of another desktop.
    std::vector<std::string> client_environment() const;
    // A client run as the server's user, and its environment (that user's
    // runtime directory and home, the session bus, a UTF-8 locale).
    std::vector<std::string> user_command(const std::vector<std::string>& command) const;
    std::vector<std::string> user_environment() const;

    // The keyboard layout from now on, as a user sets it: gnome-shell takes
    // it from its input sources at once, mutter alone only when it starts
    // (so it is started again: its clients and sessions go).
    void use_layout(const std::string& layout);

    // gsettings set SCHEMA KEY VALUE as the server's user, on its session
    // bus; throws when it fails.
    void set_setting(const std::string& schema, const std::string& key, const std::string& value) const;

private:
    // listed: in the file of what the watch ends (the watch itself is not).
    pid_t start_user_process(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                             const std::string& log, bool listed = true) const;
    std::string start_bus(const char* type, const std::string& name, pid_t& pid);
    void wait_until_ready(std::chrono::steady_clock::time_point give_up) const;

    GnomeOptions options_;
    DesktopUser user_;
    std::optional<TemporaryDirectory> runtime_directory_;
    std::string session_bus_;
    std::string system_bus_;
    // Started in this order, stopped in the other.
    pid_t session_bus_pid_ = -1;
    pid_t system_bus_pid_ = -1;
    pid_t pipewire_ = -1;
    pid_t wireplumber_ = -1;
    pid_t watch_ = -1;
    pid_t compositor_ = -1;
    pid_t seat_devices_ = -1;
};
