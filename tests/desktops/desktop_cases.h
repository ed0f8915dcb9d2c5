// The end-to-end cases that run the real morvik-input against every desktop:
// each is data (the commands, their replies and exit statuses, and what the
// receiving client must report), run by one driver (desktop_test.cpp) on
// each backend that the case does not exclude, for a reason it gives.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktops/desktop.h"

namespace desktops {

// One one-shot run: morvik-input ARGUMENTS with INPUT on standard input.
struct OneShot {
    std::vector<std::string> arguments;
    std::string input;
    int status = 0;
    std::string out;  // all of standard output
    std::string err;  // all of standard error
};

// A picture that a shot must show: its size, and "quads" (red, green, blue
// and white quarters) or "solid RRGGBB".
struct Shown {
    int width = 0;
    int height = 0;
    std::string picture;
};

// One step of a serve session: the painter shows a picture first (when
// paint is given), or the user switches layouts (switch_layout), then the
// request line gets its reply.
struct Request {
    std::string line;   // empty: only paint or switch
    std::string reply;  // the exact reply, unless shown or waited says what it is
    std::string paint;
    std::string switch_layout;  // the layout that the user switches to (Desktop::switch_layout)
    std::optional<Shown> shown;              // "ID ok BASE64" of a JPEG showing this
    std::optional<std::pair<int, int>> waited;  // "ID ok MS" with first <= MS < second
};

enum class Receiver { events, text, painter };

struct DesktopCase {
    std::string name;
    std::string layout = "us";
    int screen = 0;                     // of the display (see Desktop::use_screen)
    std::string transform = "normal";  // of that screen's main output
    std::vector<OneShot> one_shots;  // in order, each a fresh process
    std::vector<Request> serve;      // then one serve session, when there are requests
    Receiver receiver = Receiver::events;
    std::vector<std::string> events;  // what the event client reports, in order (see desktop.h)
    // How many of the last events come only once the serve session has
    // ended; the others are there while it still runs, so what a request let
    // go of is not what the end of the process let go of.
    size_t events_at_session_end = 0;
    std::string text;                 // the text asked for, which the text client reports as typed (see as_typed)
    std::map<Backend, std::string> not_on;  // the backends it does not apply to, and why
};

const std::vector<DesktopCase>& desktop_cases();

// Where every case starts with the pointer, by a move of the tool's own
// before its client is there: no case goes there, so each of its moves is
// seen, and the pointer drawn into shots is away from what they look at.
inline constexpr int park_x = 3;
inline constexpr int park_y = 5;

}  // namespace desktops
