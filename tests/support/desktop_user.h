// Who runs a test's private compositor and its clients, and where: compositors
// refuse to run as root, so under root they run as the system user
// morvik-wayland, in a runtime directory of its own (mode 0700) made where
// that user can reach it and no other can tamper with it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct DesktopUser {
    uid_t uid = 0;
    gid_t gid = 0;
    bool switched = false;  // we are root and run the desktop's processes as that user

    // Ourselves, or morvik-wayland when we are root; throws when that user is missing.
    static DesktopUser for_this_process();

    // The command to run as that user, started in directory (where we run
    // may be closed to that user, and a terminal starts its shell where it
    // was started, or not at all). Files that the command names and that user
    // cannot reach are named by their copies in directory (reachable()).
    std::vector<std::string> command(const std::filesystem::path& directory,
                                     const std::vector<std::string>& command) const;
    // A path to the file at path that the user may read and run: path itself
    // when the user reaches it, else its copy in directory/programs (with,
    // for our program, the modules beside it). The tests may be built under
    // a directory that only root may enter.
    std::string reachable(const std::filesystem::path& directory, const std::string& path) const;
    // Makes the path that user's own (when that is not us); throws when it cannot.
    void hand(const std::filesystem::path& path) const;
    // The same for a folder and everything in it.
    void hand_all(const std::filesystem::path& folder) const;
};

// Where a desktop's runtime directory goes: the system's temporary directory,
// or /tmp when that one is not fit; throws when neither is.
std::filesystem::path runtime_place();

// The environment of this process less the variables that would point a
// client at another desktop or keyboard.
std::vector<std::string> environment_without_desktop();

// The first socket named wayland-* in directory; empty when there is none yet.
std::string find_wayland_socket(const std::filesystem::path& directory);

// Writes text to path, replacing it; throws when it cannot.
void write_file(const std::filesystem::path& path, const std::string& text);
