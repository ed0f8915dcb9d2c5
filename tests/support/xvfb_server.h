// A private Xvfb for one test or benchmark, stopped with it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class XvfbServer {
public:
    // Starts Xvfb on a free display that it picks itself, or on the given one,
    // 1280 x 1024 x 24 (unless the further arguments give a -screen), with any
    // further arguments given (such as "-extension", "XTEST" to go without
    // one), and returns once the server accepts clients.
    // A launcher is a command that Xvfb is run by and that becomes it, such as
    // "unshare", "--ipc". Throws (so the test fails) when Xvfb is missing or
    // does not come up.
    explicit XvfbServer(int display_number = -1, const std::vector<std::string>& more_arguments = {},
                        const std::vector<std::string>& launcher = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Ends this server (and only this one) and waits until it is gone.
    void stop();

    int number() const { return number_; }
    pid_t pid() const { return pid_; }
    std::string display() const { return ":" + std::to_string(number_); }

private:
    pid_t pid_ = -1;
    int number_ = -1;
};

// Starts an X server that takes -displayfd 3 (it writes its display number
// there once it accepts clients), with that environment; throws when it does
// not come up, having ended it.
struct StartedServer {
    pid_t pid = -1;
    int number = -1;
};
StartedServer start_x_server(const std::vector<std::string>& command, const std::vector<std::string>& environment);

// Xephyr, in a window of a private Xvfb of its own: a real X server whose
// screen RandR can turn and mirror (xrandr -o left|inverted|right, -x, -y),
// which Xvfb cannot. Its screen is width x height (24 bits) until turned.
class XephyrServer {
public:
    XephyrServer(int width, int height);
    ~XephyrServer();
    XephyrServer(const XephyrServer&) = delete;
    XephyrServer& operator=(const XephyrServer&) = delete;

    std::string display() const { return ":" + std::to_string(number_); }

private:
    XvfbServer host_;
    pid_t pid_ = -1;
    int number_ = -1;
};

// Starts a server on a display number that no server started with a picked
// number can get (those count up from 0): a test that kills its server and
// starts another on the same number must not find some other test's server
// there, nor leave its clients to wander onto one.
void start_outside_picked_numbers(std::optional<XvfbServer>& server);

// Keeps a display number taken while no server runs on it, the way a running
// server marks it (its lock file, holding a live process id: ours), so that
// servers started meanwhile by other tests pick another number.
class DisplayReservation {
public:
    explicit DisplayReservation(int display_number);  // throws when the number is taken
    ~DisplayReservation();
    DisplayReservation(const DisplayReservation&) = delete;
    DisplayReservation& operator=(const DisplayReservation&) = delete;

private:
    std::string lock_path_;
};
