/*
 * Builds a desktop session in layers: a runtime directory with its settings, then the session bus,
 * pipewire and wireplumber, then kwin, and last a watch process that cleans up if the test dies.
 * The processes find each other through that directory, which holds the bus socket, kwin's socket,
 * the configuration and the logs, and which user_environment points them to. Readiness is found by
 * polling: a socket file for the bus, a real client's answer for kwin. Teardown goes the other
 * way, and the directory is removed last.
 */
#include "tests/support/kwin_server.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/file_text.h"

namespace {

constexpr std::chrono::seconds startup_wait{30};
constexpr std::chrono::seconds stop_wait{3};
constexpr std::chrono::milliseconds poll_step{20};
constexpr const char* installed_kwin = "/usr/bin/kwin_wayland";
constexpr const char* bus_socket = "bus";

// Waits until ready() holds; throws, with what the log says, when the
// process ends first or the wait is over.
template <typename Ready>
void wait_for(pid_t pid, const char* what, const std::filesystem::path& log, Ready ready) {
    auto give_up = std::chrono::steady_clock::now() + startup_wait;
    while (!ready()) {
        int status = 0;
        // WNOHANG makes this a look, not a wait: it returns pid only once the process has ended,
        // so an early exit is told at once and not after the full startup_wait.
        if (waitpid(pid, &status, WNOHANG) == pid)
            throw std::runtime_error(std::string(what) + " ended before it was ready: " + file_text(log));
        if (std::chrono::steady_clock::now() >= give_up)
            throw std::runtime_error(std::string(what) + " did not become ready: " + file_text(log));
        std::this_thread::sleep_for(poll_step);
    }
}

}  // namespace

KwinServer::KwinServer(const KwinOptions& options) : options_(options) {
    // Checked before anything is made, so this throw leaves nothing to undo.
    if (access(installed_kwin, X_OK) != 0) throw KwinUnavailable("kwin_wayland is not installed");
    user_ = DesktopUser::for_this_process();
    runtime_directory_.emplace("morvik-kwin", runtime_place());
    const std::filesystem::path& directory = runtime_directory_->path();
    try {
        user_.hand(directory);
        // A copy drops the file capability; the user runs it from its own folder.
        std::filesystem::path bin = directory / "bin";
        std::filesystem::create_directory(bin);
        std::filesystem::copy_file(installed_kwin, bin / "kwin_wayland");
        std::filesystem::create_directory(directory / "config");
        write_layout(options_.keyboard_layout);
        // kwin takes a button pressed with Super (or Alt) for moving and
        // resizing windows, out of the clients' reach: off here, so that
        // the clients get what the tool posts.
        write_file(directory / "config" / "kwinrc",
                   "[MouseBindings]\nCommandAll1=Nothing\nCommandAll2=Nothing\nCommandAll3=Nothing\n"
                   "CommandAllWheel=Nothing\n");
        // Handing over the directory earlier did not cover what this process has created in it
        // since, so each entry is handed over by name.
        for (const std::filesystem::path& path : {bin, bin / "kwin_wayland", directory / "config",
                                                  directory / "config" / "kxkbrc", directory / "config" / "kwinrc"})
            user_.hand(path);

        Fd nothing(open("/dev/null", O_RDONLY | O_CLOEXEC));
        Fd log(open((directory / "session.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        // One log takes the output of the bus, pipewire, wireplumber and the watch, so a failure
        // of the bus is told with what session.log holds.
        std::vector<FdMapping> quiet{{nothing.get(), 0}, {log.get(), 1}, {log.get(), 2}};
        std::filesystem::path socket = directory / bus_socket;
        // --nofork keeps the daemon in the process started here; if it went to the background,
        // wait_for would see that process end and throw.
        bus_ = start_process(user_command({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                           "--address=unix:path=" + socket.string()}),
                             user_environment(), quiet, ProcessGroup::own);
        wait_for(bus_, "the session bus", directory / "session.log",
                 [&] { return std::filesystem::exists(socket); });
        // Started only now that the bus socket exists, as their environment names it. Nothing
        // waits for these two to be ready.
        pipewire_ = start_process(user_command({"pipewire"}), user_environment(), quiet, ProcessGroup::own);
        wireplumber_ = start_process(user_command({"wireplumber"}), user_environment(), quiet, ProcessGroup::own);
        start_compositor();
        // A test process that dies without stopping its desktop (a crash, a
        // sanitizer report, a time limit) must not leave it running: the
        // watch ends it once that process is gone (/proc tells across users).
        std::string pids = std::to_string(kwin_) + " " + std::to_string(wireplumber_) + " " +
                           std::to_string(pipewire_) + " " + std::to_string(bus_);
        watch_ = start_process(
            user_command({"sh", "-c",
                          "while [ -e /proc/" + std::to_string(getpid()) + " ]; do sleep 1; done; kill " + pids +
                              "; sleep 1; rm -rf " + directory.string()}),
            user_environment(), quiet, ProcessGroup::own);
    } catch (...) {
        // A constructor that throws gets no destructor call, so whatever has started must be ended
        // here. Pids still at -1 are skipped.
        stop();
        throw;
    }
}

KwinServer::~KwinServer() { stop(); }

// Shared by the constructor and start_again. Opening kwin.log truncates it, so the message of a
// failed start quotes this run alone.
void KwinServer::start_compositor() {
    const std::filesystem::path& directory = runtime_directory();
    Fd nothing(open("/dev/null", O_RDONLY | O_CLOEXEC));
    Fd log(open((directory / "kwin.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    std::vector<std::string> environment = user_environment();
    // The entry names the socket that kwin itself is about to create: it is meant for kwin's
    // clients, not for kwin.
    std::erase_if(environment, [](const std::string& entry) { return entry.rfind("WAYLAND_DISPLAY=", 0) == 0; });
    if (!options_.permission_checks)
        environment.insert(environment.end(), {"KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                                               "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"});
    // The wait that follows runs a client at each poll. With the permission checks on it settles
    // for wl_seat, since fake input may then not be offered to that client.
    kwin_ = start_process(
        user_command({(directory / "bin" / "kwin_wayland").string(), "--virtual", "--width",
                      std::to_string(options_.width), "--height", std::to_string(options_.height), "--socket",
                      socket_name, "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"}),
        environment, {{nothing.get(), 0}, {log.get(), 1}, {log.get(), 2}}, ProcessGroup::own);
    // Fake input comes a moment after the socket, once kwin has its input set up.
    wait_for(kwin_, "kwin", directory / "kwin.log",
             [&] { return offers(options_.permission_checks ? "wl_seat" : "org_kde_kwin_fake_input"); });
}

// Resetting the pid makes a second call, or a later stop, pass over kwin.
void KwinServer::stop_compositor() {
    if (kwin_ > 0) end_process(kwin_, stop_wait);
    kwin_ = -1;
}

// Call stop_compositor first: start_compositor overwrites kwin_, and the pid of a kwin still
// running would be lost.
void KwinServer::start_again() { start_compositor(); }

void KwinServer::stop() {
    // The watch goes first, so that it cannot later signal pids that have been freed and given to
    // other processes. With each pid set to -1, the destructor may follow an explicit stop.
    for (pid_t* pid : {&watch_, &kwin_, &wireplumber_, &pipewire_, &bus_}) {
        if (*pid > 0) end_process(*pid, stop_wait);
        *pid = -1;
    }
    runtime_directory_.reset();
}

const std::filesystem::path& KwinServer::runtime_directory() const {
    // Gives callers a reference that stays valid after stop; socket_path() is then the bare name
    // "wayland-morvik".
    static const std::filesystem::path stopped;
    return runtime_directory_ ? runtime_directory_->path() : stopped;
}

// Must name the same path that the constructor gives dbus-daemon in --address.
std::string KwinServer::bus_address() const { return "unix:path=" + (runtime_directory() / bus_socket).string(); }

void KwinServer::write_layout(const std::string& layout) const {
    write_file(runtime_directory() / "config" / "kxkbrc", "[Layout]\nLayoutList=" + layout + "\nUse=true\n");
}

void KwinServer::set_layout(const std::string& layout) {
    write_layout(layout);
    // Sending a signal returns without word from kwin. The Ping sent after it waits for a reply
    // because of --print-reply, and kwin gets it behind the signal.
    for (const std::vector<std::string>& call :
         {std::vector<std::string>{"dbus-send", "--session", "--type=signal", "/Layouts", "org.kde.keyboard.reloadConfig"},
          std::vector<std::string>{"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/KWin",
                                   "org.freedesktop.DBus.Peer.Ping"}}) {
        Outcome outcome = run(user_command(call), user_environment(), {}, std::chrono::seconds(10));
        if (outcome.exit_status != 0) throw std::runtime_error("dbus-send failed: " + outcome.out + outcome.err);
    }
    // Reached only when both calls succeeded: after a throw options() still names the earlier
    // layout, though kxkbrc already holds the new one.
    options_.keyboard_layout = layout;
}

bool KwinServer::offers(const std::string& interface) const {
    // Saves starting a client that has nothing to connect to. A socket that exists but does not
    // answer yet makes wayland-info fail, which also counts as not offered.
    if (!std::filesystem::exists(socket_path())) return false;
    Outcome outcome = run(user_command({"wayland-info"}), user_environment(), {}, std::chrono::seconds(10));
    // The quotes, as wayland-info prints them around a name, make the match exact: 'wl_seat' is
    // not found inside a longer interface name.
    return outcome.exit_status == 0 && outcome.out.find("'" + interface + "'") != std::string::npos;
}

std::vector<std::string> KwinServer::user_command(const std::vector<std::string>& command) const {
    return user_.command(runtime_directory(), command);
}

// Only what a desktop session's client needs: nothing of ours (a root HOME,
// a terminal) leaks into the user's processes.
std::vector<std::string> KwinServer::user_environment() const {
    const std::string directory = runtime_directory().string();
    // XDG_CONFIG_HOME is where kxkbrc and kwinrc were written, so kwin reads those.
    // WAYLAND_DISPLAY is a bare name that clients look up in XDG_RUNTIME_DIR, so the two must
    // change together.
    return {"PATH=/usr/local/bin:/usr/bin:/bin",
            "HOME=" + directory,
            "XDG_RUNTIME_DIR=" + directory,
            "XDG_CONFIG_HOME=" + directory + "/config",
            "DBUS_SESSION_BUS_ADDRESS=" + bus_address(),
            "WAYLAND_DISPLAY=" + std::string(socket_name),
            "LANG=C.UTF-8"};
}
