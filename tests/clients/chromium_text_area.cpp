#include "tests/clients/chromium_text_area.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* page =
    "data:text/html,<!doctype html><title>field</title>"
    "<textarea id=field autofocus style='width:95vw;height:90vh'></textarea>";

// The page is there once it is our document, loaded: until then an
// evaluation may land in the blank page that comes first, or be refused while
// the navigation replaces it.
constexpr const char* page_loaded = "document.URL.startsWith('data:') && document.readyState === 'complete'";

// Resolves once the window has the keyboard focus, true when the text area
// has it then.
constexpr const char* field_focused = R"(new Promise(ready => {
    const field = document.getElementById('field');
    const check = () => {
        if (!document.hasFocus()) return;
        field.focus();
        ready(document.activeElement === field);
    };
    addEventListener('focus', check);
    check();
}))";

// Resolves with what the text area held before the first line break, once a
// line break is there (and then empties it), or with null after the wait.
std::string line_after_return(std::chrono::milliseconds wait) {
    return R"(new Promise(done => {
    const field = document.getElementById('field');
    const finish = text => {
        field.removeEventListener('input', check);
        clearTimeout(timer);
        done(text);
    };
    const check = () => {
        const end = field.value.indexOf('\n');
        if (end < 0) return;
        const text = field.value.slice(0, end);
        field.value = '';
        finish(text);
    };
    const timer = setTimeout(() => finish(null), )" +
           std::to_string(wait.count()) + R"();
    field.addEventListener('input', check);
    check();
}))";
}

// The same file on a descriptor number above those that the child gets
// (0 to 4), so that no duplication into the child clobbers another.
Fd above_mapped(Fd fd) {
    int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, 10);
    if (moved < 0) throw std::runtime_error(std::string("fcntl: ") + std::strerror(errno));
    return Fd(moved);
}

// Waits up to limit for the process to end; false when it is still there.
bool ended_within(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace

ChromiumTextArea::ChromiumTextArea(const std::string& display) {
    try {
        start(display);
    } catch (const std::exception& error) {
        std::string log = log_tail();
        stop();
        throw std::runtime_error(std::string("chromium: ") + error.what() + "\n" + log);
    }
}

ChromiumTextArea::~ChromiumTextArea() { stop(); }

void ChromiumTextArea::start(const std::string& display) {
    // A browser that dies while we write to its pipe must fail the test, not end it.
    std::signal(SIGPIPE, SIG_IGN);
    Pipe commands = make_pipe();
    Pipe answers = make_pipe();
    Fd browser_reads = above_mapped(std::move(commands.read));
    Fd browser_writes = above_mapped(std::move(answers.write));
    Fd log_file(open((home_.path() / "chromium.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!log_file) throw std::runtime_error("cannot write its log");
    Fd log = above_mapped(std::move(log_file));

    // Its profile, cache and whatever it writes under the home are ours alone.
    const std::string home = home_.path().string();
    constexpr const char* home_variables[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME="};
    std::vector<std::string> environment = environment_with_display(display);
    std::erase_if(environment, [&](const std::string& entry) {
        return std::any_of(std::begin(home_variables), std::end(home_variables),
                           [&](const char* variable) { return entry.rfind(variable, 0) == 0; });
    });
    for (const char* variable : home_variables) environment.push_back(variable + home);

    // No sandbox: tests run as root, where Chromium refuses to start with one.
    // Shared memory in /tmp: containers often give /dev/shm too little for it.
    pid_ = start_process({"chromium", "--no-sandbox", "--disable-dev-shm-usage", "--user-data-dir=" + home + "/profile",
                          "--remote-debugging-pipe", "--no-first-run", "--no-default-browser-check", "--disable-gpu",
                          "--disable-background-networking", "--password-store=basic", "--window-position=0,0",
                          "--window-size=800,600", page},
                         environment,
                         {{browser_reads.get(), 3},
                          {browser_writes.get(), 4},
                          {log.get(), STDOUT_FILENO},
                          {log.get(), STDERR_FILENO}});
    devtools_.emplace(std::move(commands.write), std::move(answers.read));

    auto deadline = std::chrono::steady_clock::now() + 60s;
    devtools_->call("Target.setDiscoverTargets", {{"discover", true}}, "", deadline);
    std::string target;
    while (target.empty()) {
        nlohmann::json created = devtools_->event("Target.targetCreated", deadline);
        const nlohmann::json& info = created["params"]["targetInfo"];
        if (info["type"] == "page") target = info["targetId"];
    }
    session_ = devtools_->call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, "", deadline)
                   ["sessionId"];
    for (;;) {
        try {
            if (evaluate(page_loaded, deadline) == true) break;
        } catch (const DevtoolsRefusal&) {
            // The blank page was being replaced: ask again.
        }
        if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("the page did not load");
        std::this_thread::sleep_for(20ms);
    }
    if (evaluate(field_focused, deadline) != true) throw std::runtime_error("the text area did not get the focus");
}

void ChromiumTextArea::stop() {
    devtools_.reset();
    if (pid_ < 0) return;
    // Asked to end, it takes its helper processes with it.
    kill(pid_, SIGTERM);
    if (!ended_within(pid_, 10s)) {
        kill(pid_, SIGKILL);
        ended_within(pid_, 10s);
    }
    pid_ = -1;
}

std::optional<std::string> ChromiumTextArea::line_typed(std::chrono::milliseconds wait) {
    nlohmann::json text = evaluate(line_after_return(wait), std::chrono::steady_clock::now() + wait + 10s);
    if (text.is_null()) return std::nullopt;
    return text.get<std::string>();
}

nlohmann::json ChromiumTextArea::evaluate(const std::string& expression, DevtoolsPipe::Deadline deadline) {
    nlohmann::json result = devtools_->call(
        "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, session_,
        deadline);
    if (result.contains("exceptionDetails"))
        throw std::runtime_error("in the page: " + result["exceptionDetails"].dump());
    return result["result"].value("value", nlohmann::json());
}

std::string ChromiumTextArea::log_tail() const {
    std::ifstream log(home_.path() / "chromium.log");
    std::stringstream all;
    all << log.rdbuf();
    std::string text = all.str();
    constexpr size_t shown = 2000;
    return text.size() > shown ? text.substr(text.size() - shown) : text;
}
