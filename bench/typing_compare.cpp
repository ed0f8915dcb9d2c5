// Typing text: how many characters a second reach an X client intact, through a
// `type` request to a running `morvik-input serve` and through `xdotool type`
// with its default delay and with --delay 0, for ASCII text and for text that
// the keymap does not have. Runs its own Xvfb and the tests' recorder client,
// times each tool until the recorder has received everything, and counts the
// characters that arrived wrong (the edit distance between what was asked for
// and what arrived).
//
//   typing_compare [CHARACTERS]    (default 1000 of each kind)
#include <signal.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "image/base64_encode.h"
#include "tests/support/child_process.h"
#include "tests/support/text_compare.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// This process's environment with DISPLAY replaced. xdotool reads its text
// through the locale: without a UTF-8 one it stops at the first non-ASCII byte,
// so it gets one, to be measured at its best.
std::vector<std::string> environment(const std::string& display) {
    std::vector<std::string> out = environment_with_display(display);
    std::erase_if(out, [](const std::string& entry) { return entry.rfind("LC_ALL=", 0) == 0; });
    out.push_back("LC_ALL=C.UTF-8");
    return out;
}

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
    explicit Recorder(const std::string& display)
        : recorder_({MORVIK_RECORDER, "0", "0", "640", "480"}, environment(display)) {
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

std::string text_from(const std::u32string& alphabet, size_t characters, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (size_t i = 0; i < characters; ++i) text += utf8_of(alphabet[pick(random)]);
    return text;
}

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

}  // namespace

int main(int argc, char** argv) {
    size_t characters = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    // Letters, digits and signs of a US keymap; then accented Latin, Greek,
    // Cyrillic and CJK letters that it does not have.
    const std::u32string on_keymap = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?'\"()-_=+";
    const std::u32string off_keymap = U"éèêàçùœßäöüñåøÆαβγδεζηθλμπσωΩДЖЩЯжщя中文字日本語한국어";
    try {
        XvfbServer server;
        Recorder recorder(server.display());
        std::vector<std::string> env = environment(server.display());
        ChildProcess serve({MORVIK_INPUT, "serve"}, env);

        std::printf("%zu characters of each kind, typed into an X client on a private Xvfb:\n", characters);
        int request = 0;
        for (auto [kind, alphabet] : {std::pair{"ASCII", on_keymap}, std::pair{"off the keymap", off_keymap}}) {
            std::string text = text_from(alphabet, characters, 7);
            Result ours = measure(recorder, text, [&] {
                serve.write_line(std::to_string(++request) + " type " +
                                 image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
                std::string reply = next_line(serve, std::chrono::seconds(120));
                if (reply != std::to_string(request) + " ok ") throw std::runtime_error("serve: " + reply);
            });
            auto xdotool = [&](std::vector<std::string> options) {
                return measure(recorder, text, [&] {
                    std::vector<std::string> command{"xdotool", "type"};
                    command.insert(command.end(), options.begin(), options.end());
                    command.push_back("--");
                    command.push_back(text);
                    wait_status(start_process(command, env, {}));
                });
            };
            Result xdotool_default = xdotool({});
            Result xdotool_fast = xdotool({"--delay", "0"});
            std::printf("%s:\n", kind);
            print("morvik-input serve type", characters, ours, ours);
            print("xdotool type", characters, xdotool_default, ours);
            print("xdotool type --delay 0", characters, xdotool_fast, ours);
        }
        serve.finish();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "typing_compare: %s\n", error.what());
        return 1;
    }
    return 0;
}
