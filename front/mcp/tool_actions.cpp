/*
 * Carries out the tool calls: a tool turns its JSON arguments into front requests, runs them under
 * context.gate, and turns the outcome into a result or a Failure. The agent speaks in pixels of
 * its screenshot, whose size can differ from the screen's, so tools that deal in positions first
 * get the current AgentSpace and convert with it. Input tools and the plain wait go through act,
 * which adds a screenshot on request. Arguments are read without looking at their types, so they
 * must have passed the tool's schema before. The sleeps of wait and hold_key go through
 * context.calls, where a cancellation ends them early.
 */
#include "front/mcp/tool_actions.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "front/mcp/progress.h"
#include "front/elements.h"
#include "front/mcp/server.h"
#include "front/result_json.h"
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
// Input posted this recently may still be changing the screen: a screenshot
// settles first.
constexpr uint64_t recent_input_ms = 1000;
// wait_for_change waits in slices this long, between which a cancellation is seen.
constexpr int32_t change_slice_ms = 250;

// The picture goes with the answer, written where its marker stands.
// Made member by member, as rpc_result is, for the same reason.
json image_content(front::ShotPicture picture, ToolContext& context) {
    // What add returns is the marker, not the picture itself, so context.pictures has to travel
    // with this result until the message is written.
    json part = json::object();
    part.emplace("type", "image");
    part.emplace("data", context.pictures.add(std::move(picture)));
    part.emplace("mimeType", "image/jpeg");
    return part;
}

// The result of a call that went well, around an array of content parts; failures leave the tools
// as Failure instead. isError is false even when act could not add its screenshot, because the
// action itself was done.
json tool_result(json content) {
    json result = json::object();
    result.emplace("content", std::move(content));
    result.emplace("isError", false);
    return result;
}

std::string size_text(PixelSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// How long settling waited, when it waited up to max.
std::string settle_sentence(int32_t waited, int32_t max) {
    // A wait that reached max counts as still changing, even if it ended exactly there.
    // settle_tool fills its calm field by the same comparison, so the sentence and the data agree.
    return messages::format(waited >= max ? messages::screen_still_changing : messages::screen_calm, waited);
}

// No known time of an input counts as no recent input. The bound is exclusive: 999 ms ago is
// recent, 1000 ms is not.
bool input_just_posted() {
    std::optional<uint64_t> since = front::ms_since_input();
    return since && *since < recent_input_ms;
}

// A whole number of the schema as one coordinate of the screenshot, which is
// extent pixels long; fails, naming the argument, when it is off the screenshot.
Expected<int32_t> agent_coordinate(const json& value, const std::string& name, int32_t extent) {
    // The number is compared as a double and cast only once it is known to fit, since casting a
    // double outside the range of int32_t is undefined. For an extent of 1280, 0 to 1279 pass and
    // 1280 fails.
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

// The centre of the element that {"element": ID} names, on the screen.
Expected<platform::Point> element_point(const json& element) {
    return front::element_center(element.get<std::string>());
}

// The point of the arguments x and y, or of element in their place; none
// where they give none (x and y come both or neither: the schema sees to that).
Expected<std::optional<platform::Point>> point_of(const json& arguments, const AgentSpace& space) {
    if (arguments.contains("element")) {
        if (arguments.contains("x"))
            return Failure{FailureKind::usage, messages::format(messages::element_point_and_coordinates, "element")};
        // This point is already in screen pixels, so unlike x and y below it takes no conversion.
        Expected<platform::Point> at = element_point(arguments["element"]);
        if (!at) return at.failure();
        return std::optional<platform::Point>(*at);
    }
    // No point at all is a success that holds an empty optional. Callers therefore test twice:
    // first whether point_of failed, then whether there is a point inside.
    if (!arguments.contains("x")) return std::optional<platform::Point>();
    Expected<platform::Point> at = screen_point(arguments["x"], arguments["y"], "x", "y", space);
    if (!at) return at.failure();
    return std::optional<platform::Point>(*at);
}

// The left button stands in both for a missing argument and for a name that button_named does not
// know.
input::Button button_of(const json& arguments) {
    return input::button_named(arguments.value("button", "left")).value_or(input::Button::left);
}

// The modifiers argument as event flags.
uint64_t modifiers_of(const json& arguments) {
    // The flags are joined with OR, so neither the order of the words nor a repeated word changes
    // the mask. Without the argument the loop runs over an empty array and the mask stays 0.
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
    // The empty last member asks for no region, so the picture shows the whole screen; zoom_tool
    // fills that member in.
    front::Outcome shot =
        front::run(front::Shot{space.image.width, space.image.height, jpeg_quality, {}}, context.gate);
    if (!shot) return shot.failure();
    std::string sizes = messages::format(messages::screenshot_sizes, size_text(space.image), size_text(space.screen));
    json content = json::array();
    content.push_back(image_content(std::move(std::get<front::ShotPicture>(*shot)), context));
    content.push_back(text_content(sizes));
    return content;
}

// Makes sure the capture stream for screenshots runs, so that settling sees
// the screen from now on.
std::optional<Failure> watch_screen(const AgentSpace& space, ToolContext& context) {
    // The size is the one screenshot_content asks for, so the stream and the pictures taken after
    // settling agree on it.
    front::Outcome watched = front::run(front::Watch{space.image.width, space.image.height}, context.gate);
    if (!watched) return watched.failure();
    return std::nullopt;
}

// Waits for a calm screen as look does: the settle request's outcome.
front::Outcome settle_as_look(ToolContext& context) {
    // The outcome can be a success with a negative waited_ms, when the stream stopped meanwhile. A
    // caller that uses the time has to check for that, as screenshot_tool does.
    return front::run(front::Settle{settle_min_ms, settle_calm_ms, settle_max_ms}, context.gate);
}

// The requests of one action, in order, up to the first that fails.
std::optional<Failure> run_all(std::vector<front::Request> requests, ToolContext& context) {
    // Requests done before the failing one are not undone. In button_tool this order means that a
    // failed move leaves the button untouched.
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
    // A failed action ends the call here: no settling and no screenshot, only the failure.
    if (std::optional<Failure> failed = action()) return std::move(*failed);
    json content = json::array({text_content(messages::done.french)});
    if (!look) return tool_result(std::move(content));
    // How long it waited says nothing here; without a stream the screenshot says why.
    (void)settle_as_look(context);
    Expected<json> picture = screenshot_content(space, context);
    if (!picture) {
        // The action happened: the result says so, and why there is no picture.
        content.push_back(text_content(messages::format(messages::capture_impossible, front::one_line_message(picture.failure().message))));
        return tool_result(std::move(content));
    }
    // The parts come after the text that says the action is done, so the client gets that text,
    // the image, then the sizes.
    for (json& part : *picture) content.push_back(std::move(part));
    return tool_result(std::move(content));
}

// The requests of a tool, run as an action of act.
Expected<json> act(const json& arguments, const AgentSpace& space, ToolContext& context,
                   std::vector<front::Request> requests) {
    // The lambda moves requests out of this frame, so it is good for one call only. act calls it
    // at most once, and before this function returns, which is what makes the capture by reference
    // valid.
    return act(arguments, space, context, [&] { return run_all(std::move(requests), context); });
}

// mouse_down and mouse_up: to the point first when one is given.
Expected<json> button_tool(const json& arguments, ToolContext& context, bool down) {
    // The space and the point are worked out before any request runs, so a bad argument fails the
    // call without the pointer having moved.
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    Expected<std::optional<platform::Point>> to = point_of(arguments, *space);
    if (!to) return to.failure();
    std::vector<front::Request> requests;
    // Without a point the Move is left out, and the button goes down or up wherever the pointer
    // is.
    if (*to) requests.emplace_back(front::Move{**to});
    requests.emplace_back(front::MouseButton{button_of(arguments), down});
    return act(arguments, *space, context, std::move(requests));
}

// The screen pixel where agent pixel edge e falls, to the nearest pixel.
int32_t screen_edge(int32_t e, int32_t agent_extent, int32_t screen_extent) {
    // Adding half the divisor before dividing rounds to the nearest pixel, halves upwards. With
    // 1280 agent pixels on a 1920 screen, edge 1 gives (2*1*1920 + 1280) / 2560 = 2, and edge 1280
    // gives exactly 1920. The products are made in 64 bits so that they cannot overflow.
    return static_cast<int32_t>((2 * int64_t{e} * screen_extent + agent_extent) / (2 * int64_t{agent_extent}));
}

// The agent pixel where screen pixel edge e falls, to the nearest pixel.
int32_t agent_edge(int32_t e, int32_t screen_extent, int32_t agent_extent) {
    // Several screen edges can fall on one agent edge: with 1920 screen pixels shown as 1280, edge
    // 1 gives 4480 / 3840 = 1 and edge 2 gives 7040 / 3840 = 1. A narrow box can thus lose its
    // width, which agent_box makes up for.
    return static_cast<int32_t>((2 * int64_t{e} * agent_extent + screen_extent) / (2 * int64_t{screen_extent}));
}

// The screen pixels under the agent's region {x, y, width, height}; fails when
// it is not all on the screenshot.
Expected<front::ScreenBox> screen_box_of(const json& region, const AgentSpace& space) {
    auto x = region["x"].get<int32_t>(), y = region["y"].get<int32_t>();
    auto width = region["width"].get<int32_t>(), height = region["height"].get<int32_t>();
    // The sums are made in 64 bits, so a huge width is refused here instead of overflowing; the
    // 32-bit sums below rely on this check. A region that ends exactly at the screenshot's edge
    // passes.
    if (x + int64_t{width} > space.image.width || y + int64_t{height} > space.image.height)
        return Failure{FailureKind::usage, messages::format(messages::region_off_screenshot, size_text(space.image))};
    // Both edges are converted and the width is their difference, so neighbouring regions meet
    // without gap or overlap. With 1280 agent pixels on a 1920 screen, a region at x 1 of width 1
    // covers screen pixel 2, and the one at x 2 covers pixels 3 and 4.
    int32_t left = screen_edge(x, space.image.width, space.screen.width);
    int32_t top = screen_edge(y, space.image.height, space.screen.height);
    return front::ScreenBox{left, top, screen_edge(x + width, space.image.width, space.screen.width) - left,
                            screen_edge(y + height, space.image.height, space.screen.height) - top};
}

// The way back from screen_box_of. With a 1920 screen shown as 1280, a change at x 1 of width 1
// has both its edges on agent edge 1; right is then raised to 2, so the agent reads x 1, width 1.
json agent_box(const front::ScreenBox& box, const AgentSpace& space) {
    int32_t left = agent_edge(box.x, space.screen.width, space.image.width);
    int32_t top = agent_edge(box.y, space.screen.height, space.image.height);
    // A change of less than an agent pixel still shows as one.
    int32_t right = std::max(agent_edge(box.x + box.width, space.screen.width, space.image.width), left + 1);
    int32_t bottom = std::max(agent_edge(box.y + box.height, space.screen.height, space.image.height), top + 1);
    return {{"x", left}, {"y", top}, {"width", right - left}, {"height", bottom - top}};
}

// The steady clock never jumps when the system time is set, so the difference cannot turn
// negative.
int32_t ms_since(std::chrono::steady_clock::time_point start) {
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}
// Each value is cut to a whole number before the conversion, so a fraction of a pixel is dropped,
// not rounded. windows_tool uses this; elements_value does the same job for element bounds,
// without a cast.
json agent_bounds(const platform::Bounds& bounds, const AgentSpace& space) {
    AgentRectangle shown = agent_rectangle(static_cast<int32_t>(bounds.x), static_cast<int32_t>(bounds.y),
                                           static_cast<int32_t>(bounds.width), static_cast<int32_t>(bounds.height), space);
    return {{"x", shown.x}, {"y", shown.y}, {"width", shown.width}, {"height", shown.height}};
}

// Any word but "primary", and a missing argument too, means the clipboard.
platform::Selection selection_of(const json& arguments) {
    return arguments.value("selection", "clipboard") == "primary" ? platform::Selection::primary
                                                                  : platform::Selection::clipboard;
}

}  // namespace

json text_content(const std::string& text) {
    json part = json::object();
    part.emplace("type", "text");
    part.emplace("text", text);
    return part;
}

// The data goes out twice: as a line of JSON text for clients that read only the content, and as
// structuredContent. The text is made first because data is moved away at the end. Parts that the
// caller passes in stay ahead of that line.
json data_result(json data, json content) {
    content.push_back(text_content(front::json_line(data)));
    json result = tool_result(std::move(content));
    result["structuredContent"] = std::move(data);
    return result;
}

Expected<json> screenshot_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    std::optional<std::string> settled;
    // Settling happens only after recent input and unless the caller turned it off. Otherwise the
    // picture is taken at once, without asking for the stream.
    if (arguments.value("settle", true) && input_just_posted()) {
        if (std::optional<Failure> failed = watch_screen(*space, context)) return std::move(*failed);
        front::Outcome waited = settle_as_look(context);
        if (!waited) return waited.failure();
        int32_t ms = std::get<front::SettleTime>(*waited).waited_ms;
        // -1: the stream stopped meanwhile, and the shot says why.
        if (ms >= 0) settled = settle_sentence(ms, settle_max_ms);
    }
    Expected<json> content = screenshot_content(*space, context);
    if (!content) return content.failure();
    // The sentence about the wait comes last, after the image and its sizes.
    if (settled) content->push_back(text_content(*settled));
    return tool_result(std::move(*content));
}

Expected<json> zoom_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    const json& region = arguments["region"];
    int32_t corners[4];
    for (int i = 0; i < 4; ++i) {
        // The four numbers are x1, y1, x2, y2: even places are measured against the width, odd
        // ones against the height. A failure names its place, such as region[2].
        Expected<int32_t> corner = agent_coordinate(region[i], "region[" + std::to_string(i) + "]",
                                                    i % 2 == 0 ? space->image.width : space->image.height);
        if (!corner) return corner.failure();
        corners[i] = *corner;
    }
    auto [x1, y1, x2, y2] = corners;
    // Equal corners are allowed, because both corners belong to the region: x1 = x2 and y1 = y2 is
    // a region of one pixel.
    if (x2 < x1 || y2 < y1) return Failure{FailureKind::usage, messages::region_order.french};

    // The region's pixel edges on the screen, as fractions of it.
    int32_t left = screen_edge(x1, space->image.width, space->screen.width);
    int32_t top = screen_edge(y1, space->image.height, space->screen.height);
    // The last column belongs to the region, so its right edge is x2 + 1. With 1280 agent pixels
    // on a 1920 screen, x from 0 to 639 gives the edges 0 and 960, which are the fractions 0 and
    // 0.5 below; x2 = 1279 ends at exactly 1.
    int32_t right = screen_edge(x2 + 1, space->image.width, space->screen.width);
    int32_t bottom = screen_edge(y2 + 1, space->image.height, space->screen.height);
    capture::ShotRegion shot{
        static_cast<double>(left) / space->screen.width, static_cast<double>(top) / space->screen.height,
        static_cast<double>(right) / space->screen.width, static_cast<double>(bottom) / space->screen.height};
    // The picture's size starts from the region's screen pixels, not the agent's, so a zoom can
    // show detail that the screenshot lost: the 640 agent pixels above are 960 on the screen.
    PixelSize size = fit_within({right - left, bottom - top}, context.limits);
    // Each side is raised on its own, so a very thin region comes out stretched: 3 by 40 becomes
    // 16 by 40. The text of the result gives both sizes.
    size.width = std::max(size.width, smallest_zoom);
    size.height = std::max(size.height, smallest_zoom);

    front::Outcome jpeg = front::run(front::Shot{size.width, size.height, jpeg_quality, shot}, context.gate);
    if (!jpeg) return jpeg.failure();
    std::string text = messages::format(messages::zoom_sizes, x1, y1, x2, y2, size_text(size),
                                        size_text({right - left, bottom - top}));
    return tool_result(
        json::array({image_content(std::move(std::get<front::ShotPicture>(*jpeg)), context), text_content(text)}));
}

// Converts the other way round from screen_point, so the agent can compare the answer with the
// coordinates that it gives to the other tools.
Expected<json> cursor_position_tool(const json&, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    front::Outcome pointer = front::run(front::Cursor{}, context.gate);
    if (!pointer) return pointer.failure();
    const platform::Point& at = std::get<platform::Point>(*pointer);
    // The pixel the pointer is on: its position truncated toward zero.
    json agent{{"x", screen_to_agent(static_cast<int32_t>(at.x), space->screen.width, space->image.width)},
               {"y", screen_to_agent(static_cast<int32_t>(at.y), space->screen.height, space->image.height)}};
    return data_result(std::move(agent));
}

// The list itself stays in screen pixels; elements_json applies the function to the bounds while
// it builds the JSON.
json elements_value(const front::ElementList& list, const AgentSpace& space) {
    return front::elements_json(list, [&space](const platform::ElementBounds& bounds) {
        AgentRectangle shown = agent_rectangle(bounds.x, bounds.y, bounds.width, bounds.height, space);
        return platform::ElementBounds{shown.x, shown.y, shown.width, shown.height};
    });
}

Expected<json> elements_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    // focused_only wins when both arguments are true; with neither, only the active window is
    // read.
    platform::ElementScope scope = arguments.value("focused_only", false) ? platform::ElementScope::focused_only
                                   : arguments.value("all_windows", false) ? platform::ElementScope::all_windows
                                                                           : platform::ElementScope::active_window;
    front::Outcome read = front::run(front::Elements{scope}, context.gate);
    if (!read) return read.failure();
    return data_result(elements_value(std::get<front::ElementList>(*read), *space));
}

Expected<json> wait_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    // Adding 0.5 before the cast rounds to the nearest millisecond: 0.0625 seconds is 62.5, then
    // 63.
    int ms = milliseconds_of(arguments["duration"]);
    // The sleep is the action of act, so with "look" the stream is started before it and the
    // screenshot is taken after it.
    return act(arguments, *space, context, [&]() -> std::optional<Failure> {
        ElapsedProgress ticking(context.progress, ms);
        // The returned value is left aside: a cancelled sleep ends sooner, but goes on like a
        // finished one. ticking lives only as long as this lambda, so progress stops before any
        // screenshot.
        context.calls.wait_unless_cancelled(ms);
        return std::nullopt;
    });
}

Expected<json> settle_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    // The stream is made sure of on every call here, whereas screenshot_tool does so only after
    // recent input.
    if (std::optional<Failure> failed = watch_screen(*space, context)) return std::move(*failed);
    int32_t min = arguments.value("min_ms", settle_min_ms);
    // A longest wait shorter than the first one would read as a screen that never calmed.
    int32_t max = std::max(min, arguments.value("max_ms", settle_max_ms));
    // The lambda is called on the spot, so that ticking ends with the settling and reports nothing
    // while the screenshot is taken. max is also the length that the progress is measured against,
    // hence it is worked out before.
    front::Outcome settled = [&] {
        ElapsedProgress ticking(context.progress, max);
        return front::run(front::Settle{min, arguments.value("calm_ms", settle_calm_ms), max}, context.gate);
    }();
    if (!settled) return settled.failure();
    int32_t waited = std::get<front::SettleTime>(*settled).waited_ms;
    if (waited < 0) return Failure{FailureKind::desktop, messages::no_frame.french};  // the stream stopped meanwhile
    json content = json::array({text_content(settle_sentence(waited, max))});
    if (arguments.value("look", false)) {
        Expected<json> picture = screenshot_content(*space, context);
        // Unlike in act, a failed picture fails the whole call: no input was sent that the result
        // would have to report.
        if (!picture) return picture.failure();
        for (json& part : *picture) content.push_back(std::move(part));
    }
    return data_result({{"waited_ms", waited}, {"calm", waited < max}}, std::move(content));
}

Expected<json> click_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    Expected<std::optional<platform::Point>> at = point_of(arguments, *space);
    if (!at) return at.failure();
    // The braces make a list of one request, which picks the act that takes requests. An empty
    // point is handed on inside the Click, where button_tool would leave out a Move.
    return act(arguments, *space, context,
               {front::Click{*at, button_of(arguments), arguments.value("count", 1), modifiers_of(arguments)}});
}

Expected<json> mouse_move_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    Expected<std::optional<platform::Point>> to = point_of(arguments, *space);
    if (!to) return to.failure();
    // point_of accepts arguments without a point, but a move needs one, so its absence is refused
    // here, naming x.
    if (!*to) return Failure{FailureKind::usage, messages::format(messages::argument_missing, "x")};
    return act(arguments, *space, context, {front::Move{**to}});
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
    // The step progress travels inside the request, since only the code that carries out the drag
    // knows how far it is; type_tool does the same.
    front::Drag drag{{}, modifiers_of(arguments), context.progress.of_steps()};
    const json& path = arguments["path"];
    for (size_t i = 0; i < path.size(); ++i) {
        std::string name = "path[" + std::to_string(i) + "]";
        // A path may mix both kinds of entry, {"element": ID} and [x, y]. All points are worked
        // out before act runs, so a bad one fails the call before the drag begins. For the third
        // entry the failure names path[2][0] or path[2][1].
        Expected<platform::Point> at = path[i].is_object()
                                           ? element_point(path[i]["element"])
                                           : screen_point(path[i][0], path[i][1], name + "[0]", name + "[1]", *space);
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
    // This is the movement of a single notch; the number of notches goes into the request
    // separately, as amount. A direction that notch_towards does not know becomes a movement of
    // zero.
    input::WheelDeltas notch =
        input::notch_towards(arguments["direction"].get_ref<const std::string&>()).value_or(input::WheelDeltas{});
    return act(arguments, *space, context,
               {front::Scroll{*over, notch, arguments["amount"].get<int32_t>(), modifiers_of(arguments)}});
}

Expected<json> type_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    return act(arguments, *space, context,
               {front::TypeText{arguments["text"].get<std::string>(), context.progress.of_steps()}});
}

Expected<json> key_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    // The whole combination is one request, pressed and released repeat times, once by default;
    // hold_key_tool is the one that keeps keys down.
    return act(arguments, *space, context,
               {front::KeyPress{arguments["keys"].get<std::string>(), input::PressMode::press_and_release,
                                arguments.value("repeat", 1)}});
}

Expected<json> hold_key_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    int held_ms = milliseconds_of(arguments["duration"]);
    ToolQueue& calls = context.calls;
    // KeyHold is given the waiting as a function instead of a time. A cancellation makes that
    // function return early, so control goes back to KeyHold either way. held_ms is copied into
    // it, while the queue is only referred to.
    return act(arguments, *space, context, {front::KeyHold{arguments["keys"].get<std::string>(), [&calls, held_ms] {
                                                               calls.wait_unless_cancelled(held_ms);
                                                           }}});
}

Expected<json> wait_for_change_tool(const json& arguments, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    std::optional<front::ScreenBox> region;
    if (arguments.contains("region")) {
        Expected<front::ScreenBox> box = screen_box_of(arguments["region"], *space);
        if (!box) return box.failure();
        region = *box;
    }
    if (std::optional<Failure> failed = watch_screen(*space, context)) return std::move(*failed);
    auto timeout = arguments["timeout_ms"].get<int32_t>();
    ElapsedProgress ticking(context.progress, timeout);
    // The clock starts after watch_screen, so the time it takes to get the stream going is not
    // counted against the timeout.
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        int32_t before = ms_since(start);
        // The last slice is cut to what is left: a timeout of 600 ms gives about 250, 250 and 100.
        // When the time is already over the clamp gives 0 instead of a negative wait, and a
        // timeout of 0 still looks once.
        int32_t slice = std::clamp(timeout - before, 0, change_slice_ms);
        front::Outcome outcome = front::run(front::Change{slice, region}, context.gate);
        if (!outcome) return outcome.failure();
        const auto& seen = std::get<front::ScreenChangeSeen>(*outcome);
        // seen.after_ms counts from the start of this slice, so the time before it is added: a
        // change 40 ms into a slice begun at 500 is reported as 540.
        if (seen.changed)
            return data_result(
                {{"changed", true}, {"bounds", agent_box(seen.bounds, *space)}, {"after_ms", before + seen.after_ms}});
        // The planned end of the slice decides, not a new look at the clock, so no extra slice of
        // 0 ms follows the last one. A cancelled call leaves the same way as a timeout, and the
        // zero bounds keep the result's shape the same as for a change.
        if (before + slice >= timeout || context.calls.running_call_cancelled())
            return data_result({{"changed", false},
                                {"bounds", {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}}},
                                {"after_ms", ms_since(start)}});
    }
}

Expected<json> windows_tool(const json&, ToolContext& context) {
    Expected<AgentSpace> space = current_agent_space(context.limits);
    if (!space) return space.failure();
    front::Outcome listed = front::run(front::ListWindows{}, context.gate);
    if (!listed) return listed.failure();
    const AgentSpace& in = *space;
    // The bounds are converted while the JSON is built, so the agent reads windows in the same
    // pixels as its screenshot.
    return data_result(front::windows_json(std::get<front::WindowList>(*listed),
                                           [&](const platform::Bounds& bounds) { return agent_bounds(bounds, in); }));
}

// Nothing here is measured in pixels, so no AgentSpace is needed; nor does the call go through
// act, so it adds no screenshot.
Expected<json> activate_window_tool(const json& arguments, ToolContext& context) {
    front::Outcome done = front::run(front::ActivateWindow{arguments["id"].get<std::string>()}, context.gate);
    if (!done) return done.failure();
    return tool_result(json::array({text_content(messages::done.french)}));
}

Expected<json> read_clipboard_tool(const json& arguments, ToolContext& context) {
    front::Outcome read = front::run(front::ReadSelection{selection_of(arguments)}, context.gate);
    if (!read) return read.failure();
    // The text is returned as data, so the client finds it both in the content and in
    // structuredContent; write_clipboard_tool only answers that it is done.
    return data_result(front::selection_json(std::get<front::SelectionText>(*read)));
}

Expected<json> write_clipboard_tool(const json& arguments, ToolContext& context) {
    front::Outcome written =
        front::run(front::WriteSelection{selection_of(arguments), arguments["text"].get<std::string>()}, context.gate);
    if (!written) return written.failure();
    return tool_result(json::array({text_content(messages::done.french)}));
}

}  // namespace mcp
