// How one-shot and serve mode read the words of a command: leniently, as the
// commands always have. Numbers read as atoi and atof read them (text that is
// no number is 0), unknown words fall to a default; only drag points are
// strict. MCP gives typed values instead and reads none of these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "input/pointer.h"
#include "platform/desktop.h"

namespace front {

// As atoi reads it, but digits beyond the 32-bit range clamp to it.
int32_t read_int(const char* text);
// As atof reads a decimal number: the longest prefix of sign, digits, fraction
// and exponent; hexadecimal, "inf" and "nan" read as 0.
double read_double(const char* text);
// A drag point "x,y": two numbers as scanf's %lf reads them, joined by a
// comma; none when the text is not that. Not pulled into the display.
std::optional<platform::Point> read_drag_point(const char* text);
// The "-" argument: the pointer's current position.
bool is_current_position(const char* text);
// A button word; any word that names none is button 4 (forward).
input::Button read_button(const char* word);
// A scroll direction; any word that names none turns the wheel by nothing.
input::WheelDeltas read_notch(const char* direction);

// Lenient base64: bytes outside the standard alphabet are skipped wherever they
// stand, "=" included, and leftover bits are dropped. It never fails.
std::string base64_decode(const char* text);

}  // namespace front
