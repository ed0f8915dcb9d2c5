/*
 * Settles which user a test desktop's processes run as and prepares what that user needs.
 * for_this_process() fixes the identity; command() puts a change of user and directory before a
 * program's words and sends each word through reachable(), which copies files that user cannot get
 * at into the desktop's directory. hand() and hand_all() pass on ownership and change nothing
 * unless the user was switched. The free functions pick a place for that directory, filter the
 * environment, find the compositor's socket and write files. The directory must exist before
 * command() is used, since the copies and the start directory lie in it.
 */
#include "tests/support/desktop_user.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tests/support/child_process.h"

namespace {

constexpr const char* desktop_user_name = "morvik-wayland";

// compare() clips its count to the text's length, so a text shorter than the prefix is unequal
// rather than an error.
bool starts_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Whether the desktop's user may reach a directory of its own made in place,
// and no one else may take it away: every directory down to place lets others
// pass, is root's or ours, and has the sticky bit if others may write to it
// (else one could move the desktop's directory away and put theirs there).
bool fit_for_the_desktop(const std::filesystem::path& place) {
    // canonical() resolves symbolic links, so the modes checked below are those of the real
    // directories. When it fails it gives an empty path: the loop walks nothing and the last line
    // answers false.
    std::error_code error;
    std::filesystem::path walked;
    for (const std::filesystem::path& part : std::filesystem::canonical(place, error)) {
        walked /= part;
        struct stat status {};
        if (stat(walked.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
        if (status.st_uid != 0 && status.st_uid != geteuid()) return false;
        // A /tmp of mode 1777 passes, as its sticky bit keeps users from renaming or removing each
        // other's entries; the same directory with mode 0777 fails.
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) return false;
    }
    return !error;
}

// Whether others may reach the file: every directory above it lets them
// pass, and the file lets them read it.
bool others_reach(const std::filesystem::path& file) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0 || (status.st_mode & S_IROTH) == 0) return false;
    std::filesystem::path walked;
    // The file's own mode is not enough: a program of mode 0755 below a directory of mode 0700
    // fails here.
    for (const std::filesystem::path& part : file.parent_path()) {
        walked /= part;
        if (stat(walked.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    }
    return true;
}

// Copies from to to unless to is already as new.
void copy_if_newer(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code missing;
    auto copied = std::filesystem::last_write_time(to, missing);
    // A missing target sets the error code instead of throwing and so leads to the copy; equal
    // times count as up to date.
    if (!missing && copied >= std::filesystem::last_write_time(from)) return;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

DesktopUser DesktopUser::for_this_process() {
    DesktopUser user;
    user.switched = geteuid() == 0;
    if (!user.switched) {
        user.uid = geteuid();
        user.gid = getegid();
        return user;
    }
    const passwd* entry = getpwnam(desktop_user_name);
    if (entry == nullptr)
        throw std::runtime_error(std::string("no user ") + desktop_user_name +
                                 " to run the desktop as: run scripts/install-packages");
    user.uid = entry->pw_uid;
    user.gid = entry->pw_gid;
    return user;
}

std::vector<std::string> DesktopUser::command(const std::filesystem::path& directory,
                                              const std::vector<std::string>& command) const {
    std::vector<std::string> out;
    // setpriv changes the ids and execs env, which changes directory and execs the program, so the
    // process id that the caller holds stays the program's own. Without --clear-groups the process
    // would keep root's supplementary groups.
    if (switched)
        out = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups"};
    out.insert(out.end(), {"env", "--chdir=" + directory.string()});
    // Arguments are checked as well as the program, so a script named after its interpreter is
    // copied too. A bare name such as gsettings is not an absolute path and comes back unchanged.
    for (const std::string& word : command) out.push_back(reachable(directory, word));
    return out;
}

std::string DesktopUser::reachable(const std::filesystem::path& directory, const std::string& path) const {
    std::error_code error;
    std::filesystem::path file(path);
    if (!switched || !file.is_absolute() || !std::filesystem::is_regular_file(file, error) || others_reach(file))
        return path;
    std::filesystem::path programs = directory / "programs";
    // create_directory() is true only when it made the directory, so ownership is handed over
    // once, not at each call.
    if (std::filesystem::create_directory(programs)) hand(programs);
    std::vector<std::filesystem::path> files{file};
    // Our program finds its modules beside it.
    if (file.filename() == "morvik-input")
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            if (starts_with(entry.path().filename().string(), "morvik-input-") && entry.is_regular_file())
                files.push_back(entry.path());
    for (const std::filesystem::path& one : files) copy_if_newer(one, programs / one.filename());
    return (programs / file.filename()).string();
}

void DesktopUser::hand(const std::filesystem::path& path) const {
    if (switched && chown(path.c_str(), uid, gid) != 0)
        throw std::runtime_error("chown " + path.string() + ": " + std::strerror(errno));
}

void DesktopUser::hand_all(const std::filesystem::path& folder) const {
    hand(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) hand(entry.path());
}

std::filesystem::path runtime_place() {
    std::filesystem::path place = std::filesystem::temp_directory_path();
    if (fit_for_the_desktop(place)) return place;
    if (fit_for_the_desktop("/tmp")) return "/tmp";
    throw std::runtime_error("no temporary directory where a desktop's own may go safely: neither " + place.string() +
                             " nor /tmp");
}

std::vector<std::string> environment_without_desktop() {
    std::vector<std::string> out;
    for (const std::string& entry : environment_with_display(""))
        if (!starts_with(entry, "WAYLAND_DISPLAY=") && !starts_with(entry, "WAYLAND_SOCKET=") &&
            !starts_with(entry, "SWAYSOCK=") && !starts_with(entry, "XKB_DEFAULT_") &&
            !starts_with(entry, "DBUS_SESSION_BUS_ADDRESS=") && !starts_with(entry, "DBUS_SYSTEM_BUS_ADDRESS=") &&
            !starts_with(entry, "PIPEWIRE_"))
            out.push_back(entry);
    return out;
}

std::string find_wayland_socket(const std::filesystem::path& directory) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
        std::string name = entry.path().filename().string();
        // The type check matters because a compositor keeps a lock file, such as wayland-0.lock,
        // beside its socket, and that name has the prefix too.
        if (starts_with(name, "wayland-") && entry.is_socket(ignored)) return name;
    }
    return {};
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open shows here as well, since the stream stays in its failed state; the flush
    // brings out write errors before the destructor could swallow them.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}
