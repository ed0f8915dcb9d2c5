#include "front/mcp/tool_support.h"

#include "platform/capture.h"
#include "front/report.h"
#include "front/run_command.h"
#include "front/screen_capture.h"
#include "platform/desktop.h"

int32_t agent_coordinate(const json& value, const std::string& name, int32_t extent) {
    double coordinate = value.get<double>();
    if (coordinate < 0 || coordinate > extent - 1) {
        std::string message = name + " : hors de la capture d'écran (0 à " + std::to_string(extent - 1) + ")";
        fail(message.c_str());
    }
    return static_cast<int32_t>(coordinate);
}

AgentSpace current_agent_space(const ImageLimits& limits) {
    platform::Size display = platform::main_display_size();
    PixelSize screen{static_cast<int32_t>(display.width), static_cast<int32_t>(display.height)};
    if (screen.width < 1 || screen.height < 1) {
        // No screen, no coordinates: say why there is none, as a shot would.
        std::string reason = platform::screen_unreachable().value_or("aucun écran");
        fail(reason.c_str());
    }
    return {screen, fit_within(screen, limits)};
}

std::string run_words(const std::vector<std::string>& words) {
    std::vector<std::string> tokens{"mcp"};
    tokens.insert(tokens.end(), words.begin(), words.end());
    std::vector<char*> vector;
    for (std::string& token : tokens) vector.push_back(token.data());
    vector.push_back(nullptr);
    std::string output;
    ReplyCollector collecting(output);
    run_command(static_cast<int>(tokens.size()), vector.data());
    return output;
}

ScreenPoint screen_point(int32_t x, int32_t y, const AgentSpace& space) {
    return {std::to_string(agent_to_screen(x, space.image.width, space.screen.width)),
            std::to_string(agent_to_screen(y, space.image.height, space.screen.height))};
}

ScreenPoint screen_point(const json& x, const std::string& x_name, const json& y, const std::string& y_name,
                         const AgentSpace& space) {
    int32_t agent_y = agent_coordinate(y, y_name, space.image.height);
    int32_t agent_x = agent_coordinate(x, x_name, space.image.width);
    return screen_point(agent_x, agent_y, space);
}

ScreenPoint screen_point(const json& arguments, const AgentSpace& space) {
    return screen_point(arguments["x"], "x", arguments["y"], "y", space);
}

bool names_point(const json& arguments) { return arguments.contains("x"); }

std::string modifier_list(const json& arguments) {
    std::string list;
    for (const json& word : arguments.value("modifiers", json::array()))
        list += (list.empty() ? "" : "+") + word.get<std::string>();
    return list.empty() ? "-" : list;
}

int milliseconds_of(const json& seconds) { return static_cast<int>(seconds.get<double>() * 1000 + 0.5); }

json text_content(const std::string& text) { return {{"type", "text"}, {"text", text}}; }

json image_content(std::string jpeg_base64) {
    return {{"type", "image"}, {"data", std::move(jpeg_base64)}, {"mimeType", "image/jpeg"}};
}

json tool_result(json content) { return {{"content", std::move(content)}, {"isError", false}}; }

json screenshot_content(const AgentSpace& space) {
    ShotPicture jpeg;
    char error[capture_error_size] = {};
    if (screen_shot(ShotRegion{}, space.image.width, space.image.height, jpeg_quality, jpeg, error, sizeof error) !=
        capture_ok)
        fail(error);
    std::string sizes = "capture " + std::to_string(space.image.width) + "x" + std::to_string(space.image.height) +
                        " de l'écran " + std::to_string(space.screen.width) + "x" +
                        std::to_string(space.screen.height) +
                        " ; les coordonnées des outils sont des pixels de cette capture";
    return json::array({image_content(std::string(jpeg.text())), text_content(sizes)});
}

void watch_screen(const AgentSpace& space) {
    char error[capture_error_size] = {};
    if (screen_watch(space.image.width, space.image.height, error, sizeof error) != capture_ok) fail(error);
}

json act(const json& arguments, const AgentSpace& space, const std::function<void()>& action) {
    bool look = arguments.value("look", false);
    if (look) watch_screen(space);
    action();
    json content = json::array({text_content("ok")});
    if (!look) return tool_result(std::move(content));
    screen_settle(settle_min_ms, settle_calm_ms, settle_max_ms);
    try {
        for (json& part : screenshot_content(space)) content.push_back(std::move(part));
    } catch (const request_failure&) {
        // The action happened: the result says so, and why there is no picture.
        content.push_back(text_content(std::string("capture impossible : ") + serve_error));
    }
    return tool_result(std::move(content));
}
