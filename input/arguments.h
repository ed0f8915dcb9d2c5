// Lenient reading of command arguments: text that is no number reads as 0.
#pragma once

#include <cstdint>

// As atoi reads it, but digits beyond the 32-bit range clamp to it.
int32_t read_int(const char* text);
// As atof reads a decimal number: the longest prefix of sign, digits, fraction
// and exponent; hexadecimal, "inf" and "nan" read as 0.
double read_double(const char* text);
// The "-" argument: the pointer's current position.
bool is_current_position(const char* text);
