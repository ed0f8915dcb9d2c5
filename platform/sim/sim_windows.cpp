// The simulated desktop's windows and selections, set up through the
// environment (see sim_desktop.h); activations and writes change them for
// the rest of the process and are logged.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop_windows.h"
#include "platform/messages.h"
#include "platform/sim/sim_desktop.h"

namespace sim {

namespace {

// Which window is active is not kept here: Windows::active holds an id, compared with this one as
// text.
struct SimWindow {
    std::string id;
    int64_t pid = 0;
    bool has_bounds = false;
    platform::Bounds bounds;
    std::string app;
    std::string title;
    bool stubborn = false;  // never becomes active
};

// Cuts text into at most the given number of parts; the last takes the rest, separators included.
// With a limit of 5, "1|20|-|ed|a|b" ends in the title "a|b". Empty parts are kept, and an empty
// text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator, size_t most) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < most) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) break;
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The lock guards the other fields once state() has built the object. In selections, index 0 is
// the clipboard and 1 the primary selection.
struct Windows {
    std::mutex lock;
    std::vector<SimWindow> windows;
    std::string active;
    std::string selections[2];
};

// "[*|~]ID|PID|X,Y,WxH or -|APP|TITLE" entries joined by ";".
void read_windows(Windows& state) {
    const char* setting = std::getenv("MORVIK_SIM_WINDOWS");
    if (setting != nullptr && setting[0] != '\0') {
        // npos sets no limit on the entries. They are cut at ";" before their fields are looked
        // at, so a title cannot contain one.
        for (const std::string& entry : split(setting, ';', std::string::npos)) {
            std::vector<std::string> fields = split(entry, '|', 5);
            // Skipped before its marker is read, so a short entry cannot change the active window.
            // The empty entry after a trailing ";" ends here too.
            if (fields.size() < 5) continue;
            SimWindow window;
            std::string id = fields[0];
            // When several entries carry the star, the last one wins.
            if (!id.empty() && id[0] == '*') state.active = id = id.substr(1);
            if (!id.empty() && id[0] == '~') {
                window.stubborn = true;
                id = id.substr(1);
            }
            window.id = id;
            window.pid = std::atoll(fields[1].c_str());
            platform::Bounds& b = window.bounds;
            // Bounds count only when all four numbers were read; "-" matches none, and "10,20" is
            // not enough either.
            window.has_bounds = std::sscanf(fields[2].c_str(), "%lf,%lf,%lfx%lf", &b.x, &b.y, &b.width, &b.height) == 4;
            window.app = fields[3];
            window.title = fields[4];
            state.windows.push_back(window);
        }
    }
    for (int which : {0, 1}) {
        const char* text = std::getenv(which == 0 ? "MORVIK_SIM_CLIPBOARD" : "MORVIK_SIM_PRIMARY");
        if (text != nullptr) state.selections[which] = text;
    }
}

Windows& state() {
    // Built during the first call, before a caller can take the lock, which is why read_windows
    // takes none. The object is never deleted, so a thread still running while the process exits
    // does not find it destroyed.
    static auto* the_state = [] {
        auto* windows = new Windows;
        read_windows(*windows);
        return windows;
    }();
    return *the_state;
}

const char* selection_name(int32_t selection) { return selection == 1 ? "primary" : "clipboard"; }

// Text in the log on one line: bytes below a space and backslashes as \xNN.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below. The
        // cast lets UTF-8 text through unchanged, while a newline becomes \x0A.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != '\\') {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        }
    }
    return out;
}

}  // namespace

// The callback runs with the lock held, so it must not call back into these window and selection
// functions: the mutex is not recursive. What it receives points into the stored strings and a
// local struct, so it must copy what it wants to keep.
int list_windows(morvik_window_answer answer, void* context, morvik_message) {
    Windows& windows = state();
    std::lock_guard<std::mutex> hold(windows.lock);
    log_line("windows?");
    for (const SimWindow& window : windows.windows) {
        morvik_window plain{window.id.c_str(), window.title.c_str(), window.app.c_str(), window.pid,
                            window.id == windows.active ? 1 : 0, window.has_bounds ? 1 : 0, window.bounds.x,
                            window.bounds.y, window.bounds.width, window.bounds.height};
        answer(context, &plain);
    }
    return MORVIK_DONE;
}

// The request is logged before the search, so refused ones show up too. The first window with the
// id decides; a stubborn one leaves the active window as it was.
int activate_window(const char* id, morvik_message failure) {
    Windows& windows = state();
    std::lock_guard<std::mutex> hold(windows.lock);
    log_line(std::string("activate ") + id);
    for (const SimWindow& window : windows.windows) {
        if (window.id != id) continue;
        if (!window.stubborn) {
            windows.active = id;
            return MORVIK_DONE;
        }
        platform::write_message(failure, messages::format(messages::window_not_activated, id).c_str());
        return MORVIK_REFUSED_DESKTOP;
    }
    platform::write_message(failure, messages::format(messages::window_unknown, id).c_str());
    return MORVIK_REFUSED_UNKNOWN_WINDOW;
}

int read_selection(int32_t selection, morvik_text_answer answer, void* context, morvik_message) {
    Windows& windows = state();
    std::lock_guard<std::mutex> hold(windows.lock);
    log_line(std::string("selection? ") + selection_name(selection));
    // Any value other than 1 means the clipboard, as in selection_name.
    const std::string& text = windows.selections[selection == 1 ? 1 : 0];
    answer(context, text.data(), text.size());
    return MORVIK_DONE;
}

int write_selection(int32_t selection, const char* text, size_t size, morvik_message) {
    Windows& windows = state();
    std::lock_guard<std::mutex> hold(windows.lock);
    // The size rules, not an ending null: null bytes inside the text are kept, and are logged as
    // \x00.
    windows.selections[selection == 1 ? 1 : 0].assign(text, size);
    log_line(std::string("selection ") + selection_name(selection) + " = " + escaped(std::string(text, size)));
    return MORVIK_DONE;
}

}  // namespace sim
