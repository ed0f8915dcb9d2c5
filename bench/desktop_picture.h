// A desktop-like picture for the capture benchmarks (gradient, a window, rows
// of glyph-sized marks), so that the encoders have the kind of detail a real
// screen has; raw, 4 bytes a pixel in memory order blue, green, red, ignored,
// as the painter clients read it.
#pragma once

#include <string>

// mirrored: the same picture flipped left to right, so that every pixel
// changes and the picture stays as hard to encode.
void write_desktop_picture(const std::string& path, int width, int height, bool mirrored = false);
