// What the X11 capture tests drive: our painter client, which shows known
// pictures, and the real morvik-input serve, whose standard error (the capture
// trace) goes to a file and whose shots are read back as pictures.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/shot_picture.h"
#include "tests/support/child_process.h"

namespace x11_test {

class TracedServe {
public:
    // On that display, morvik-input serve; launcher is a command that morvik-input is run by and
    // that becomes it, such as "unshare", "--ipc".
    explicit TracedServe(const std::string& display, const std::vector<std::string>& launcher = {});
    ~TracedServe();
    TracedServe(const TracedServe&) = delete;
    TracedServe& operator=(const TracedServe&) = delete;

    // The reply line, or "(no reply)".
    std::string request(const std::string& line, std::chrono::milliseconds wait = std::chrono::seconds(20));
    // How many "[capture] " lines the trace holds so far.
    int trace_count() const;
    ChildProcess& child() { return child_; }

private:
    std::string trace_path_;
    ChildProcess child_;
};

// Our painter client on that display (see capture_painter.cpp), once it has
// drawn its first picture, the four quarters.
class CapturePainter {
public:
    explicit CapturePainter(const std::string& display);
    // Ends it as it is meant to end, by the end of its standard input, so that
    // a sanitized build checks that exit for leaks every time.
    ~CapturePainter();
    CapturePainter(const CapturePainter&) = delete;
    CapturePainter& operator=(const CapturePainter&) = delete;
    // Sends one command and waits until it is drawn.
    void paint(const std::string& command);

private:
    ChildProcess child_;
};

// The picture of a shot of width x height; a test failure and none when the
// reply is not a picture.
std::optional<Picture> shot(TracedServe& serve, const std::string& id, int width, int height);

// What the screen that display names shows, as a plain GetImage of its root
// reads it: what shots are held against. Throws when it cannot be read.
Picture root_image(const std::string& display);

// Asks settle until it finds no running stream; the last reply.
std::string settle_until_stopped(TracedServe& serve, const std::string& id);

}  // namespace x11_test
