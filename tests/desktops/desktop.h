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

enum class Backend { x11, wayland, kde, gnome };
std::string name_of(Backend backend);

// Both desktops are started at this size, so a case's coordinates and sizes
// mean the same on each (their sides trade places on a screen turned by a
// quarter).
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
    // The command that runs the tool (its path and arguments) on this
    // desktop: as it is, or as the desktop's user where only that user's
    // programs may drive it.
    virtual std::vector<std::string> tool_command(const std::vector<std::string>& command) const { return command; }
    // The keyboard layout (xkbcommon's names: us, fr, de) that the tool finds
    // from now on, as a user would have set it on that desktop.
    virtual void use_layout(const std::string& layout) = 0;
    // The user switches to that layout while the tool may be running, as on
    // that desktop one does: a process that runs sees it from its next key
    // on, and those that start after find it. The next use_layout puts the
    // desktop back.
    virtual void switch_layout(const std::string& layout) = 0;
    // The screen that the tool and the clients use from now on, with the
    // layout last chosen: the display's screen of that number (0 the first;
    // only X11 has others), its main output turned by transform, as sway
    // names the turns (normal, 90, 180, 270, clockwise, and flipped,
    // flipped-90, ...: mirrored left to right first).
    virtual void use_screen(int screen, const std::string& transform) = 0;

    // At most one client at a time: each covers the screen in use and has the focus.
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
std::unique_ptr<Desktop> start_kde_desktop();
std::unique_ptr<Desktop> start_gnome_desktop();

// Throws DesktopUnavailable or std::runtime_error.
std::unique_ptr<Desktop> start_desktop(Backend backend);

}  // namespace desktops
