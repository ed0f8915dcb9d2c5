// Typing text: how many characters a second reach an X client intact.
//
// Serve `type` requests against the pacing ceiling (16 UTF-16 units a piece,
// 8 ms after each), for ASCII, for a small alphabet off the keymap (keys stay
// bound) and for distinct CJK characters (every one needs a spare key bound
// afresh), into a window that answers pings (as browser and GTK windows do)
// and into one that takes none (as xterm); and beside them `xdotool type` with
// its default delay and with --delay 0. Then one-shot `type` of one character
// off the keymap against `xdotool type` of the same, process start to exit.
// Runs its own Xvfb servers and the tests' recorder client, times each tool
// until the recorder has received everything, and counts the characters that
// arrived wrong (the edit distance between what was asked for and what
// arrived).
//
//   typing_compare [CHARACTERS]    (default 1000 of each kind)
#include <signal.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/timing.h"
#include "bench/typing_session.h"
#include "tests/support/child_process.h"
#include "tests/support/text_compare.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string next_line(ChildProcess& child, std::chrono::milliseconds wait) {
    std::optional<std::string> line = child.read_line(wait);
    if (!line) throw std::runtime_error("no line came");
    return *line;
}

// The tests' recorder: a focused window that logs every key it receives with
// the text it types. A client message to it comes back as "sync" once every
// event that the server generated before has been logged. Its log is read all
// the time: a recorder blocked on a full pipe would stop reading its events,
// and a client that lags that far behind decodes keys with a later keymap.
class Recorder {
public:
    Recorder(const std::string& display, bool answers_pings)
        : recorder_(answers_pings ? std::vector<std::string>{MORVIK_RECORDER, "0", "0", "640", "480", "--ping"}
                                  : std::vector<std::string>{MORVIK_RECORDER, "0", "0", "640", "480"},
                    utf8_environment(display)) {
        std::string ready = next_line(recorder_, std::chrono::seconds(20));
        size_t at = ready.find("window=");
        if (ready.rfind("ready", 0) != 0 || at == std::string::npos) throw std::runtime_error("recorder: " + ready);
        window_ = static_cast<xcb_window_t>(std::strtoul(ready.c_str() + at + 7, nullptr, 0));
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("cannot connect to " + display);
        reader_ = std::thread([this] { read_log(); });
    }
    ~Recorder() {
        xcb_disconnect(connection_);
        recorder_.send_signal(SIGTERM);
        reader_.join();
        recorder_.finish();
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // What the keys typed since the last call, once all of it has arrived.
    std::string typed() {
        xcb_client_message_event_t marker{};
        marker.response_type = XCB_CLIENT_MESSAGE;
        marker.format = 32;
        marker.window = window_;
        xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&marker));
        xcb_flush(connection_);
        std::unique_lock<std::mutex> hold(lock_);
        if (!synced_.wait_for(hold, std::chrono::seconds(120), [&] { return syncs_ > 0; }))
            throw std::runtime_error("the recorder did not answer");
        --syncs_;
        return std::exchange(text_, {});
    }

private:
    // Until the recorder ends.
    void read_log() {
        while (std::optional<std::string> line = recorder_.read_line(std::chrono::hours(1))) {
            std::lock_guard<std::mutex> hold(lock_);
            size_t at = line->find("text=\"");
            if (*line == "sync") {
                ++syncs_;
                synced_.notify_one();
            } else if (line->rfind("key-press ", 0) == 0 && at != std::string::npos) {
                text_ += unescaped(line->substr(at + 6));
            }
        }
    }

    // The text field up to its closing quote, with its \xNN escapes undone.
    static std::string unescaped(const std::string& field) {
        std::string out;
        for (size_t i = 0; i < field.size() && field[i] != '"'; ++i) {
            if (field[i] == '\\' && i + 3 < field.size()) {
                out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                out += field[i];
            }
        }
        return out;
    }

    ChildProcess recorder_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable synced_;
    int syncs_ = 0;
    std::string text_;
};

struct Result {
    double seconds;
    size_t wrong;
};

// From the start of the typing until the recorder has everything.
template <typename Typing>
Result measure(Recorder& recorder, const std::string& text, Typing typing) {
    Clock::time_point started = Clock::now();
    typing();
    std::string arrived = recorder.typed();
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // Let every tool's keymap changes settle before the next one starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return {seconds, wrong_characters(text, arrived)};
}

void print(const char* tool, size_t characters, const Result& result, const Result& ours) {
    std::printf("  %-26s %8.0f chars/s  %5zu wrong   morvik-input / this: %6.2fx\n", tool,
                static_cast<double>(characters) / result.seconds, result.wrong, result.seconds / ours.seconds);
}

Result xdotool_type(Recorder& recorder, const std::vector<std::string>& env, const std::string& text,
                    std::vector<std::string> options) {
    return measure(recorder, text, [&] {
        std::vector<std::string> command{"xdotool", "type"};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back("--");
        command.push_back(text);
        wait_status(start_process(command, env, {}));
    });
}

struct TextKind {
    const char* name;
    std::string text;
    bool against_xdotool;
};

// Serve `type` of each kind into a window on a server of its own.
void serve_against_ceiling(const std::vector<TextKind>& kinds, bool answers_pings) {
    XvfbServer server;
    Recorder recorder(server.display(), answers_pings);
    std::vector<std::string> env = utf8_environment(server.display());
    Serve serve{ChildProcess({MORVIK_INPUT, "serve"}, env)};
    std::printf("\ninto a window that %s:\n", answers_pings ? "answers pings" : "takes no pings");
    for (const TextKind& kind : kinds) {
        Result ours = measure(recorder, kind.text, [&] { serve.type(kind.text); });
        size_t characters = code_points(kind.text).size();
        std::printf("%s: %.0f%% of the pacing ceiling (%.0f chars/s)\n", kind.name,
                    100 * ceiling_seconds(kind.text) / ours.seconds,
                    static_cast<double>(characters) / ceiling_seconds(kind.text));
        print("morvik-input serve type", characters, ours, ours);
        if (!kind.against_xdotool) continue;
        print("xdotool type", characters, xdotool_type(recorder, env, kind.text, {}), ours);
        print("xdotool type --delay 0", characters, xdotool_type(recorder, env, kind.text, {"--delay", "0"}), ours);
    }
    serve.process.finish();
}

// One character off the keymap, typed by a process of its own, from its start
// to its end (when our keymap is back as it was), alternating between the tools.
void one_shot_off_keymap(bool answers_pings) {
    XvfbServer server;
    Recorder recorder(server.display(), answers_pings);
    std::vector<std::string> env = utf8_environment(server.display());
    const std::u32string characters = U"中é日ж한ω本Я語ß";
    constexpr int rounds = 20;
    std::vector<double> ours;
    std::vector<double> xdotool;
    std::string asked;
    std::string arrived_ours;
    std::string arrived_xdotool;
    for (int i = 0; i < rounds; ++i) {
        std::string character = utf8_of(characters[i % characters.size()]);
        asked += character;
        auto timed = [&](const std::function<void()>& typing, std::vector<double>& times, std::string& arrived) {
            Clock::time_point started = Clock::now();
            typing();
            times.push_back(ms_since(started));
            arrived += recorder.typed();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        };
        timed([&] {
            Outcome typed = run({MORVIK_INPUT, "type"}, env, character);
            if (typed.exit_status != 0) throw std::runtime_error("type: " + typed.err);
        }, ours, arrived_ours);
        timed([&] { wait_status(start_process({"xdotool", "type", "--", character}, env, {})); }, xdotool,
              arrived_xdotool);
    }
    std::printf("\none-shot type of one character off the keymap, into a window that %s (median of %d):\n",
                answers_pings ? "answers pings" : "takes no pings", rounds);
    std::printf("  %-26s %8.1f ms  %5zu wrong\n", "morvik-input type", median(ours),
                wrong_characters(asked, arrived_ours));
    std::printf("  %-26s %8.1f ms  %5zu wrong   morvik-input / this: %6.2fx\n", "xdotool type", median(xdotool),
                wrong_characters(asked, arrived_xdotool), median(ours) / median(xdotool));
}

}  // namespace

int main(int argc, char** argv) {
    size_t characters = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    // Letters, digits and signs of a US keymap; then accented Latin, Greek,
    // Cyrillic and CJK letters that it does not have.
    const std::u32string on_keymap = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?'\"()-_=+";
    const std::u32string off_keymap = U"éèêàçùœßäöüñåøÆαβγδεζηθλμπσωΩДЖЩЯжщя中文字日本語한국어";
    std::u32string distinct;
    for (char32_t c = 0x4e00; c < 0x4e00 + characters; ++c) distinct += c;
    const std::vector<TextKind> kinds{
        {"ASCII", text_from(on_keymap, characters, 7), true},
        {"a small alphabet off the keymap", text_from(off_keymap, characters, 7), true},
        {"distinct CJK characters", utf8_of(distinct), false},
    };
    try {
        std::printf("%zu characters of each kind, typed into an X client on a private Xvfb.\n", characters);
        serve_against_ceiling(kinds, true);
        serve_against_ceiling(kinds, false);
        one_shot_off_keymap(true);
        one_shot_off_keymap(false);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "typing_compare: %s\n", error.what());
        return 1;
    }
    return 0;
}
