#include <string>
#include <vector>

#include "front/accessibility_gate.h"
#include "front/key_commands.h"
#include "front/mcp/tool_actions.h"
#include "front/mcp/tool_queue.h"
#include "front/mcp/tool_support.h"
#include "front/run_command.h"
#include "image/base64_encode.h"

json type_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    const std::string& text = arguments["text"].get_ref<const std::string&>();
    std::string encoded = image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return act(arguments, space, [&] { run_words({"type", encoded}); });
}

json key_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    std::vector<std::string> words{"key", arguments["keys"].get<std::string>(),
                                   std::to_string(arguments.value("repeat", 1))};
    return act(arguments, space, [&] { run_words(words); });
}

json hold_key_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    std::string keys = arguments["keys"].get<std::string>();
    int held_ms = milliseconds_of(arguments["duration"]);
    return act(arguments, space, [&] {
        std::string command = "mcp";
        std::vector<char*> words{command.data(), command.data(), keys.data(), nullptr};
        need_accessibility();
        // One command from press to release: cut short, by a failure or the
        // process ending, it lets go of what it pressed.
        run_input_command([&] {
            cmd_key(3, words.data(), input::PressMode::press_only);
            wait_unless_cancelled(held_ms);
            cmd_key(3, words.data(), input::PressMode::release_only);
        });
    });
}
