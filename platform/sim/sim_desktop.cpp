/*
 * Reads the desktop's settings from the environment once, into one Desktop that callers then share
 * and may change through the reference, and appends lines to the log. quoted and number put text
 * and coordinates into the form those lines use.
 */
#include "platform/sim/sim_desktop.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace sim {

namespace {

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

Desktop read_desktop() {
    Desktop d;
    // sscanf stores only what it matched, so a partial value keeps the other default: "800" gives
    // 800x1080.
    if (const char* size = setting("MORVIK_SIM_DISPLAY")) std::sscanf(size, "%lfx%lf", &d.display.width, &d.display.height);
    if (const char* at = setting("MORVIK_SIM_POINTER")) std::sscanf(at, "%lf,%lf", &d.pointer.x, &d.pointer.y);
    if (const char* answers = setting("MORVIK_SIM_TRUSTED")) d.trust_answers = answers;
    if (const char* screen = setting("MORVIK_SIM_SCREEN")) d.screen_allowed = screen[0] == '1';
    if (const char* refusals = setting("MORVIK_SIM_SOURCE_REFUSALS")) d.source_refusals = std::atoi(refusals);
    if (const char* limit = setting("MORVIK_SIM_POST_LIMIT")) d.post_limit = std::atol(limit);
    if (const char* sleeps = setting("MORVIK_SIM_SLEEP")) d.sleeps = sleeps[0] == '1';
    return d;
}

std::mutex log_lock;  // the capture side logs from its own threads

}  // namespace

Desktop& desktop() {
    static Desktop d = read_desktop();
    return d;
}

void log_line(const std::string& line) {
    // Opened once, at the first line logged. Without a path, or when the file cannot be opened,
    // log stays null and later calls return at once.
    static FILE* log = [] {
        const char* path = setting("MORVIK_SIM_LOG");
        return path != nullptr ? std::fopen(path, "a") : nullptr;
    }();
    if (log == nullptr) return;
    std::lock_guard<std::mutex> hold(log_lock);
    std::fprintf(log, "%s\n", line.c_str());
    std::fflush(log);
}

std::string quoted(const std::u16string& text) {
    std::string out = "\"";
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\') {
            out += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out + "\"";
}

std::string number(double value) {
    char text[32];
    // to_chars writes no ending null, so the string is cut at result.ptr.
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace sim
