/*
 * Serves the tools that look at the screen or wait for it, without moving anything on it. Each
 * handler first reads the current agent space, which pairs the size of the screenshots with the
 * size of the real screen, and uses that one pair throughout its call. zoom_tool converts from
 * screenshot pixels to screen pixels and cursor_position_tool the other way. Bad arguments and
 * failed captures leave through fail; otherwise the handlers return a tool result with text, a
 * picture or both.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "front/mcp/tool_actions.h"
#include "front/mcp/tool_queue.h"
#include "front/mcp/tool_support.h"
#include "front/screen_capture.h"

namespace {

constexpr int32_t smallest_zoom = 16;

// The screen pixel where agent pixel edge e falls, to the nearest pixel.
int32_t screen_edge(int32_t e, int32_t agent_extent, int32_t screen_extent) {
    // Adding half the divisor rounds to nearest. With 1280 agent pixels on a 1920 screen, edge 1
    // falls at 1.5 and gives (3840 + 1280) / 2560 = 2, and edge 1280 gives exactly 1920. The
    // products are taken in 64 bits so they cannot overflow.
    return static_cast<int32_t>((2 * int64_t{e} * screen_extent + agent_extent) / (2 * int64_t{agent_extent}));
}

std::string size_text(PixelSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

}  // namespace

json screenshot_tool(const json&, const ImageLimits& limits) {
    return tool_result(screenshot_content(current_agent_space(limits)));
}

json zoom_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    const json& region = arguments["region"];
    int32_t x1 = agent_coordinate(region[0], "region[0]", space.image.width);
    int32_t y1 = agent_coordinate(region[1], "region[1]", space.image.height);
    int32_t x2 = agent_coordinate(region[2], "region[2]", space.image.width);
    int32_t y2 = agent_coordinate(region[3], "region[3]", space.image.height);
    if (x2 < x1 || y2 < y1) fail("region : [x1, y1, x2, y2] avec x1 <= x2 et y1 <= y2");

    // The region's pixel edges on the screen, as fractions of it.
    int32_t left = screen_edge(x1, space.image.width, space.screen.width);
    int32_t top = screen_edge(y1, space.image.height, space.screen.height);
    // x2 and y2 name the last pixel included, so the far edge is one further. This keeps a region
    // with x1 equal to x2 from being empty: at 1280 to 1920, pixel 0 alone covers screen columns 0
    // to 2.
    int32_t right = screen_edge(x2 + 1, space.image.width, space.screen.width);
    int32_t bottom = screen_edge(y2 + 1, space.image.height, space.screen.height);
    ShotRegion shot{static_cast<double>(left) / space.screen.width, static_cast<double>(top) / space.screen.height,
                    static_cast<double>(right) / space.screen.width,
                    static_cast<double>(bottom) / space.screen.height};
    PixelSize size = fit_within({right - left, bottom - top}, limits);
    // Each side is raised on its own, after the fit, so a thin region comes back stretched: 200x3
    // becomes 200x16.
    size.width = std::max(size.width, smallest_zoom);
    size.height = std::max(size.height, smallest_zoom);

    front::Expected<front::ShotPicture> jpeg = front::screen_shot(shot, size.width, size.height, jpeg_quality);
    if (!jpeg) fail(jpeg.failure().message);
    std::string text = "zoom de (" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) +
                       "," + std::to_string(y2) + ") de la capture : image " + size_text(size) + " de " +
                       size_text({right - left, bottom - top}) +
                       " pixels de l'écran ; les outils prennent toujours les coordonnées de la capture d'écran";
    return tool_result(json::array({image_content(std::string(jpeg->text())), text_content(text)}));
}

json cursor_position_tool(const json&, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    int x = 0;
    int y = 0;
    std::string pointer = run_words({"cursor"});
    // The command prints the pointer's place in screen pixels; it is converted below to the
    // screenshot's pixels, the only ones the client knows.
    std::sscanf(pointer.c_str(), "%d %d", &x, &y);
    json at{{"x", screen_to_agent(x, space.screen.width, space.image.width)},
            {"y", screen_to_agent(y, space.screen.height, space.image.height)}};
    return tool_result(json::array({text_content(at.dump())}));
}

json wait_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    int ms = milliseconds_of(arguments["duration"]);
    return act(arguments, space, [&] { wait_unless_cancelled(ms); });
}

json settle_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    watch_screen(space);
    int32_t min = arguments.value("min_ms", settle_min_ms);
    // A longest wait shorter than the first one would read as a screen that never calmed.
    int32_t max = std::max(min, arguments.value("max_ms", settle_max_ms));
    front::Expected<int32_t> settled = front::screen_settle(min, arguments.value("calm_ms", settle_calm_ms), max);
    if (!settled) fail(settled.failure().message);
    int32_t waited = *settled;
    if (waited < 0) fail("aucune image de l'écran");  // the stream stopped meanwhile
    // Reaching the longest wait is a normal result with its own wording, not a failure.
    std::string text = waited >= max ? "l'écran change encore après " + std::to_string(waited) + " ms"
                                     : "écran calme après " + std::to_string(waited) + " ms";
    json content = json::array({text_content(text)});
    // The screenshot is taken after the wait, so it shows the settled screen, and it follows the
    // text in the content.
    if (arguments.value("look", false))
        for (json& part : screenshot_content(space)) content.push_back(std::move(part));
    return tool_result(std::move(content));
}
