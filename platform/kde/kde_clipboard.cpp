#include "platform/kde/kde_clipboard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "platform/messages.h"

namespace kde {

namespace {

using Clock = std::chrono::steady_clock;

// How long the owner of the user's content may take to hand over one type,
// and the focused client to read the text after the paste key.
constexpr std::chrono::milliseconds owner_answer_wait{1000};
constexpr std::chrono::milliseconds paste_read_wait{2000};
// The client reads the text on its own time after the paste key: keys typed
// after it must not come before the text does.
constexpr std::chrono::milliseconds paste_settle{30};
constexpr const char* keeper_file = "morvik-input-clipboard-keeper";

// The types under which clients look for text.
constexpr const char* text_types[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

struct PipeEnds {
    Descriptor read;
    Descriptor write;
};

std::optional<PipeEnds> make_pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    return PipeEnds{Descriptor(fds[0]), Descriptor(fds[1])};
}

void on_offer_type(void* data, zwlr_data_control_offer_v1*, const char* type) {
    static_cast<ClipboardOffer*>(data)->types.emplace_back(type);
}

constexpr zwlr_data_control_offer_v1_listener offer_listener{on_offer_type};

void on_data_offer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto& clipboard = *static_cast<Clipboard*>(data);
    auto announced = std::make_unique<ClipboardOffer>();
    announced->offer.reset(offer);
    zwlr_data_control_offer_v1_add_listener(offer, &offer_listener, announced.get());
    clipboard.announced.push_back(std::move(announced));
}

// The offer among those announced, taken out of them; null for none.
std::unique_ptr<ClipboardOffer> take_announced(Clipboard& clipboard, zwlr_data_control_offer_v1* offer) {
    std::unique_ptr<ClipboardOffer> taken;
    for (auto at = clipboard.announced.begin(); at != clipboard.announced.end(); ++at)
        if ((*at)->offer.get() == offer) {
            taken = std::move(*at);
            clipboard.announced.erase(at);
            break;
        }
    return taken;
}

void on_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto& clipboard = *static_cast<Clipboard*>(data);
    clipboard.selection = offer != nullptr ? take_announced(clipboard, offer) : nullptr;
}

void on_finished(void* data, zwlr_data_control_device_v1*) {
    auto& clipboard = *static_cast<Clipboard*>(data);
    clipboard.selection.reset();
    clipboard.announced.clear();
    clipboard.device.reset();
}

// The primary selection (middle-button paste) is not ours to keep.
void on_primary_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    if (offer != nullptr) take_announced(*static_cast<Clipboard*>(data), offer);
}

constexpr zwlr_data_control_device_v1_listener device_listener{on_data_offer, on_selection, on_finished,
                                                               on_primary_selection};

platform::PostFailure open_device(wayland::Connection& connection, Clipboard& clipboard) {
    if (clipboard.device) return std::nullopt;
    clipboard.device.reset(
        zwlr_data_control_manager_v1_get_data_device(connection.data_control_manager.get(), connection.seat.get()));
    zwlr_data_control_device_v1_add_listener(clipboard.device.get(), &device_listener, &clipboard);
    std::string why;
    if (!wayland::round_trip(connection, why)) return why;
    return std::nullopt;
}

// Reads fd to its end, or fails once the deadline passed.
bool read_all(int fd, Clock::time_point deadline, std::string& bytes) {
    char buffer[16384];
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd readable{fd, POLLIN, 0};
        if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) return false;
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (got > 0) bytes.append(buffer, static_cast<size_t>(got));
    }
}

// The user's content, every type of it; a failure when its owner does not hand it over.
platform::PostFailure read_user_content(wayland::Connection& connection, const ClipboardOffer& offer,
                                        ClipboardContent& content) {
    for (const std::string& type : offer.types) {
        std::optional<PipeEnds> ends = make_pipe();
        if (!ends) return std::string(messages::kde_clipboard_unreadable.french);
        zwlr_data_control_offer_v1_receive(offer.offer.get(), type.c_str(), ends->write.get());
        if (wl_display_flush(connection.display.get()) < 0) return wayland::broken_message(connection);
        ends->write.reset();
        std::string bytes;
        if (!read_all(ends->read.get(), Clock::now() + owner_answer_wait, bytes))
            return std::string(messages::kde_clipboard_unreadable.french);
        content.emplace_back(type, std::move(bytes));
    }
    return std::nullopt;
}

struct OurSource {
    std::string_view text;
    bool read = false;
    bool write_failed = false;
};

void on_send(void* data, zwlr_data_control_source_v1*, const char*, int32_t fd) {
    auto& source = *static_cast<OurSource*>(data);
    // The reader may close its end early: that must not end the process.
    size_t written = 0;
    while (written < source.text.size()) {
        ssize_t done = write(fd, source.text.data() + written, source.text.size() - written);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        written += static_cast<size_t>(done);
    }
    close(fd);
    source.write_failed = source.write_failed || written < source.text.size();
    source.read = true;
}

void on_cancelled(void*, zwlr_data_control_source_v1*) {}

constexpr zwlr_data_control_source_v1_listener source_listener{on_send, on_cancelled};

// Dispatches until the source was read or the wait is over; false when the connection broke.
bool wait_for_read(wayland::Connection& connection, const OurSource& source, std::string& why) {
    wl_display* display = connection.display.get();
    Clock::time_point deadline = Clock::now() + paste_read_wait;
    while (!source.read) {
        if (!wayland::dispatch_arrived(connection, why)) return false;
        if (source.read) break;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return true;
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            why = wayland::broken_message(connection);
            return false;
        }
        pollfd socket{wl_display_get_fd(display), POLLIN, 0};
        poll(&socket, 1, static_cast<int>(left));
    }
    return true;
}

// Where the keeper is: beside the module (or program) that holds this code.
std::filesystem::path keeper_path() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&serialized), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname).parent_path() / keeper_file;
}

// Starts the keeper away from this process (its own session, not our child:
// it outlives a one-shot command), hands it the content, and waits until it
// holds the clipboard.
platform::PostFailure hand_to_keeper(const ClipboardContent& content) {
    std::string path = keeper_path().string();
    const std::string failed = messages::format(messages::kde_clipboard_not_restored, path);
    if (path.empty() || access(path.c_str(), X_OK) != 0) return failed;
    std::optional<PipeEnds> input = make_pipe();
    std::optional<PipeEnds> output = make_pipe();
    if (!input || !output) return failed;
    Descriptor nothing(open("/dev/null", O_RDWR | O_CLOEXEC));
    char* const arguments[] = {path.data(), nullptr};
    pid_t first = fork();
    if (first < 0) return failed;
    if (first == 0) {
        // Only what may run between fork and exec in a process with threads.
        setsid();
        pid_t keeper = fork();
        if (keeper == 0) {
            dup2(input->read.get(), 0);
            dup2(output->write.get(), 1);
            dup2(nothing.get(), 2);
            execv(arguments[0], arguments);
        }
        _exit(keeper < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    input->read.reset();
    output->write.reset();
    std::string bytes = serialized(content);
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t done = write(input->write.get(), bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return failed;
        written += static_cast<size_t>(done);
    }
    input->write.reset();
    std::string said;
    if (!read_all(output->read.get(), Clock::now() + owner_answer_wait, said) || said != "ready\n") return failed;
    return std::nullopt;
}

// The user's content back: held by the keeper, or an empty clipboard as it was.
platform::PostFailure put_back(wayland::Connection& connection, Clipboard& clipboard, bool had_content,
                               const ClipboardContent& content) {
    if (had_content) return hand_to_keeper(content);
    zwlr_data_control_device_v1_set_selection(clipboard.device.get(), nullptr);
    std::string why;
    if (!wayland::round_trip(connection, why)) return why;
    return std::nullopt;
}

}  // namespace

platform::PostFailure paste_text(wayland::Connection& connection, Clipboard& clipboard, std::string_view text,
                                 const std::function<platform::PostFailure()>& press_paste) {
    if (platform::PostFailure failure = open_device(connection, clipboard)) return failure;
    bool had_content = clipboard.selection != nullptr;
    ClipboardContent content;
    if (had_content)
        if (platform::PostFailure failure = read_user_content(connection, *clipboard.selection, content))
            return failure;

    OurSource ours{text};
    wayland::Owned<zwlr_data_control_source_v1> source(
        zwlr_data_control_manager_v1_create_data_source(connection.data_control_manager.get()));
    zwlr_data_control_source_v1_add_listener(source.get(), &source_listener, &ours);
    for (const char* type : text_types) zwlr_data_control_source_v1_offer(source.get(), type);
    zwlr_data_control_device_v1_set_selection(clipboard.device.get(), source.get());
    std::string why;
    if (!wayland::round_trip(connection, why)) return why;

    platform::PostFailure failure = press_paste();
    if (!failure && !wait_for_read(connection, ours, why)) failure = why;
    if (!failure && !ours.read) failure = std::string(messages::kde_paste_not_read.french);
    if (!failure && ours.write_failed) failure = std::string(messages::kde_paste_not_read.french);
    if (!failure) std::this_thread::sleep_for(paste_settle);
    platform::PostFailure restored = put_back(connection, clipboard, had_content, content);
    return failure ? failure : restored;
}

std::string serialized(const ClipboardContent& content) {
    std::string bytes;
    for (const auto& [type, data] : content) bytes += type + "\n" + std::to_string(data.size()) + "\n" + data;
    return bytes;
}

bool deserialize(std::string_view bytes, ClipboardContent& content) {
    while (!bytes.empty()) {
        size_t type_end = bytes.find('\n');
        if (type_end == std::string_view::npos) return false;
        size_t size_end = bytes.find('\n', type_end + 1);
        if (size_end == std::string_view::npos) return false;
        std::string size_text(bytes.substr(type_end + 1, size_end - type_end - 1));
        if (size_text.empty() || !std::all_of(size_text.begin(), size_text.end(), ::isdigit)) return false;
        size_t size = std::stoul(size_text);
        if (bytes.size() - size_end - 1 < size) return false;
        content.emplace_back(std::string(bytes.substr(0, type_end)), std::string(bytes.substr(size_end + 1, size)));
        bytes.remove_prefix(size_end + 1 + size);
    }
    return true;
}

}  // namespace kde
