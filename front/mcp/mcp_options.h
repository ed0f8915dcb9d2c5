// What `morvik-input mcp` is told on its command line and in its environment.
#pragma once

#include <optional>
#include <string>

#include "front/mcp/agent_space.h"

// Read from the environment first, then from the flags, which win:
//   --max-image WIDTHxHEIGHT  or MORVIK_MCP_MAX_IMAGE   (16 to 8192 each)
//   --max-pixels COUNT        or MORVIK_MCP_MAX_PIXELS  (256 or more)
// Flags may also be written --max-image=WIDTHxHEIGHT. max_image and
// max_pixels are the variables' values (null when unset); arguments are
// the words after "mcp". None, and the message in error, when any is wrong.
std::optional<ImageLimits> read_image_limits(int count, char** arguments, const char* max_image,
                                             const char* max_pixels, std::string& error);
