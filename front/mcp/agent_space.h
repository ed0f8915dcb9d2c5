// The one coordinate space of the agent: that of its screenshots, the main
// display scaled down to fit limits that models handle well, aspect kept.
// Every coordinate a tool takes or gives is a pixel of that picture.
#pragma once

#include <cstdint>

struct PixelSize {
    int32_t width = 0;
    int32_t height = 0;
};

struct ImageLimits {
    int32_t max_width = 1280;
    int32_t max_height = 800;
    int64_t max_pixels = 1150000;
};

// The largest size with the aspect of full (rounded to whole pixels) that fits
// the limits and is no larger than full itself.
PixelSize fit_within(PixelSize full, const ImageLimits& limits);

// The screen pixel under the centre of agent pixel a, on an axis of
// agent_extent pixels showing screen_extent ones (agent_extent <= screen_extent).
int32_t agent_to_screen(int32_t a, int32_t agent_extent, int32_t screen_extent);
// The agent pixel whose area holds the centre of screen pixel s; outside
// 0 .. agent_extent - 1 where s is outside the screen.
int32_t screen_to_agent(int32_t s, int32_t screen_extent, int32_t agent_extent);
