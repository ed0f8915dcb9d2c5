/*
 * Runs a headless sway in a runtime directory of its own and talks to it through swaymsg. The
 * constructor writes the configuration, starts the process and polls until both the ready file and
 * the Wayland socket are there; stop() ends the process before the directory goes. The window
 * waits fetch the tree through message() and search it recursively. Paths and environments are
 * computed from pid_, socket_name_ and runtime_directory_ at each call, so they lead to a server
 * only while it runs.
 */
#include "tests/support/sway_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/desktop_user.h"
#include "tests/support/file_text.h"

namespace {

constexpr std::chrono::seconds startup_wait{20};
constexpr std::chrono::seconds stop_wait{3};
constexpr std::chrono::milliseconds poll_step{10};
constexpr const char* ready_file = "ready";
constexpr const char* log_file = "sway.log";

// What sway or the user switch says when this machine cannot run it at all,
// as opposed to a fault of ours (a bad configuration, a missing package).
constexpr const char* unavailable_signs[] = {
    "Unable to create backend", "Failed to create renderer", "Failed to start backend",
    "setresuid failed",         "setresgid failed",          "setgroups failed",
};

// exec runs once sway has started its backend (the output exists) and loaded
// the whole configuration: the ready file says both.
std::string configuration(const SwayOptions& options, const std::filesystem::path& ready) {
    std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    // With the default options the first line reads "output HEADLESS-1 mode --custom 1280x720
    // position 0 0".
    std::string text = "output HEADLESS-1 mode --custom " + size + " position 0 0\n"
                       "xwayland disable\n"
                       "default_border none\n"
                       "default_floating_border none\n"
                       "focus_follows_mouse no\n"
                       "input type:keyboard xkb_layout " + options.keyboard_layout + "\n";
    if (!options.keyboard_variant.empty())
        text += "input type:keyboard xkb_variant " + options.keyboard_variant + "\n";
    // A test process that dies without stopping its server (a crash, a
    // sanitizer report, a time limit) must not leave it running: sway ends
    // itself once that process is gone (/proc tells across users), and its
    // runtime directory goes after it. The watch ends with the server.
    std::string owner = "/proc/" + std::to_string(getpid());
    // The loop also ends when swaymsg fails, that is when the server no longer answers. swaymsg
    // needs no --socket here: sway sets SWAYSOCK for what it executes.
    text += "exec sh -c 'while [ -e " + owner + " ] && swaymsg -q -t get_version; do sleep 1; done; "
            "swaymsg -q exit; sleep 1; rm -rf " + ready.parent_path().string() + "' 2>/dev/null\n";
    return text + "exec touch " + ready.string() + "\n";
}

// Used for the server's own environment and for client_environment(), so both name a layout in the
// same way. An empty variant gives no variable at all.
std::vector<std::string> keyboard_variables(const SwayOptions& options) {
    std::vector<std::string> variables{"XKB_DEFAULT_LAYOUT=" + options.keyboard_layout};
    if (!options.keyboard_variant.empty()) variables.push_back("XKB_DEFAULT_VARIANT=" + options.keyboard_variant);
    return variables;
}

}  // namespace

SwayServer::SwayServer(const SwayOptions& options) : options_(options) {
    // This comes first because hand_to_user() and user_command() below work through user_.
    user_ = DesktopUser::for_this_process();
    runtime_directory_.emplace("morvik-sway", runtime_place());
    const std::filesystem::path& directory = runtime_directory_->path();
    try {
        // It was made 0700 (mkdtemp); it must be the server's own.
        hand_to_user(directory);
        std::filesystem::path config = directory / "config";
        write_file(config, configuration(options_, directory / ready_file));

        // socket_name_ is still empty, so user_environment() leaves WAYLAND_DISPLAY out: the
        // socket it would name does not exist yet.
        std::vector<std::string> environment = user_environment();
        environment.insert(environment.end(), {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                               "WLR_LIBINPUT_NO_DEVICES=1"});
        for (const std::string& variable : keyboard_variables(options_)) environment.push_back(variable);
        // This process opens the log and the server inherits the descriptor, so the server's user
        // needs no right to open the file itself.
        Fd log(open((directory / log_file).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        Fd nothing(open("/dev/null", O_RDONLY | O_CLOEXEC));
        // pid_ must be the process id of sway itself, not of a wrapper that stays in front of it:
        // ipc_socket_path() builds the socket's name from it.
        pid_ = start_process(user_command({"sway", "--config", config.string()}), environment,
                             {{nothing.get(), 0}, {log.get(), 1}, {log.get(), 2}});

        auto give_up = std::chrono::steady_clock::now() + startup_wait;
        // Both signs are needed: the ready file alone would leave socket_path() without a name.
        // Once found, the name is kept and not searched for again.
        while (!std::filesystem::exists(directory / ready_file) || socket_name_.empty()) {
            if (socket_name_.empty()) socket_name_ = find_wayland_socket(directory);
            int status = 0;
            // WNOHANG makes this return 0 while the server runs. When it returns the pid, the
            // process has been reaped, and its number may be given to another process; pid_ is
            // cleared so that stop() does not signal that one.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // The log is read into the exception's text now, because stop() in the handler
                // below removes the directory that holds it.
                std::string said = file_text(directory / log_file);
                // A log with "setresuid failed" in it, for example, gives SwayUnavailable, and one
                // with only a configuration error gives the plain runtime_error. The first derives
                // from the second, so a caller that tells them apart must catch SwayUnavailable
                // first.
                for (const char* sign : unavailable_signs)
                    if (said.find(sign) != std::string::npos) throw SwayUnavailable("sway cannot run here: " + said);
                throw std::runtime_error("sway ended before it was ready: " + said);
            }
            if (std::chrono::steady_clock::now() >= give_up)
                throw std::runtime_error("sway did not become ready: " + file_text(directory / log_file));
            std::this_thread::sleep_for(poll_step);
        }
        // Root connects to a socket of another user's only with its power to
        // pass over file permissions; a container may have taken that away.
        if (access(socket_path().c_str(), R_OK | W_OK) != 0)
            throw std::runtime_error("this process may not connect to " + socket_path().string());
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so without this call a
        // started server would be left running.
        stop();
        throw;
    }
}

SwayServer::~SwayServer() { stop(); }

// The process ends first, since it still uses the directory. A second call does nothing, so the
// destructor may follow an explicit stop().
void SwayServer::stop() {
    if (pid_ > 0) {
        end_process(pid_, stop_wait);
        pid_ = -1;
    }
    runtime_directory_.reset();
}

const std::filesystem::path& SwayServer::runtime_directory() const {
    // A static empty path lets the method return a reference after the stop too. A reference taken
    // while the server ran does not outlive stop(), which destroys the directory object.
    static const std::filesystem::path stopped;
    return runtime_directory_ ? runtime_directory_->path() : stopped;
}

std::vector<std::string> SwayServer::client_environment(const std::string& layout) const {
    std::vector<std::string> environment = environment_without_desktop();
    // A Wayland client takes an absolute path as it is, so this one need not share the server's
    // XDG_RUNTIME_DIR.
    environment.push_back("WAYLAND_DISPLAY=" + socket_path().string());
    SwayOptions keyboard = options_;
    // A given layout drops the server's variant as well, since a variant belongs to its layout.
    // The sizes are 0 because keyboard_variables() does not read them.
    if (!layout.empty()) keyboard = SwayOptions{.keyboard_layout = layout, .keyboard_variant = "", .width = 0, .height = 0};
    for (const std::string& variable : keyboard_variables(keyboard)) environment.push_back(variable);
    return environment;
}

std::vector<std::string> SwayServer::user_command(const std::vector<std::string>& command) const {
    return user_.command(runtime_directory(), command);
}

std::filesystem::path SwayServer::user_folder(const std::string& name) const {
    std::filesystem::path folder = runtime_directory() / name;
    // mkdir makes one level only, so for a name such as "a/b" the folder "a" must be there
    // already.
    if (mkdir(folder.c_str(), 0700) != 0) throw std::runtime_error("mkdir " + folder.string() + ": " + std::strerror(errno));
    hand_to_user(folder);
    return folder;
}

void SwayServer::hand_to_user(const std::filesystem::path& path) const {
    user_.hand(path);
}

// Only what a desktop session's client needs: nothing of ours (a root HOME,
// a terminal) leaks into the server's user's processes.
std::vector<std::string> SwayServer::user_environment() const {
    std::vector<std::string> environment{"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + runtime_directory().string(),
                                         "XDG_RUNTIME_DIR=" + runtime_directory().string(), "LANG=C.UTF-8"};
    // This is the bare socket name, which the client looks up in the XDG_RUNTIME_DIR set above.
    if (!socket_name_.empty()) environment.push_back("WAYLAND_DISPLAY=" + socket_name_);
    return environment;
}

// Follows sway's own naming instead of asking for it: uid 990 and pid 4321 give
// "sway-ipc.990.4321.sock".
std::filesystem::path SwayServer::ipc_socket_path() const {
    return runtime_directory() / ("sway-ipc." + std::to_string(user_.uid) + "." + std::to_string(pid_) + ".sock");
}

std::string SwayServer::message(const std::vector<std::string>& arguments) const {
    // The explicit socket ties the call to this server, whatever other sway runs on the machine.
    std::vector<std::string> command{"swaymsg", "--socket", ipc_socket_path().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Outcome outcome = run(command, environment_without_desktop(), {}, std::chrono::seconds(10));
    if (outcome.exit_status != 0) throw std::runtime_error("swaymsg failed: " + outcome.out + outcome.err);
    return outcome.out;
}

namespace {

// An empty app_id stands for "no window found".
struct Window {
    std::string app_id;
    pid_t pid = 0;
};

// Searches depth first. A focused node without a string app_id, such as a workspace, is no match,
// but its children are still searched.
Window focused_window(const nlohmann::json& node) {
    if (node.value("focused", false) && node.contains("app_id") && node["app_id"].is_string())
        return {node["app_id"].get<std::string>(), node.value("pid", 0)};
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children))
            for (const nlohmann::json& child : node[children]) {
                Window found = focused_window(child);
                if (!found.app_id.empty()) return found;
            }
    return {};
}

// An empty app_id matches any node whose app_id is a string; nodes where it is missing or null do
// not count as windows here.
bool has_window(const nlohmann::json& node, const std::string& app_id) {
    if (node.contains("app_id") && node["app_id"].is_string() &&
        (app_id.empty() || node["app_id"].get<std::string>() == app_id))
        return true;
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children))
            for (const nlohmann::json& child : node[children])
                if (has_window(child, app_id)) return true;
    return false;
}

}  // namespace

bool SwayServer::wait_for_focus(const std::string& app_id, pid_t pid, std::chrono::milliseconds wait) const {
    auto give_up = std::chrono::steady_clock::now() + wait;
    // Each look fetches a fresh tree. A pid of 0 accepts the window of any process, and a failing
    // swaymsg throws out of the wait instead of counting as "not focused".
    auto focused = [&]() {
        Window window = focused_window(nlohmann::json::parse(message({"-t", "get_tree"})));
        return window.app_id == app_id && (pid == 0 || window.pid == pid);
    };
    // The look comes before the time check, so even a wait of zero looks once.
    while (!focused()) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(poll_step);
    }
    return true;
}

void SwayServer::wait_until_no_window(const std::string& app_id, std::chrono::milliseconds wait) const {
    auto give_up = std::chrono::steady_clock::now() + wait;
    while (has_window(nlohmann::json::parse(message({"-t", "get_tree"})), app_id)) {
        if (std::chrono::steady_clock::now() >= give_up)
            throw std::runtime_error(app_id.empty() ? "a window of an earlier client stays on the output"
                                                    : "a window " + app_id + " of an earlier client stays on the output");
        std::this_thread::sleep_for(poll_step);
    }
}
