// Characters of test texts, between UTF-8 and code points.
#pragma once

#include <string>

std::string utf8_of(char32_t code_point);
// Lenient: a cut sequence at the end gives what it has.
std::u32string code_points_of(const std::string& utf8);
