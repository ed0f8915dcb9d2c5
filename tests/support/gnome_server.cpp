/*
 * Runs a private GNOME desktop for a test: buses, PipeWire, WirePlumber, then gnome-shell or
 * mutter alone, with all their files in one runtime directory. The constructor starts them in
 * order of need, polling for a sign of readiness where a later step depends on an earlier one, and
 * any failure on the way goes through stop(). start_user_process() is the common path: it switches
 * user, sends output to a log in the runtime directory and records the process id in the pid file.
 * That file is shared with a shell watch that cleans up after a test process that died. Changing
 * the layout of mutter alone replaces the compositor but keeps the buses and PipeWire.
 */
#include "tests/support/gnome_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/file_text.h"

namespace {

// Each wait during startup begins its own count of this length, so a whole start may take several
// times as long before it fails.
constexpr std::chrono::seconds startup_wait{30};
constexpr std::chrono::seconds stop_wait{3};
constexpr std::chrono::milliseconds poll_step{20};
constexpr const char* pid_file = "pids";

// What the user switch says when this machine cannot run a server as
// another user at all, as opposed to a fault of ours.
constexpr const char* unavailable_signs[] = {"setresuid failed", "setresgid failed", "setgroups failed"};

// A bus that lets every local user connect, root (the tool under test) as
// well as the server's user, and activates only dconf (gsettings' store).
std::string bus_configuration(const char* type, const std::filesystem::path& socket,
                              const std::filesystem::path& services) {
    // The one service directory named here is the only source of activation: the usual session
    // directories are not included, so a call to another name that nobody owns fails instead of
    // starting a program of the host. EXTERNAL identifies a client by the user id the kernel
    // reports for its socket.
    return std::string("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n  <type>") +
           type + "</type>\n  <listen>unix:path=" + socket.string() + "</listen>\n  <auth>EXTERNAL</auth>\n" +
           "  <servicedir>" + services.string() + "</servicedir>\n" +
           "  <policy context=\"default\">\n    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
           "  </policy>\n</busconfig>\n";
}

// waitpid() gives 0 while the child runs and its id once it has ended. That also reaps it, so true
// comes only once for a child, and its id must not be signalled or waited for afterwards.
bool ended(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Resetting the caller's id to -1 makes a second call harmless and marks the process as not
// running for stop_compositor() and stop().
void end(pid_t& pid) {
    if (pid > 0) end_process(pid, stop_wait);
    pid = -1;
}

}  // namespace

// The order follows the dependencies: the directory holds every socket and log, the session bus
// must answer before WirePlumber and gsettings can use it, and the settings are in place before
// the compositor starts and reads them. A constructor that throws gets no destructor call, so the
// catch block stops what had been started before it passes the error on.
GnomeServer::GnomeServer(const GnomeOptions& options)
    : options_(options), user_(DesktopUser::for_this_process()) {
    runtime_directory_.emplace("morvik-gnome", runtime_place());
    const std::filesystem::path& directory = runtime_directory_->path();
    try {
        user_.hand(directory);
        std::filesystem::path services = directory / "services";
        std::filesystem::create_directory(services);
        std::filesystem::copy_file("/usr/share/dbus-1/services/ca.desrt.dconf.service", services / "dconf.service");
        // session_bus_ is filled only when this returns; from then on user_environment() hands the
        // address to each process started.
        session_bus_ = start_bus("session", "session-bus", session_bus_pid_);
        if (options_.compositor == GnomeCompositor::shell) system_bus_ = start_bus("system", "system-bus", system_bus_pid_);
        pipewire_ = start_user_process({"pipewire"}, user_environment(), "pipewire.log");
        // wireplumber ends at once where pipewire does not answer yet.
        for (auto give_up = std::chrono::steady_clock::now() + startup_wait;
             !std::filesystem::exists(directory / "pipewire-0");) {
            // Checked before the time limit, so that a crash is reported at once with its log
            // instead of after the full wait.
            if (ended(pipewire_)) throw std::runtime_error("pipewire ended: " + file_text(directory / "pipewire.log"));
            if (std::chrono::steady_clock::now() >= give_up) throw std::runtime_error("pipewire did not come");
            std::this_thread::sleep_for(poll_step);
        }
        wireplumber_ = start_user_process({"wireplumber"}, user_environment(), "wireplumber.log");
        // The session manager links capture streams to their nodes: it is up
        // once it is on the bus.
        auto wireplumber_up = [&] {
            // busctl runs as the test's own user, not the server's, which the open policy in
            // bus_configuration() permits. A call that fails or hangs leaves no matching name in
            // the output and counts as not up yet.
            Outcome names = run({"busctl", "--address=" + session_bus_, "list"}, environment_without_desktop(), {},
                                std::chrono::seconds(5));
            return names.out.find("wireplumber") != std::string::npos;
        };
        for (auto give_up = std::chrono::steady_clock::now() + startup_wait; !wireplumber_up();) {
            if (ended(wireplumber_)) throw std::runtime_error("wireplumber ended: " + file_text(directory / "wireplumber.log"));
            if (std::chrono::steady_clock::now() >= give_up) throw std::runtime_error("wireplumber did not come");
            std::this_thread::sleep_for(poll_step);
        }
        // A window that fades in would show half its picture for a while:
        // gnome-shell reads this setting, mutter alone a variable (below).
        set_setting("org.gnome.desktop.interface", "enable-animations", "false");
        // GNOME keeps the press of Super for itself (its overview's key) and
        // Alt+F5 and the like for its windows: off, so that clients get all keys.
        set_setting("org.gnome.mutter", "overlay-key", "''");
        // An empty list takes every shortcut away from the action, so the key combination goes on
        // to the client.
        for (const char* binding : {"unmaximize", "toggle-maximized", "begin-move", "begin-resize", "activate-window-menu"})
            set_setting("org.gnome.desktop.wm.keybindings", binding, "[]");
        if (options_.compositor == GnomeCompositor::shell)
            set_setting("org.gnome.desktop.input-sources", "sources", "[('xkb', '" + options_.keyboard_layout + "')]");
        // A test process that dies without stopping its desktop (a crash, a
        // sanitizer report, a time limit) must not leave it running: this
        // watch ends what the pid file names once that process is gone, and
        // removes the runtime directory. It ends with the desktop.
        std::string owner = "/proc/" + std::to_string(getpid());
        std::string folder = directory.string();
        // The shell expands this when kill runs, not when the watch starts, so it reads the
        // process ids of that moment, including those of a compositor that use_layout() has
        // restarted.
        std::string listed = "$(cat " + folder + "/" + pid_file + ")";
        // SIGTERM comes first, and SIGKILL a second later for whatever is left; the directory goes
        // last because the list is read from it twice. The final false keeps the watch out of the
        // pid file: listed there, it would kill itself before it had removed anything.
        watch_ = start_user_process({"sh", "-c", "while [ -e " + owner + " ]; do sleep 1; done; kill " + listed +
                                                     "; sleep 1; kill -9 " + listed + "; rm -rf " + folder},
                                    user_environment(), "watch.log", false);
        start_compositor();
    } catch (...) {
        stop();
        throw;
    }
}

GnomeServer::~GnomeServer() { stop(); }

// Standard output and error share one log, which is where the waiting loops look for signs of
// readiness and for the text of their errors. We open the log ourselves and pass the descriptor
// on, so the server's user needs no right to create it. O_TRUNC starts it afresh, so a restarted
// process is not taken for ready because of what its predecessor wrote.
pid_t GnomeServer::start_user_process(const std::vector<std::string>& command,
                                      const std::vector<std::string>& environment, const std::string& log,
                                      bool listed) const {
    const std::filesystem::path& directory = runtime_directory();
    Fd out(open((directory / log).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    Fd nothing(open("/dev/null", O_RDONLY | O_CLOEXEC));
    pid_t pid = start_process(user_command(command), environment, {{nothing.get(), 0}, {out.get(), 1}, {out.get(), 2}},
                              ProcessGroup::own);
    // Appended, since one line is added for each process; stop_compositor() is what shortens the
    // list again.
    if (listed) std::ofstream(directory / pid_file, std::ios::app) << pid << '\n';
    return pid;
}

// dbus-daemon prints its address to standard output, which start_user_process() sends to the
// .address file, and the first line of that file is the result. --nofork keeps the bus under the
// process id we started, so that ended() and end() work on the bus itself.
std::string GnomeServer::start_bus(const char* type, const std::string& name, pid_t& pid) {
    const std::filesystem::path& directory = runtime_directory();
    std::filesystem::path configuration = directory / (name + ".conf");
    write_file(configuration, bus_configuration(type, directory / name, directory / "services"));
    pid = start_user_process({"dbus-daemon", "--config-file=" + configuration.string(), "--nofork", "--print-address=1"},
                             user_environment(), name + ".address");
    auto give_up = std::chrono::steady_clock::now() + startup_wait;
    for (;;) {
        std::string said = file_text(directory / (name + ".address"));
        // Waiting for the line feed keeps a half-written address from being returned.
        if (size_t line_end = said.find('\n'); line_end != std::string::npos) return said.substr(0, line_end);
        if (ended(pid)) {
            // ended() has reaped it, so the id is cleared before the throw; otherwise the cleanup
            // would signal a number that is no longer ours.
            pid = -1;
            // The messages of the user switch land in the same file as the address. One of these
            // signs gives GnomeUnavailable, which a caller can tell from a real failure.
            for (const char* sign : unavailable_signs)
                if (said.find(sign) != std::string::npos) throw GnomeUnavailable("no bus can run here: " + said);
            throw std::runtime_error(std::string("the ") + type + " bus ended before it was ready: " + said);
        }
        if (std::chrono::steady_clock::now() >= give_up) throw std::runtime_error(std::string("no ") + type + " bus");
        std::this_thread::sleep_for(poll_step);
    }
}

// Used for the first start and again by use_layout(), so it takes size and layout from options_
// each time. A width of 1280 and a height of 720 become the monitor argument 1280x720.
void GnomeServer::start_compositor() {
    std::vector<std::string> environment = user_environment();
    std::vector<std::string> command;
    std::string size = std::to_string(options_.width) + "x" + std::to_string(options_.height);
    if (options_.compositor == GnomeCompositor::shell) {
        environment.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + system_bus_);
        command = {"gnome-shell", "--headless", "--virtual-monitor", size, "--wayland", "--no-x11"};
    } else {
        environment.push_back("XKB_DEFAULT_LAYOUT=" + options_.keyboard_layout);
        environment.push_back("MUTTER_DEBUG_DISABLE_ANIMATIONS=1");
        command = {"mutter", "--headless", "--virtual-monitor", size, "--wayland", "--no-x11"};
    }
    std::error_code ignored;
    // A compositor ended by SIGKILL leaves its socket file behind, and wait_until_ready() would
    // take that for the new one's.
    std::filesystem::remove(socket_path(), ignored);
    compositor_ = start_user_process(command, environment, "compositor.log");
    // One deadline covers the compositor, the overview and the seat devices together.
    auto give_up = std::chrono::steady_clock::now() + startup_wait;
    wait_until_ready(give_up);
    // gnome-shell opens its overview once it has started, where the keys
    // go to its search: it is closed once it is open.
    if (options_.compositor == GnomeCompositor::shell) {
        // Builds a busctl call from the verb, then service, object, interface and property;
        // set-property also needs the type b and the value false.
        auto overview = [&](const std::vector<std::string>& arguments) {
            std::vector<std::string> call{"busctl", "--address=" + session_bus_};
            call.insert(call.end(), arguments.begin(), arguments.end());
            call.insert(call.end(), {"org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "OverviewActive"});
            if (arguments[0] == "set-property") call.insert(call.end(), {"b", "false"});
            return run(call, environment_without_desktop(), {}, std::chrono::seconds(10));
        };
        // busctl prints the type before the value. A failed call prints no such line and so reads
        // as not open, which lets the first loop poll before the shell answers. If the overview
        // has not opened by the deadline, the start goes on without an error.
        auto open = [&] { return overview({"get-property"}).out == "b true\n"; };
        while (!open() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(poll_step);
        // The property is set again until it reads back as closed, because one request need not
        // have taken effect by the next look.
        while (open() && std::chrono::steady_clock::now() < give_up) {
            (void)overview({"set-property"});
            std::this_thread::sleep_for(poll_step);
        }
        if (open()) throw std::runtime_error("gnome-shell keeps its overview open");
    }
    if (!options_.seat_devices) return;
    // Started only now, so that user_environment() finds the compositor's socket and adds
    // WAYLAND_DISPLAY.
    seat_devices_ = start_user_process({"/usr/bin/python3", MORVIK_GNOME_SEAT_DEVICES_SCRIPT}, user_environment(),
                                       "seat-devices.log");
    while (file_text(runtime_directory() / "seat-devices.log").find("ready") == std::string::npos) {
        if (ended(seat_devices_)) {
            seat_devices_ = -1;
            throw std::runtime_error("the seat's devices did not come: " +
                                     file_text(runtime_directory() / "seat-devices.log"));
        }
        if (std::chrono::steady_clock::now() >= give_up) throw std::runtime_error("the seat's devices did not come");
        std::this_thread::sleep_for(poll_step);
    }
}

// Needs two signs, the Wayland socket and an owner for the remote desktop name on the session bus,
// as one may come before the other. The socket is tested first, so no busctl is started while it
// is still missing. The deadline is looked at between rounds, so a slow busctl call can overrun it
// by up to its own five seconds.
void GnomeServer::wait_until_ready(std::chrono::steady_clock::time_point give_up) const {
    auto has_remote_desktop = [&] {
        Outcome outcome = run({"busctl", "--address=" + session_bus_, "status", "org.gnome.Mutter.RemoteDesktop"},
                              environment_without_desktop(), {}, std::chrono::seconds(5));
        return outcome.exit_status == 0;
    };
    while (!std::filesystem::exists(socket_path()) || !has_remote_desktop()) {
        if (ended(compositor_)) {
            std::string said = file_text(runtime_directory() / "compositor.log");
            for (const char* sign : unavailable_signs)
                if (said.find(sign) != std::string::npos) throw GnomeUnavailable("mutter cannot run here: " + said);
            throw std::runtime_error("the compositor ended before it was ready: " + said);
        }
        if (std::chrono::steady_clock::now() >= give_up)
            throw std::runtime_error("the compositor did not become ready: " +
                                     file_text(runtime_directory() / "compositor.log"));
        std::this_thread::sleep_for(poll_step);
    }
}

void GnomeServer::stop_compositor() {
    end(seat_devices_);
    // Mutter takes its time over SIGTERM: gone is gone, as in a crash.
    if (compositor_ > 0) {
        // With SIGKILL already sent, end() has only to reap the process and clear the id, without
        // waiting out the grace time.
        kill(compositor_, SIGKILL);
        end(compositor_);
    }
    // The watch ends what runs, not what another process may have the id of by now.
    std::ofstream listed(runtime_directory() / pid_file, std::ios::trunc);
    // Ids of -1, such as the system bus's when mutter runs alone, are left out. The next
    // compositor adds its own line through start_user_process().
    for (pid_t pid : {session_bus_pid_, system_bus_pid_, pipewire_, wireplumber_})
        if (pid > 0) listed << pid << '\n';
}

// Goes from the processes that depend on others back to the buses they use, and lets go of the
// directory last, when nothing started here still writes to it. It may be called again, as end()
// skips cleared ids.
void GnomeServer::stop() {
    for (pid_t* pid : {&seat_devices_, &compositor_, &watch_, &wireplumber_, &pipewire_, &system_bus_pid_, &session_bus_pid_}) end(*pid);
    runtime_directory_.reset();
}

// The result is a reference, so after stop() it needs an object that outlives the call: the static
// empty path.
const std::filesystem::path& GnomeServer::runtime_directory() const {
    static const std::filesystem::path stopped;
    return runtime_directory_ ? runtime_directory_->path() : stopped;
}

// For programs run by the test itself. The inherited values of these three variables are filtered
// out first, so each appears once and points at this server.
std::vector<std::string> GnomeServer::client_environment() const {
    std::vector<std::string> environment = environment_without_desktop();
    environment.push_back("WAYLAND_DISPLAY=" + socket_path().string());
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + session_bus_);
    environment.push_back("PIPEWIRE_RUNTIME_DIR=" + runtime_directory().string());
    return environment;
}

std::vector<std::string> GnomeServer::user_command(const std::vector<std::string>& command) const {
    return user_.command(runtime_directory(), command);
}

// Only what a desktop session's client needs: nothing of ours leaks into the
// server's user's processes.
std::vector<std::string> GnomeServer::user_environment() const {
    // The result depends on the moment: the first bus starts with neither address, later processes
    // get the session bus, and those started once the socket exists get the display too. HOME
    // inside the runtime directory keeps what gsettings stores apart from the settings of any real
    // user.
    std::vector<std::string> environment{"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + runtime_directory().string(),
                                         "XDG_RUNTIME_DIR=" + runtime_directory().string(), "LANG=C.UTF-8"};
    if (!session_bus_.empty()) environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + session_bus_);
    if (std::filesystem::exists(socket_path())) environment.push_back("WAYLAND_DISPLAY=wayland-0");
    return environment;
}

// gnome-shell takes a new layout from its settings while it runs. Mutter alone gets it from an
// environment variable at its start, so going from us to de, for instance, restarts it, and
// clients connected to it lose their connection. The option is stored first because
// start_compositor() reads it.
void GnomeServer::use_layout(const std::string& layout) {
    if (layout == options_.keyboard_layout) return;
    options_.keyboard_layout = layout;
    if (options_.compositor == GnomeCompositor::shell) {
        set_setting("org.gnome.desktop.input-sources", "sources", "[('xkb', '" + layout + "')]");
        return;
    }
    stop_compositor();
    start_compositor();
}

// The value is in GVariant text form, so a string carries its own quotes, as in '' for an empty
// one. It needs a running session bus, through which dconf is activated to store the setting. A
// call that runs past its ten seconds has a non-zero status as well and throws.
void GnomeServer::set_setting(const std::string& schema, const std::string& key, const std::string& value) const {
    Outcome outcome = run(user_command({"gsettings", "set", schema, key, value}), user_environment(), {},
                          std::chrono::seconds(10));
    if (outcome.exit_status != 0) throw std::runtime_error("gsettings failed: " + outcome.out + outcome.err);
}
