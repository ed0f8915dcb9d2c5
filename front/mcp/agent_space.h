// The one coordinate space of the agent: that of its screenshots, the main
// display scaled down to fit limits that models handle well, aspect kept.
// Every coordinate a tool takes or gives is a pixel of that picture. The
// limits are the server's options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "front/failure.h"

namespace mcp {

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

// On an axis of agent_extent pixels that shows screen_extent ones
// (agent_extent <= screen_extent), the first and the last pixels of both
// match and those between are spread evenly, to the nearest pixel: the
// screen pixel of agent pixel a, and the agent pixel of screen pixel s
// (outside 0 .. agent_extent - 1 where s is outside the screen). A screen
// pixel of an agent pixel maps back to it.
int32_t agent_to_screen(int32_t a, int32_t agent_extent, int32_t screen_extent);
int32_t screen_to_agent(int32_t s, int32_t screen_extent, int32_t agent_extent);

// The main display and the screenshots' size, read afresh for each call; fails
// where there is no screen, with the reason.
struct AgentSpace {
    PixelSize screen;
    PixelSize image;
};
front::Expected<AgentSpace> current_agent_space(const ImageLimits& limits);

// A rectangle of screen pixels as the screenshot shows it: from the agent
// pixel of its first screen pixel to that of its last, at least one pixel.
struct AgentRectangle {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
AgentRectangle agent_rectangle(int32_t x, int32_t y, int32_t width, int32_t height, const AgentSpace& space);

// Read from the environment first, then from the flags, which win:
//   --max-image WIDTHxHEIGHT  or MORVIK_MCP_MAX_IMAGE   (16 to 8192 each)
//   --max-pixels COUNT        or MORVIK_MCP_MAX_PIXELS  (256 or more)
// Flags may also be written --max-image=WIDTHxHEIGHT. max_image and
// max_pixels are the variables' values (null when unset); arguments are
// the words after "mcp". None, and the message in error, when any is wrong.
std::optional<ImageLimits> read_image_limits(int count, char** arguments, const char* max_image,
                                             const char* max_pixels, std::string& error);

}  // namespace mcp
