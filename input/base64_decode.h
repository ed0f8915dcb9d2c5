// Lenient base64: bytes outside the standard alphabet are skipped wherever they
// stand, "=" included, and leftover bits are dropped. It never fails.
#pragma once

#include <string>

std::string base64_decode(const char* text);
