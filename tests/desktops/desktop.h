// A real desktop of either backend, as the cases of desktop_cases.h see it:
// a server of the suite's own, the tool's environment on it, and clients that
// report what arrived in one form for both, so that one table of cases runs
// against each.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace desktops {

enum class Backend { x11, wayland };
std::string name_of(Backend backend);

// Both desktops are started at this size, so a case's coordinates and sizes
// mean the same on each.
inline constexpr int screen_width = 1280;
inline constexpr int screen_height = 720;

// A window covering the screen that reports the input events it receives as
// normalized lines, the same on both desktops:
//   motion X Y                       the pointer moved there, in global pixels,
//                                    rounded (X11 reports a move to where the
//                                    pointer already is, Wayland does not: no line)
//   press|release BUTTON MODS        left middle right back forward
//   wheel up|down|left|right MODS    one line per notch
//   key-press|key-release KEYCODE SYM MODS
//                                    KEYCODE as X numbers keys (evdev + 8), SYM
//                                    the keysym's name in the state before the key
// MODS is what the client knew as held before the event: shift, ctrl, alt,
// super joined by '+' in that order, or '-'.
class EventClient {
public:
    virtual ~EventClient() = default;
    // Every event the client received for what happened on the desktop before
    // this call, and none left to come.
    virtual std::vector<std::string> events_so_far() = 0;
};

// A client with the focus that keeps the text typed into it, as UTF-8, with
// Return as CR and Tab as a tab (see as_typed in text_compare.h).
class TextClient {
public:
    virtual ~TextClient() = default;
    // What has arrived, once it is at least as long as expected or a while has passed.
    virtual std::string text_so_far(const std::string& expected) = 0;
};

// A window covering the screen that shows known pictures (the painters'
// commands that both have: quads, solid RRGGBB).
class PainterClient {
public:
    virtual ~PainterClient() = default;
    // Returns once the picture is on the screen.
    virtual void paint(const std::string& command) = 0;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // The environment that the tool runs in on this desktop, with the
    // keyboard layout last chosen by use_layout.
    virtual std::vector<std::string> tool_environment() const = 0;
    // The keyboard layout (xkbcommon's names: us, fr, de) that the tool finds
    // from now on, as a user would have set it on that desktop.
    virtual void use_layout(const std::string& layout) = 0;
    // Switches the layout while the tool runs, as a user switches it on that
    // desktop: a running serve session finds it from its next request on, as
    // a fresh process does. Until a desktop can, it throws (the cases that
    // switch say that they do not apply to it yet).
    virtual void switch_layout(const std::string& layout);

    // At most one client at a time: each covers the screen and has the focus.
    virtual std::unique_ptr<EventClient> event_client() = 0;
    virtual std::unique_ptr<TextClient> text_client() = 0;
    virtual std::unique_ptr<PainterClient> painter() = 0;
};

// The desktop could not start on this machine for a reason outside the
// project: the suite is skipped with this message.
class DesktopUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::unique_ptr<Desktop> start_x11_desktop();
std::unique_ptr<Desktop> start_wayland_desktop();

// Throws DesktopUnavailable or std::runtime_error.
std::unique_ptr<Desktop> start_desktop(Backend backend);

}  // namespace desktops
