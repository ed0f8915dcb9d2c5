// Text that no usual keyboard layout has on its keys: every character of it
// must go out on a spare key bound for it.
#pragma once

#include <cstddef>
#include <string>

// All of the alphabet below once each, in an order that the seed decides.
std::string distinct_off_keymap_text(unsigned seed);
// That many characters drawn from the same alphabet, repeats included, as
// running text has them.
std::string off_keymap_text(size_t characters, unsigned seed);
// How many distinct characters the alphabet holds.
size_t off_keymap_alphabet_size();
