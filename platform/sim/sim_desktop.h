// The simulated desktop: what a test set up through the environment, and the
// log in which every query, event and pause is recorded in order.
//
//   MORVIK_SIM_LOG      file that the log lines are appended to (none: no log)
//   MORVIK_SIM_DISPLAY  main display size, "WIDTHxHEIGHT" (default 1920x1080)
//   MORVIK_SIM_POINTER  initial pointer position, "X,Y" (default 0,0)
//   MORVIK_SIM_TRUSTED  answers to the Accessibility query, one character each,
//                       1 or 0; the last one repeats (default 1)
//   MORVIK_SIM_SCREEN   1 or 0: screen recording allowed (default 1)
//   MORVIK_SIM_SOURCE_REFUSALS  how many event-source creations fail first (default 0)
//   MORVIK_SIM_POST_LIMIT  how many events are posted before every later post
//                       fails, as with a desktop gone away (default: no limit)
//   MORVIK_SIM_SLEEP    1 or 0: pauses are slept, as the tool's own are (default
//                       1); with 0 they are only recorded, for runs that must
//                       be quick (the fuzz targets)
//   MORVIK_SIM_LAYOUT   keyboard layout: "none", or a file of lines "CODE TEXT"
//                       (what virtual key CODE types with no modifier; TEXT is
//                       one ASCII character or U+XXXX units); default US
//   MORVIK_SIM_WINDOWS  the top-level windows, "[*|~]ID|PID|X,Y,WxH|APP|TITLE"
//                       joined by ";" (bounds "-" when unknown): * marks the
//                       active one, ~ one that never becomes active (default none)
//   MORVIK_SIM_CLIPBOARD, MORVIK_SIM_PRIMARY  the selections' first texts
#pragma once

#include <string>

#include <optional>

#include "platform/backend/backend.h"
#include "platform/events.h"
#include "platform/keyboard_layout.h"

namespace sim {

struct Desktop {
    platform::Size display{1920, 1080};
    platform::Point pointer{0, 0};
    std::string trust_answers = "1";
    size_t trust_queries = 0;
    bool screen_allowed = true;
    int source_refusals = 0;
    long post_limit = -1;  // -1: no limit
    bool sleeps = true;
    long posted = 0;
    bool command_posted = false;  // since the last finished or abandoned command
};

// Read from the environment on first use.
Desktop& desktop();

// Appends one line to the log and flushes it, so a test can read the log while
// the process is still running.
void log_line(const std::string& line);

// UTF-16 text in the log: double-quoted, printable ASCII as itself, every other
// unit as \uXXXX, so control characters and lone surrogates stay visible.
std::string quoted(const std::u16string& text);

// Numbers in the log: shortest form that reads back the same (12.5, 100, -3.7).
std::string number(double value);

// The backend's functions (sim_events.cpp, sim_keyboard.cpp), which
// sim_backend.cpp gives the core.
bool open_event_source();
platform::PostFailure post_event(const morvik_event& event);
void finish_command_events();
void abandon_command_events();
void prepare_exit();
bool accessibility_trusted();
void prompt_accessibility();
bool screen_capture_allowed();
void request_screen_capture();
void sleep_milliseconds(int milliseconds);
std::optional<platform::KeyboardLayout> copy_keyboard_layout();
uint64_t keyboard_layout_generation();
bool is_key_name(const char* name);
int list_windows(morvik_window_answer answer, void* context, morvik_message failure);
int activate_window(const char* id, morvik_message failure);
int read_selection(int32_t selection, morvik_text_answer answer, void* context, morvik_message failure);
int write_selection(int32_t selection, const char* text, size_t size, morvik_message failure);

}  // namespace sim
