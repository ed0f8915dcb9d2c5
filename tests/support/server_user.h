// Who runs a test's desktop server and where its runtime directory goes:
// compositors refuse root (or should not run as it), so a root test runs them
// as the system user morvik-wayland, in a directory of that user's own under
// a temporary directory that no other user can tamper with.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct ServerUser {
    uid_t uid = 0;
    gid_t gid = 0;
    bool switched = false;  // the server runs as another user than we are

    // morvik-wayland when we are root, else ourselves; throws naming server
    // when that user is missing (scripts/install-packages makes it).
    static ServerUser for_server(const char* server);

    // The command run as this user, started in folder (where we run may be
    // closed to that user, and a terminal starts its shell where it was started).
    std::vector<std::string> command(const std::filesystem::path& folder, const std::vector<std::string>& command) const;
    // Makes the path this user's own (when that is not us); throws when it cannot.
    void hand(const std::filesystem::path& path) const;
};

// The system's temporary directory, or /tmp when that one is not fit for a
// server's runtime directory (TMPDIR in a private home). Throws naming server
// when neither is.
std::filesystem::path server_runtime_place(const char* server);
