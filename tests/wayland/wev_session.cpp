/*
 * Turns the printed output of a wev child process into events that tests can search. The
 * constructors return once wev has the keyboard focus and throw if it does not get it. After that,
 * read_until gathers lines and parses them, and the free functions pick events, fields and
 * positions out of the result. Lines stay in the session, so a later read returns the earlier
 * events too.
 */
#include "tests/wayland/wev_session.h"

#include <set>
#include <stdexcept>

namespace wayland_test {

namespace {

// wev writes through stdio: line by line only when told, since its output is a pipe.
std::vector<std::string> wev_command(const SwayServer& server) {
    return server.user_command({"stdbuf", "-oL", "wev"});
}

std::vector<WevEvent> parse(const std::vector<std::string>& lines) {
    std::vector<WevEvent> events;
    std::set<std::string> serials_seen;
    uint32_t depressed = 0;
    for (const std::string& line : lines) {
        if (line.rfind('[', 0) == 0) {
            size_t close = line.find(']');
            size_t colon = line.find(':');
            // An event's first line such as "[7:  wl_pointer] button: serial: 5; state: 1" splits
            // into "wl_pointer", "button" and " serial: 5; state: 1". The text keeps its leading
            // space because field() searches for a space before the name.
            size_t name_end = line.find(':', close);
            if (close == std::string::npos || colon == std::string::npos || name_end == std::string::npos) continue;
            WevEvent event;
            event.interface = line.substr(line.find_first_not_of(' ', colon + 1), close - line.find_first_not_of(' ', colon + 1));
            event.name = line.substr(close + 2, name_end - close - 2);
            event.text = line.substr(name_end + 1);
            events.push_back(event);
        } else if (!events.empty() && line.find_first_not_of(' ') != std::string::npos) {
            // A continuation line belongs to the event above it; the joining space lets field()
            // find a name that starts the line.
            events.back().text += " " + line.substr(line.find_first_not_of(' '));
        }
    }
    // wev makes a new wl_keyboard and wl_pointer at every change of the
    // seat's capabilities and keeps the old ones: an input comes on each of
    // them, with the same serial, or (motions and wheel turns) the same time
    // and values.
    std::vector<WevEvent> unique;
    std::set<std::string> unserialed_seen;
    for (WevEvent& event : events) {
        std::string serial = field(event, "serial");
        if ((event.name == "key" || event.name == "button") &&
            !serials_seen.insert(event.name + serial).second)
            continue;
        if ((event.name == "motion" || event.name == "axis") && !unserialed_seen.insert(event.name + event.text).second)
            continue;
        // Its lines may not all have come yet.
        std::string mask = field(event, "depressed");
        // The mask is hexadecimal and carries over to the events that follow, so a key or button
        // shows the modifiers in force when it came.
        if (event.name == "modifiers" && !mask.empty()) depressed = static_cast<uint32_t>(std::stoul(mask, nullptr, 16));
        event.depressed = depressed;
        unique.push_back(event);
    }
    return unique;
}

}  // namespace

WevSession::WevSession(const SwayServer& server) : wev_(wev_command(server), server.user_environment()) {
    if (!server.wait_for_focus("wev", wev_.pid())) throw std::runtime_error("wev did not get the focus: " + wev_.err());
}

WevSession::WevSession(const std::vector<std::string>& command, const std::vector<std::string>& environment)
    : wev_(command, environment) {
    auto focused = [](const std::vector<WevEvent>& events) { return !named(events, "wl_keyboard", "enter").empty(); };
    // read_until also returns when time runs out, so the condition is tested again on what it gave
    // back.
    if (!focused(read_until(focused, std::chrono::seconds(10))))
        throw std::runtime_error("wev did not get the focus: " + wev_.err());
}

std::vector<WevEvent> WevSession::read_until(const std::function<bool(const std::vector<WevEvent>&)>& done,
                                             std::chrono::milliseconds wait) {
    // One deadline covers the whole call, however many lines arrive. Running out of time or lines
    // is no error: the caller gets the events so far and must check them.
    auto give_up = std::chrono::steady_clock::now() + wait;
    std::vector<WevEvent> events = parse(lines_);
    while (!done(events)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        std::optional<std::string> line = wev_.read_line(left);
        if (!line) break;
        lines_.push_back(*line);
        // Parsing restarts from the first line because a new line may extend the last event, and
        // because repeats and modifiers depend on what came before.
        events = parse(lines_);
    }
    return events;
}

std::vector<WevEvent> named(const std::vector<WevEvent>& events, const std::string& interface, const std::string& name) {
    std::vector<WevEvent> out;
    for (const WevEvent& event : events)
        if (event.interface == interface && event.name == name) out.push_back(event);
    return out;
}

std::string field(const WevEvent& event, const std::string& name) {
    std::string key = " " + name + ": ";
    size_t at = event.text.find(key);
    if (at == std::string::npos) return {};
    size_t start = at + key.size();
    // The value stops at the first separator, so "state: 1 (pressed)" gives "1".
    size_t end = event.text.find_first_of(";, ", start);
    return event.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

size_t count_state(const std::vector<WevEvent>& events, const std::string& name, const std::string& state) {
    size_t count = 0;
    for (const WevEvent& event : events)
        if (event.name == name && field(event, "state") == state) ++count;
    return count;
}

std::pair<double, double> position(const WevEvent& event) {
    size_t at = event.text.find("x, y: ");
    if (at == std::string::npos) return {-1, -1};
    // For "x, y: 100.5, 200.0", at + 6 is where 100.5 starts, and the next comma from there
    // precedes 200.0.
    return {std::stod(event.text.substr(at + 6)), std::stod(event.text.substr(event.text.find(',', at + 6) + 1))};
}

}  // namespace wayland_test
