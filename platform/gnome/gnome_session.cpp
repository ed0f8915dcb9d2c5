/*
 * Drives a GNOME remote desktop session over sd-bus, for input, a linked monitor cast and the
 * clipboard. connect opens the bus, then start creates the session and its stream; the input and
 * clipboard methods need the paths that start stores. Signal handlers run inside sd_bus_process
 * and only record what they heard; process_arrived drains the bus, then answers the paste requests
 * so recorded. Nothing is read in the background: clients that paste get their data only while a
 * caller uses methods that read the bus, such as alive or wait_for_paste. Once closed_ is set it
 * stays set.
 */
#include "platform/gnome/gnome_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/messages.h"

namespace gnome {

namespace {

using Clock = std::chrono::steady_clock;
using platform::PostFailure;
using platform::SdBusError;
using platform::SdBusMessageRef;

// Both the bus name and the interface of the object at the path below, as screen_cast is for its
// own.
constexpr const char* remote_desktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* remote_desktop_path = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* remote_session = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* screen_cast = "org.gnome.Mutter.ScreenCast";
constexpr const char* screen_cast_path = "/org/gnome/Mutter/ScreenCast";
constexpr const char* screen_cast_session = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* screen_cast_stream = "org.gnome.Mutter.ScreenCast.Stream";

// The stream's node comes soon after the start; a compositor that gives none
// by then has no screen to cast.
constexpr std::chrono::seconds node_wait{5};
// The cursor drawn into the stream's frames.
constexpr uint32_t cursor_embedded = 1;
// A modifier key, pressed and released: it types nothing, and the seat takes
// the virtual keyboard with it.
constexpr uint32_t left_shift = 42;
// More than a clipboard holds in practice; an owner that sends more is cut.
constexpr size_t clipboard_limit = 64u << 20;
// Covers the whole read of one type, not each chunk, so three stalled types can hold
// read_clipboard for six seconds.
constexpr std::chrono::seconds clipboard_read_wait{2};

// The path is copied, since sd-bus's pointer dies with the reply; empty when the reply holds none.
std::string read_object_path(sd_bus_message* reply) {
    const char* path = nullptr;
    if (sd_bus_message_read(reply, "o", &path) < 0 || path == nullptr) return {};
    return path;
}

// The mime types of a variant: the compositor writes them in a structure
// ("(as)"), the array alone is taken as well.
void read_types(sd_bus_message* message, std::vector<std::string>& types) {
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(message, nullptr, &contents) < 0 || contents == nullptr) return;
    // The peek gave the variant's inner signature without moving the read position. Any other
    // signature is skipped whole, so that read_owner can still leave the entry.
    bool in_structure = std::strcmp(contents, "(as)") == 0;
    if (!in_structure && std::strcmp(contents, "as") != 0) {
        sd_bus_message_skip(message, "v");
        return;
    }
    if (sd_bus_message_enter_container(message, 'v', contents) < 0) return;
    if (!in_structure || sd_bus_message_enter_container(message, 'r', "as") > 0) {
        char** values = nullptr;
        if (sd_bus_message_read_strv(message, &values) >= 0 && values != nullptr) {
            for (char** value = values; *value != nullptr; ++value) {
                // Each type is kept once, in the order offered. sd_bus_message_read_strv hands
                // over the array and its strings, so both are freed here after the copy.
                if (std::find(types.begin(), types.end(), *value) == types.end()) types.emplace_back(*value);
                free(*value);
            }
            free(values);
        }
        if (in_structure) sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
}

// The mime types of a SelectionOwnerChanged's options, and whether the session owns it.
void read_owner(sd_bus_message* message, std::vector<std::string>& types, bool& session_owns) {
    types.clear();
    session_owns = false;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) return;
    // Gives 0 at the end of the array. An entry must be read to its end before it can be left,
    // hence the skip of values under other keys.
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(message, "s", &key) < 0) return;
        if (std::strcmp(key, "mime-types") == 0) {
            read_types(message, types);
        } else if (std::strcmp(key, "session-is-owner") == 0 && sd_bus_message_enter_container(message, 'v', "b") > 0) {
            int owns = 0;
            if (sd_bus_message_read(message, "b", &owns) >= 0) session_owns = owns != 0;
            sd_bus_message_exit_container(message);
        } else {
            sd_bus_message_skip(message, "v");
        }
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
}

// All that the descriptor gives until its end, within the wait; none when it
// fails or takes longer.
std::optional<std::string> read_all(int fd) {
    std::string bytes;
    char chunk[65536];
    auto give_up = Clock::now() + clipboard_read_wait;
    for (;;) {
        // Rounded up, so that a last 0.4 ms polls for 1 ms instead of counting as 0. The deadline
        // is fixed before the loop, so a slow trickle of data does not extend it.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now()).count();
        pollfd readable{fd, POLLIN, 0};
        if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) return std::nullopt;
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        // read gives 0 once the writing end is closed: only then is the content whole.
        if (got == 0) return bytes;
        // Checked before the append: content that would pass 64 MiB is dropped whole, not
        // shortened.
        if (bytes.size() + static_cast<size_t>(got) > clipboard_limit) return std::nullopt;
        bytes.append(chunk, static_cast<size_t>(got));
    }
}

// A pipe may take only part: if 65536 of 100000 bytes go out, the next write starts at 65536 with
// 34464 left. An empty string succeeds without a write.
bool write_all(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t wrote = write(fd, bytes.data() + written, bytes.size() - written);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        written += static_cast<size_t>(wrote);
    }
    return true;
}

// The descriptor of a reply's "h", ours to close; -1 when it has none.
int take_fd(sd_bus_message* reply) {
    int fd = -1;
    if (sd_bus_message_read(reply, "h", &fd) < 0 || fd < 0) return -1;
    // sd-bus closes the message's own descriptor with the message, so only a duplicate outlives
    // the reply. Starting at 3 keeps it off the standard streams' numbers, and a failed fcntl
    // gives the same -1.
    return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

}  // namespace

std::unique_ptr<RemoteSession> RemoteSession::connect(std::string& why) {
    std::unique_ptr<RemoteSession> session(new RemoteSession);
    sd_bus* bus = nullptr;
    if (int status = sd_bus_open_user(&bus); status < 0) {
        why = messages::format(messages::gnome_bus_unreachable, std::strerror(-status));
        return nullptr;
    }
    session->bus_.reset(bus);
    SdBusError error;
    sd_bus_message* raw = nullptr;
    // Asks the bus daemon who owns the name, which does not start the service. No session is made
    // until start.
    int status = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetNameOwner", error.get(), &raw, "s", remote_desktop);
    SdBusMessageRef reply(raw);
    if (status >= 0) return session;
    why = sd_bus_error_has_name(error.get(), SD_BUS_ERROR_NAME_HAS_NO_OWNER)
              ? std::string(messages::gnome_remote_desktop_missing.french)
              : messages::format(messages::gnome_bus_unreachable, error.text(status));
    return nullptr;
}

// The order matters: the session's id links the cast to it, and the stream's path must be known
// before its signal can be watched. A failure returns at once, and the destructor then stops a
// session already made.
bool RemoteSession::start(SeatKeyboard keyboard, std::string& why) {
    sd_bus* bus = bus_.get();
    SdBusError error;
    sd_bus_message* raw = nullptr;
    int status = sd_bus_call_method(bus, remote_desktop, remote_desktop_path, remote_desktop, "CreateSession",
                                    error.get(), &raw, "");
    SdBusMessageRef reply(raw);
    if (status < 0) {
        why = sd_bus_error_has_name(error.get(), SD_BUS_ERROR_SERVICE_UNKNOWN) ||
                      sd_bus_error_has_name(error.get(), SD_BUS_ERROR_NAME_HAS_NO_OWNER)
                  ? std::string(messages::gnome_remote_desktop_missing.french)
                  : messages::format(messages::gnome_session_refused, error.text(status));
        return false;
    }
    session_path_ = read_object_path(reply.get());
    char* id = nullptr;
    SdBusError id_error;
    status = sd_bus_get_property_string(bus, remote_desktop, session_path_.c_str(), remote_session,
                                        "SessionId", id_error.get(), &id);
    if (status < 0) {
        why = messages::format(messages::gnome_session_refused, id_error.text(status));
        return false;
    }
    // The property call allocates its string for the caller, so it is freed once copied.
    std::string session_id = id;
    free(id);

    SdBusError cast_error;
    raw = nullptr;
    // With the id the cast belongs to the remote desktop session, so the one Start below sets both
    // going.
    status = sd_bus_call_method(bus, screen_cast, screen_cast_path, screen_cast, "CreateSession", cast_error.get(),
                                &raw, "a{sv}", 1, "remote-desktop-session-id", "s", session_id.c_str());
    reply.reset(raw);
    if (status < 0) {
        why = messages::format(messages::gnome_session_refused, cast_error.text(status));
        return false;
    }
    std::string cast_path = read_object_path(reply.get());
    SdBusError record_error;
    raw = nullptr;
    // The empty connector is the primary monitor.
    status = sd_bus_call_method(bus, screen_cast, cast_path.c_str(), screen_cast_session, "RecordMonitor",
                                record_error.get(), &raw, "sa{sv}", "", 1, "cursor-mode", "u", cursor_embedded);
    reply.reset(raw);
    if (status < 0) {
        why = messages::format(messages::gnome_session_refused, record_error.text(status));
        return false;
    }
    stream_path_ = read_object_path(reply.get());

    RemoteSession& self = *this;
    // The slot keeps the match alive and hands this object to the handler; slots_ holds it until
    // destruction.
    auto watch = [&](const char* path, const char* interface, const char* member, sd_bus_message_handler_t handler) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal(bus, &slot, nullptr, path, interface, member, handler, &self) >= 0)
            self.slots_.emplace_back(slot);
    };
    // Watched before Start: a PipeWireStreamAdded sent during that call waits in the queue for
    // wait_for, while a later match could miss it.
    watch(self.session_path_.c_str(), remote_session, "Closed", on_closed);
    watch(self.stream_path_.c_str(), screen_cast_stream, "PipeWireStreamAdded", on_node);
    watch(self.session_path_.c_str(), remote_session, "SelectionOwnerChanged", on_owner);
    watch(self.session_path_.c_str(), remote_session, "SelectionTransfer", on_transfer);
    sd_bus_slot* gone = nullptr;
    std::string rule = std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                   "member='NameOwnerChanged',arg0='") + remote_desktop + "'";
    // A compositor that crashes sends no Closed, so the loss of its bus name ends the session too.
    if (sd_bus_add_match(bus, &gone, rule.c_str(), on_closed, &self) >= 0) self.slots_.emplace_back(gone);

    if (PostFailure failure = self.call("Start", "")) {
        why = messages::format(messages::gnome_session_refused, *failure);
        return false;
    }
    // closed_ ends the wait before its five seconds are up; node_ is then looked at again, since
    // that end brings no node.
    if (!self.wait_for([&] { return self.node_ != 0 || self.closed_; }, Clock::now() + node_wait) || self.node_ == 0) {
        why = messages::gnome_no_stream.french;
        return false;
    }
    if (PostFailure failure = self.call("EnableClipboard", "a{sv}", 0)) {
        why = messages::format(messages::gnome_session_refused, *failure);
        return false;
    }
    // Goes down, then up, so that the key is not left held.
    if (keyboard == SeatKeyboard::absent)
        for (bool down : {true, false})
            if (PostFailure failure = self.press_keycode(left_shift, down)) {
            why = *failure;
            return false;
        }
    return true;
}

// The body runs while the members still exist, which call needs. slots_ is then released before
// bus_, in the reverse order of declaration.
RemoteSession::~RemoteSession() {
    // Closing the connection ends the session too; Stop says so at once.
    if (bus_ && !session_path_.empty() && !closed_ && sd_bus_is_open(bus_.get()) > 0)
        (void)call("Stop", "");
}

// types is an sd-bus signature that the variable arguments must match one for one, which the
// compiler does not check. An empty result means success.
PostFailure RemoteSession::call(const char* method, const char* types, ...) {
    SdBusError error;
    sd_bus_message* raw = nullptr;
    va_list arguments;
    va_start(arguments, types);
    int status = sd_bus_call_methodv(bus_.get(), remote_desktop, session_path_.c_str(), remote_session, method,
                                     error.get(), &raw, types, arguments);
    va_end(arguments);
    SdBusMessageRef reply(raw);
    if (status >= 0) return std::nullopt;
    // alive reads the bus first, so a Closed that came along with the error is told as the end of
    // the session and not as a refused call.
    if (!alive()) return std::string(messages::gnome_session_closed.french);
    return messages::format(messages::gnome_call_refused, error.text(status));
}

// sd_bus_process gives 0 when nothing is left to handle, hence the loop. Transfers are served
// after it, with the clipboard state that the last signal left.
bool RemoteSession::process_arrived() {
    for (;;) {
        int status = sd_bus_process(bus_.get(), nullptr);
        if (status < 0) {
            closed_ = true;
            return false;
        }
        if (status == 0) break;
    }
    serve_transfers();
    return true;
}

bool RemoteSession::wait_for(const std::function<bool()>& done, Clock::time_point until) {
    for (;;) {
        if (!process_arrived()) return false;
        // Tested before the deadline, so even a time already past gets one reading of the bus, and
        // a condition met by then still counts.
        if (done()) return true;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        // Sleeps until the bus brings something or the time runs out; either way the loop reads,
        // tests and checks the clock again.
        if (sd_bus_wait(bus_.get(), static_cast<uint64_t>(left)) < 0) {
            closed_ = true;
            return false;
        }
    }
}

bool RemoteSession::alive() {
    if (closed_ || sd_bus_is_open(bus_.get()) <= 0) return false;
    // process_arrived gives true even when what it read was the Closed signal, so closed_ is
    // looked at again.
    return process_arrived() && !closed_;
}

PostFailure RemoteSession::move_pointer(double x, double y) {
    return call("NotifyPointerMotionAbsolute", "sdd", stream_path_.c_str(), x, y);
}

PostFailure RemoteSession::press_button(uint32_t button, bool down) {
    // The signature wants a signed button, and sd-bus reads a boolean argument as an int: the left
    // button going down is sent as 272 and 1.
    return call("NotifyPointerButton", "ib", static_cast<int32_t>(button), down ? 1 : 0);
}

PostFailure RemoteSession::turn_wheel(WheelAxis axis, int32_t steps) {
    return call("NotifyPointerAxisDiscrete", "ui", static_cast<uint32_t>(axis), steps);
}

PostFailure RemoteSession::press_keycode(uint32_t keycode, bool down) {
    return call("NotifyKeyboardKeycode", "ub", keycode, down ? 1 : 0);
}

PostFailure RemoteSession::press_keysym(uint32_t keysym, bool down) {
    return call("NotifyKeyboardKeysym", "ub", keysym, down ? 1 : 0);
}

ClipboardContent RemoteSession::read_clipboard() {
    ClipboardContent content;
    // Takes in owner changes first, or the types of a former owner would be asked for.
    process_arrived();
    // The session's own content is at hand, so it is returned without a transfer over the bus.
    if (session_owns_) return offered_;
    // sd_bus_call_method queues the signals that come meanwhile without running their handlers, so
    // owner_types_ does not change under this loop; reading the bus with process_arrived in here
    // would break that. A type that fails is left out and the others are still returned.
    for (const std::string& type : owner_types_) {
        SdBusError error;
        sd_bus_message* raw = nullptr;
        int status = sd_bus_call_method(bus_.get(), remote_desktop, session_path_.c_str(), remote_session,
                                        "SelectionRead", error.get(), &raw, "s", type.c_str());
        SdBusMessageRef reply(raw);
        if (status < 0) continue;
        int fd = take_fd(reply.get());
        if (fd < 0) continue;
        std::optional<std::string> bytes = read_all(fd);
        close(fd);
        if (bytes) content.emplace(type, std::move(*bytes));
    }
    return content;
}

PostFailure RemoteSession::own_clipboard(ClipboardContent content) {
    std::vector<const char*> types;
    // These pointers lead into content's keys, so content may be moved only after the message has
    // copied them.
    for (const auto& [type, bytes] : content) types.push_back(type.c_str());
    sd_bus_message* raw = nullptr;
    int status = sd_bus_message_new_method_call(bus_.get(), &raw, remote_desktop, session_path_.c_str(), remote_session,
                                                "SetSelection");
    SdBusMessageRef message(raw);
    types.push_back(nullptr);
    if (status >= 0) status = sd_bus_message_open_container(raw, 'a', "{sv}");
    if (status >= 0) status = sd_bus_message_open_container(raw, 'e', "sv");
    if (status >= 0) status = sd_bus_message_append(raw, "s", "mime-types");
    if (status >= 0) status = sd_bus_message_open_container(raw, 'v', "as");
    if (status >= 0) status = sd_bus_message_append_strv(raw, const_cast<char**>(types.data()));
    // Closes the variant, the entry and the array, innermost first. The first failure in this
    // chain skips the steps after it and is told below.
    for (int level = 0; level < 3 && status >= 0; ++level) status = sd_bus_message_close_container(raw);
    SdBusError error;
    sd_bus_message* answer = nullptr;
    if (status >= 0) status = sd_bus_call(bus_.get(), raw, 0, error.get(), &answer);
    SdBusMessageRef reply(answer);
    if (status < 0) {
        if (!alive()) return std::string(messages::gnome_session_closed.french);
        return messages::format(messages::gnome_clipboard_refused, error.text(status));
    }
    // Replaced only on success, so a refused call leaves the former offer in place. Requests that
    // arrived during the call are still queued and will be served from the new content.
    offered_ = std::move(content);
    session_owns_ = true;
    return std::nullopt;
}

bool RemoteSession::wait_for_paste(std::chrono::milliseconds wait_time) {
    // A count and not a flag, so pastes served earlier do not matter: with 4 served before, the
    // wait ends once the count reaches 5 or more.
    uint64_t before = transfers_served_;
    return wait_for([&] { return transfers_served_ != before; }, Clock::now() + wait_time);
}

void RemoteSession::serve_transfers() {
    std::vector<Transfer> asked;
    // Swapped out first, so that each request is taken once and the list being walked cannot grow.
    asked.swap(transfers_);
    for (const Transfer& transfer : asked) {
        SdBusError error;
        sd_bus_message* raw = nullptr;
        // Not made through call, which gives no reply to take the descriptor from and, on failure,
        // reads the bus and would come back into this method.
        int status = sd_bus_call_method(bus_.get(), remote_desktop, session_path_.c_str(), remote_session,
                                        "SelectionWrite", error.get(), &raw, "u", transfer.serial);
        SdBusMessageRef reply(raw);
        if (status < 0) continue;
        int fd = take_fd(reply.get());
        auto found = offered_.find(transfer.type);
        // A type that is not in offered_, for instance after on_owner emptied it, is reported as
        // not written.
        bool written = fd >= 0 && found != offered_.end() && write_all(fd, found->second);
        // The reader sees the end of the data only when the writing end is closed, so this comes
        // before the transfer is declared done.
        if (fd >= 0) close(fd);
        SdBusError done_error;
        sd_bus_message* done = nullptr;
        (void)sd_bus_call_method(bus_.get(), remote_desktop, session_path_.c_str(), remote_session,
                                 "SelectionWriteDone", done_error.get(), &done, "ub", transfer.serial, written ? 1 : 0);
        SdBusMessageRef done_reply(done);
        // Only complete writes count, so a failed transfer does not end wait_for_paste.
        if (written) ++transfers_served_;
    }
}

// Serves two matches: the session's own Closed, which sets the flag at once, and NameOwnerChanged,
// which has to be looked into first.
int RemoteSession::on_closed(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& self = *static_cast<RemoteSession*>(data);
    // NameOwnerChanged: the compositor left the bus (or another took its name).
    if (sd_bus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged") > 0) {
        const char* name = nullptr;
        const char* old_owner = nullptr;
        const char* new_owner = nullptr;
        // An empty old owner means that the name was free until now, so no running compositor was
        // lost.
        if (sd_bus_message_read(message, "sss", &name, &old_owner, &new_owner) < 0 || old_owner == nullptr ||
            *old_owner == '\0')
            return 0;
    }
    self.closed_ = true;
    return 0;
}

int RemoteSession::on_node(sd_bus_message* message, void* data, sd_bus_error*) {
    uint32_t node = 0;
    // A message that cannot be read leaves node_ as it was; 0 is what start takes for no node yet.
    if (sd_bus_message_read(message, "u", &node) >= 0) static_cast<RemoteSession*>(data)->node_ = node;
    return 0;
}

int RemoteSession::on_owner(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& self = *static_cast<RemoteSession*>(data);
    bool owns = false;
    read_owner(message, self.owner_types_, owns);
    // Another owner, or none, makes the session's content stale, so it is dropped and later
    // requests for it fail. When the session is the owner, the types just read are its own and are
    // not kept as another's.
    if (!owns) {
        self.session_owns_ = false;
        self.offered_.clear();
    } else {
        self.owner_types_.clear();
    }
    return 0;
}

int RemoteSession::on_transfer(sd_bus_message* message, void* data, sd_bus_error*) {
    const char* type = nullptr;
    uint32_t serial = 0;
    // Only queued here, with the type copied because the message owns the string; process_arrived
    // serves it once the bus is drained.
    if (sd_bus_message_read(message, "su", &type, &serial) >= 0 && type != nullptr)
        static_cast<RemoteSession*>(data)->transfers_.push_back({type, serial});
    return 0;
}

}  // namespace gnome
