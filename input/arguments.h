// Reading command arguments: numbers leniently (text that is no number reads
// as 0), drag points strictly.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/desktop.h"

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
