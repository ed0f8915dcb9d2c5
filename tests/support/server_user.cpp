#include "tests/support/server_user.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace {

constexpr const char* server_user = "morvik-wayland";

// Whether the server's user may reach a directory of its own made in place,
// and no one else may take it away: every directory down to place lets others
// pass, is root's or ours, and has the sticky bit if others may write to it
// (else one could move the server's directory away and put theirs there).
bool fit_for_the_server(const std::filesystem::path& place) {
    std::error_code error;
    std::filesystem::path walked;
    for (const std::filesystem::path& part : std::filesystem::canonical(place, error)) {
        walked /= part;
        struct stat status {};
        if (stat(walked.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
        if (status.st_uid != 0 && status.st_uid != geteuid()) return false;
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) return false;
    }
    return !error;
}

}  // namespace

ServerUser ServerUser::for_server(const char* server) {
    if (geteuid() != 0) return {geteuid(), getegid(), false};
    const passwd* user = getpwnam(server_user);
    if (user == nullptr)
        throw std::runtime_error(std::string("no user ") + server_user + " to run " + server +
                                 " as: run scripts/install-packages");
    return {user->pw_uid, user->pw_gid, true};
}

std::vector<std::string> ServerUser::command(const std::filesystem::path& folder,
                                             const std::vector<std::string>& command) const {
    std::vector<std::string> out;
    if (switched)
        out = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups"};
    out.insert(out.end(), {"env", "--chdir=" + folder.string()});
    out.insert(out.end(), command.begin(), command.end());
    return out;
}

void ServerUser::hand(const std::filesystem::path& path) const {
    if (switched && chown(path.c_str(), uid, gid) != 0)
        throw std::runtime_error("chown " + path.string() + ": " + std::strerror(errno));
}

std::filesystem::path server_runtime_place(const char* server) {
    std::filesystem::path place = std::filesystem::temp_directory_path();
    if (fit_for_the_server(place)) return place;
    if (fit_for_the_server("/tmp")) return "/tmp";
    throw std::runtime_error(std::string("no temporary directory where ") + server +
                             "'s own may go safely: neither " + place.string() + " nor /tmp");
}
