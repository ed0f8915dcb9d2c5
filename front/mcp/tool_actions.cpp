#include "front/mcp/tool_actions.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "front/mcp/server.h"
#include "input/keys.h"
#include "input/pointer.h"
#include "platform/messages.h"

namespace mcp {

using front::Expected;
using front::Failure;
using front::FailureKind;

namespace {

// The JPEG quality of every picture.
constexpr double jpeg_quality = 0.75;
constexpr int32_t smallest_zoom = 16;

// The picture goes with the answer, written where its marker stands.
json image_content(front::ShotPicture picture, ToolContext& context) {
    return {{"type", "image"}, {"data", context.pictures.add(std::move(picture))}, {"mimeType", "image/jpeg"}};
}

json tool_result(json content) { return {{"content", std::move(content)}, {"isError", false}}; }

std::string size_text(PixelSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// A whole number of the schema as one coordinate of the screenshot, which is
// extent pixels long; fails, naming the argument, when it is off the screenshot.
Expected<int32_t> agent_coordinate(const json& value, const std::string& name, int32_t extent) {
    double coordinate = value.get<double>();
    if (coordinate < 0 || coordinate > extent - 1)
        return Failure{FailureKind::usage,
                       messages::format(messages::off_screenshot, name, extent - 1)};
    return static_cast<int32_t>(coordinate);
}

// The screen pixel under the agent's point (x, y) given as these two values.
// Where both are off the screenshot, the failure names x.
Expected<platform::Point> screen_point(const json& x, const json& y, const std::string& x_name,
                                       const std::string& y_name, const AgentSpace& space) {
    Expected<int32_t> column = agent_coordinate(x, x_name, space.image.width);
    if (!column) return column.failure();
    Expected<int32_t> row = agent_coordinate(y, y_name, space.image.height);
    if (!row) return row.failure();
    return platform::Point{static_cast<double>(agent_to_screen(*column, space.image.width, space.screen.width)),
                           static_cast<double>(agent_to_screen(*row, space.image.height, space.screen.height))};
}

// The point of the arguments x and y; none where they give none (both or
// neither: the schema sees to that).
Expected<std::optional<platform::Point>> point_of(const json& arguments, const AgentSpace& space) {
    if (!arguments.contains("x")) return std::optional<platform::Point>();
    Expected<platform::Point> at = screen_point(arguments["x"], arguments["y"], "x", "y", space);
    if (!at) return at.failure();
    return std::optional<platform::Point>(*at);
}

input::Button button_of(const json& arguments) {
    return input::button_named(arguments.value("button", "left")).value_or(input::Button::left);
}

// The modifiers argument as event flags.
uint64_t modifiers_of(const json& arguments) {
    uint64_t mask = 0;
    for (const json& word : arguments.value("modifiers", json::array()))
        mask |= input::modifier_named(word.get_ref<const std::string&>());
    return mask;
}

// A duration argument in seconds, in whole milliseconds.
int milliseconds_of(const json& seconds) { return static_cast<int>(seconds.get<double>() * 1000 + 0.5); }

// A screenshot of all the screen at the agent's size: an image part and a
// text part that gives both sizes.
Expected<json> screenshot_content(const AgentSpace& space, ToolContext& context) {
    front::Outcome shot =
        front::run(front::Shot{space.image.width, space.image.height, jpeg_quality, {}}, context.gate);
    if (!shot) return shot.failure();
    std::string sizes = messages::format(messages::screenshot_sizes, size_text(space.image), size_text(space.screen));
    return json::array({image_content(std::move(std::get<front::ShotPicture>(*shot)), context), text_content(sizes)});
}

// Makes sure the capture stream for screenshots runs, so that settling sees
// the screen from now on.
std::optional<Failure> watch_screen(const AgentSpace& space, ToolContext& context) {
    front::Outcome watched = front::run(front::Watch{space.image.width, space.image.height}, context.gate);
    if (!watched) return watched.failure();
    return std::nullopt;
}

// The requests of one action, in order, up to the first that fails.
std::optional<Failure> run_all(std::vector<front::Request> requests, ToolContext& context) {
    for (const front::Request& request : requests) {
        front::Outcome done = front::run(request, context.gate);
        if (!done) return done.failure();
    }
    return std::nullopt;
}

// Runs action, an input of the agent. With "look": true among the arguments,
// the stream is made sure of first (a failure there stops all before anything
// is done), and after the action the result also holds a screenshot taken
// once the screen is calm.
Expected<json> act(const json& arguments, const AgentSpace& space, ToolContext& context,
                   const std::function<std::optional<Failure>()>& action) {
    bool look = arguments.value("look", false);
    if (look) {
        if (std::optional<Failure> failed = watch_screen(space, context)) return std::move(*failed);
    }
    if (std::optional<Failure> failed = action()) return std::move(*failed);
    json content = json::array({text_content(messages::done.french)});
    if (!look) return tool_result(std::move(content));
    // How long it waited says nothing here; without a stream the screenshot says why.
    (void)front::run(front::Settle{settle_min_ms, settle_calm_ms, settle_max_ms}, context.gate);
    Expected<json> picture = screenshot_content(space, context);
    if (!picture) {
        // The action happened: the result says so, and why there is no picture.
        content.push_back(text_content(messages::format(messages::capture_impossible, front::one_line_message(picture.failure().message))));
        return tool_result(std::move(content));
    }
    for (json& part : *picture) content.push_back(std::move(part));
    return tool_result(std::move(content));
}

// The requests of a tool, run as an action of act.
Expected<json> act(const json& arguments, const AgentSpace& space, ToolContext& context,
                   std::vector<front::Request> requests) {
    return act(arguments, space, context, [&] { return run_all(std::move(requests), context); });
}

// mouse_down and mouse_up: to the point first when one is given.
Expected<json> button_tool(const json& arguments, ToolContext& context, bool down) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    Expected<std::optional<platform::Point>> to = point_of(arguments, *space);
    if (!to) return to.failure();
    std::vector<front::Request> requests;
    if (*to) requests.emplace_back(front::Move{**to});
    requests.emplace_back(front::MouseButton{button_of(arguments), down});
    return act(arguments, *space, context, std::move(requests));
}

// The screen pixel where agent pixel edge e falls, to the nearest pixel.
int32_t screen_edge(int32_t e, int32_t agent_extent, int32_t screen_extent) {
    return static_cast<int32_t>((2 * int64_t{e} * screen_extent + agent_extent) / (2 * int64_t{agent_extent}));
}

}  // namespace

json text_content(const std::string& text) { return {{"type", "text"}, {"text", text}}; }

Expected<json> screenshot_tool(const json&, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    Expected<json> content = screenshot_content(*space, context);
    if (!content) return content.failure();
    return tool_result(std::move(*content));
}

Expected<json> zoom_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    const json& region = arguments["region"];
    int32_t corners[4];
    for (int i = 0; i < 4; ++i) {
        Expected<int32_t> corner = agent_coordinate(region[i], "region[" + std::to_string(i) + "]",
                                                    i % 2 == 0 ? space->image.width : space->image.height);
        if (!corner) return corner.failure();
        corners[i] = *corner;
    }
    auto [x1, y1, x2, y2] = corners;
    if (x2 < x1 || y2 < y1) return Failure{FailureKind::usage, messages::region_order.french};

    // The region's pixel edges on the screen, as fractions of it.
    int32_t left = screen_edge(x1, space->image.width, space->screen.width);
    int32_t top = screen_edge(y1, space->image.height, space->screen.height);
    int32_t right = screen_edge(x2 + 1, space->image.width, space->screen.width);
    int32_t bottom = screen_edge(y2 + 1, space->image.height, space->screen.height);
    capture::ShotRegion shot{
        static_cast<double>(left) / space->screen.width, static_cast<double>(top) / space->screen.height,
        static_cast<double>(right) / space->screen.width, static_cast<double>(bottom) / space->screen.height};
    PixelSize size = fit_within({right - left, bottom - top}, context.limits);
    size.width = std::max(size.width, smallest_zoom);
    size.height = std::max(size.height, smallest_zoom);

    front::Outcome jpeg = front::run(front::Shot{size.width, size.height, jpeg_quality, shot}, context.gate);
    if (!jpeg) return jpeg.failure();
    std::string text = messages::format(messages::zoom_sizes, x1, y1, x2, y2, size_text(size),
                                        size_text({right - left, bottom - top}));
    return tool_result(
        json::array({image_content(std::move(std::get<front::ShotPicture>(*jpeg)), context), text_content(text)}));
}

Expected<json> cursor_position_tool(const json&, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    front::Outcome pointer = front::run(front::Cursor{}, context.gate);
    if (!pointer) return pointer.failure();
    const platform::Point& at = std::get<platform::Point>(*pointer);
    // The pixel the pointer is on: its position truncated toward zero.
    json agent{{"x", screen_to_agent(static_cast<int32_t>(at.x), space->screen.width, space->image.width)},
               {"y", screen_to_agent(static_cast<int32_t>(at.y), space->screen.height, space->image.height)}};
    return tool_result(json::array({text_content(agent.dump())}));
}

Expected<json> wait_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    int ms = milliseconds_of(arguments["duration"]);
    return act(arguments, *space, context, [&]() -> std::optional<Failure> {
        context.calls.wait_unless_cancelled(ms);
        return std::nullopt;
    });
}

Expected<json> settle_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    if (std::optional<Failure> failed = watch_screen(*space, context)) return std::move(*failed);
    int32_t min = arguments.value("min_ms", settle_min_ms);
    // A longest wait shorter than the first one would read as a screen that never calmed.
    int32_t max = std::max(min, arguments.value("max_ms", settle_max_ms));
    front::Outcome settled =
        front::run(front::Settle{min, arguments.value("calm_ms", settle_calm_ms), max}, context.gate);
    if (!settled) return settled.failure();
    int32_t waited = std::get<front::SettleTime>(*settled).waited_ms;
    if (waited < 0) return Failure{FailureKind::desktop, messages::no_frame.french};  // the stream stopped meanwhile
    std::string text = messages::format(waited >= max ? messages::screen_still_changing : messages::screen_calm, waited);
    json content = json::array({text_content(text)});
    if (arguments.value("look", false)) {
        Expected<json> picture = screenshot_content(*space, context);
        if (!picture) return picture.failure();
        for (json& part : *picture) content.push_back(std::move(part));
    }
    return tool_result(std::move(content));
}

Expected<json> click_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    Expected<std::optional<platform::Point>> at = point_of(arguments, *space);
    if (!at) return at.failure();
    return act(arguments, *space, context,
               {front::Click{*at, button_of(arguments), arguments.value("count", 1), modifiers_of(arguments)}});
}

Expected<json> mouse_move_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    Expected<platform::Point> to = screen_point(arguments["x"], arguments["y"], "x", "y", *space);
    if (!to) return to.failure();
    return act(arguments, *space, context, {front::Move{*to}});
}

Expected<json> mouse_down_tool(const json& arguments, ToolContext& context) {
    return button_tool(arguments, context, true);
}

Expected<json> mouse_up_tool(const json& arguments, ToolContext& context) {
    return button_tool(arguments, context, false);
}

Expected<json> drag_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    front::Drag drag{{}, modifiers_of(arguments)};
    const json& path = arguments["path"];
    for (size_t i = 0; i < path.size(); ++i) {
        std::string name = "path[" + std::to_string(i) + "]";
        Expected<platform::Point> at = screen_point(path[i][0], path[i][1], name + "[0]", name + "[1]", *space);
        if (!at) return at.failure();
        drag.path.push_back(*at);
    }
    return act(arguments, *space, context, {std::move(drag)});
}

Expected<json> scroll_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    Expected<std::optional<platform::Point>> over = point_of(arguments, *space);
    if (!over) return over.failure();
    input::WheelDeltas notch =
        input::notch_towards(arguments["direction"].get_ref<const std::string&>()).value_or(input::WheelDeltas{});
    return act(arguments, *space, context,
               {front::Scroll{*over, notch, arguments["amount"].get<int32_t>(), modifiers_of(arguments)}});
}

Expected<json> type_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    return act(arguments, *space, context, {front::TypeText{arguments["text"].get<std::string>()}});
}

Expected<json> key_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    return act(arguments, *space, context,
               {front::KeyPress{arguments["keys"].get<std::string>(), input::PressMode::press_and_release,
                                arguments.value("repeat", 1)}});
}

Expected<json> hold_key_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    int held_ms = milliseconds_of(arguments["duration"]);
    ToolQueue& calls = context.calls;
    return act(arguments, *space, context, {front::KeyHold{arguments["keys"].get<std::string>(), [&calls, held_ms] {
                                                               calls.wait_unless_cancelled(held_ms);
                                                           }}});
}

}  // namespace mcp
