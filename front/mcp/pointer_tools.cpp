/*
 * Turns pointer tool calls into words for the core's click, move, mouse, drag and scroll commands.
 * Each tool reads the agent space first and uses it to convert the agent's points to screen ones,
 * then gives act a closure that runs the words. Points are therefore resolved before any input is
 * sent.
 */
#include <string>
#include <vector>

#include "front/mcp/tool_actions.h"
#include "front/mcp/tool_support.h"

namespace {

// A point given, or "-": where the pointer is now.
ScreenPoint given_or_current(const json& arguments, const AgentSpace& space) {
    return names_point(arguments) ? screen_point(arguments, space) : ScreenPoint{"-", "-"};
}

// mouse_down and mouse_up: to the point first when one is given.
json button_tool(const json& arguments, const ImageLimits& limits, const char* transition) {
    AgentSpace space = current_agent_space(limits);
    std::optional<ScreenPoint> to;
    // Left empty when no point is given, so the button changes state wherever the pointer is.
    if (names_point(arguments)) to = screen_point(arguments, space);
    std::string button = arguments.value("button", "left");
    return act(arguments, space, [&] {
        if (to) run_words({"move", to->x, to->y});
        run_words({"mouse", transition, button});
    });
}

}  // namespace

json click_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    ScreenPoint at = given_or_current(arguments, space);
    // The words are positional, so the defaults fill every place: with no optional argument this
    // is click - - left 1 and then the modifier list.
    std::vector<std::string> words{"click", at.x, at.y, arguments.value("button", "left"),
                                   std::to_string(arguments.value("count", 1)), modifier_list(arguments)};
    return act(arguments, space, [&] { run_words(words); });
}

json mouse_move_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    ScreenPoint to = screen_point(arguments, space);
    return act(arguments, space, [&] { run_words({"move", to.x, to.y}); });
}

json mouse_down_tool(const json& arguments, const ImageLimits& limits) {
    return button_tool(arguments, limits, "down");
}

json mouse_up_tool(const json& arguments, const ImageLimits& limits) { return button_tool(arguments, limits, "up"); }

json drag_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    std::vector<std::string> words{"drag", modifier_list(arguments)};
    const json& path = arguments["path"];
    for (size_t i = 0; i < path.size(); ++i) {
        // The index goes into the names passed with each coordinate, such as path[2][0] and
        // path[2][1], so that each one can be told apart.
        std::string name = "path[" + std::to_string(i) + "]";
        ScreenPoint at = screen_point(path[i][0], name + "[0]", path[i][1], name + "[1]", space);
        // Each point becomes a single x,y word after the modifiers, so a path of three points
        // gives five words in all.
        words.push_back(at.x + "," + at.y);
    }
    return act(arguments, space, [&] { run_words(words); });
}

json scroll_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    // Without a point the scroll happens under the pointer; direction and amount have no default
    // here, unlike a click's button and count.
    ScreenPoint at = given_or_current(arguments, space);
    std::vector<std::string> words{"scroll", at.x, at.y, arguments["direction"].get<std::string>(),
                                   std::to_string(arguments["amount"].get<int>()), modifier_list(arguments)};
    return act(arguments, space, [&] { run_words(words); });
}
