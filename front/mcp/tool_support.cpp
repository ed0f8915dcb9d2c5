/*
 * Turns a tool's arguments into words for the command line protocol and makes the parts of its
 * result. A call takes a fresh AgentSpace, maps its points through screen_point, and hands the
 * words to run_words. Problems leave these helpers through fail, which throws tool_failure, so a
 * helper that returns has succeeded. act puts the pieces in order around an input.
 */
#include "front/mcp/tool_support.h"

#include "front/command_table.h"
#include "front/screen_capture.h"
#include "platform/capture.h"
#include "platform/desktop.h"

void fail(const std::string& message) { throw tool_failure{front::one_line_message(message)}; }

// One gate for the whole process, made at the first call and returned by reference, so that what
// it has learnt carries over from one call to the next.
front::PermissionGate& tool_gate() {
    static front::PermissionGate gate(front::session_trust_ms);
    return gate;
}

// Valid values run from 0 to extent - 1: with extent 1280, 1279 passes and 1280 fails. The test
// comes before the cast, since casting a double that int32_t cannot hold is undefined.
int32_t agent_coordinate(const json& value, const std::string& name, int32_t extent) {
    double coordinate = value.get<double>();
    if (coordinate < 0 || coordinate > extent - 1) {
        std::string message = name + " : hors de la capture d'écran (0 à " + std::to_string(extent - 1) + ")";
        fail(message);
    }
    return static_cast<int32_t>(coordinate);
}

AgentSpace current_agent_space(const ImageLimits& limits) {
    platform::Size display = platform::main_display_size();
    PixelSize screen{static_cast<int32_t>(display.width), static_cast<int32_t>(display.height)};
    if (screen.width < 1 || screen.height < 1) {
        // No screen, no coordinates: say why there is none, as a shot would.
        std::string reason = platform::screen_unreachable().value_or("aucun écran");
        fail(reason);
    }
    return {screen, fit_within(screen, limits)};
}

std::string run_words(const std::vector<std::string>& words) {
    std::vector<std::string> tokens = words;
    std::vector<char*> vector;
    // The pointers lead into tokens, so tokens must be complete before this loop and outlive the
    // command.
    for (std::string& token : tokens) vector.push_back(token.data());
    front::Outcome outcome = front::run_words(vector, front::Mode::serve, tool_gate());
    if (!outcome) fail(outcome.failure().message);
    std::string formatted;
    return std::string(front::payload_of(*outcome, formatted));
}

ScreenPoint screen_point(int32_t x, int32_t y, const AgentSpace& space) {
    return {std::to_string(agent_to_screen(x, space.image.width, space.screen.width)),
            std::to_string(agent_to_screen(y, space.image.height, space.screen.height))};
}

ScreenPoint screen_point(const json& arguments, const AgentSpace& space) {
    // Both keys must be there, so ask names_point first when the point is optional.
    return screen_point(agent_coordinate(arguments["x"], "x", space.image.width),
                        agent_coordinate(arguments["y"], "y", space.image.height), space);
}

bool names_point(const json& arguments) { return arguments.contains("x"); }

// Keeps the order given: ["ctrl", "shift"] becomes "ctrl+shift".
std::string modifier_list(const json& arguments) {
    std::string list;
    for (const json& word : arguments.value("modifiers", json::array()))
        list += (list.empty() ? "" : "+") + word.get<std::string>();
    return list.empty() ? "-" : list;
}

// Adding 0.5 before the cast rounds to the nearest: 0.0016 s gives 1.6 + 0.5 = 2.1, so 2 ms rather
// than 1. This holds for durations of 0 or more.
int milliseconds_of(const json& seconds) { return static_cast<int>(seconds.get<double>() * 1000 + 0.5); }

json text_content(const std::string& text) { return {{"type", "text"}, {"text", text}}; }

json image_content(std::string jpeg_base64) {
    return {{"type", "image"}, {"data", std::move(jpeg_base64)}, {"mimeType", "image/jpeg"}};
}

json tool_result(json content) { return {{"content", std::move(content)}, {"isError", false}}; }

json screenshot_content(const AgentSpace& space) {
    front::Expected<front::ShotPicture> jpeg =
        front::screen_shot(ShotRegion{}, space.image.width, space.image.height, jpeg_quality);
    if (!jpeg) fail(jpeg.failure().message);
    std::string sizes = "capture " + std::to_string(space.image.width) + "x" + std::to_string(space.image.height) +
                        " de l'écran " + std::to_string(space.screen.width) + "x" +
                        std::to_string(space.screen.height) +
                        " ; les coordonnées des outils sont des pixels de cette capture";
    return json::array({image_content(std::string(jpeg->text())), text_content(sizes)});
}

void watch_screen(const AgentSpace& space) {
    if (std::optional<front::Failure> failed = front::screen_watch(space.image.width, space.image.height))
        fail(failed->message);
}

json act(const json& arguments, const AgentSpace& space, const std::function<void()>& action) {
    bool look = arguments.value("look", false);
    if (look) watch_screen(space);
    // A tool_failure thrown here leaves act at once: nothing is reported as done and no picture is
    // taken.
    action();
    json content = json::array({text_content("ok")});
    if (!look) return tool_result(std::move(content));
    (void)front::screen_settle(settle_min_ms, settle_calm_ms, settle_max_ms);
    try {
        // screenshot_content throws before the first part is added, so content never holds half a
        // screenshot.
        for (json& part : screenshot_content(space)) content.push_back(std::move(part));
    } catch (const tool_failure& failure) {
        // The action happened: the result says so, and why there is no picture.
        content.push_back(text_content("capture impossible : " + failure.message));
    }
    return tool_result(std::move(content));
}
