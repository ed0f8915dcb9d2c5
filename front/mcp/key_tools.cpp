/*
 * Turns typing, key presses and timed key holds into core requests. Each tool reads the agent
 * space and prepares its values first, then gives act the closure that does the input.
 */
#include <string>
#include <vector>

#include "front/mcp/tool_actions.h"
#include "front/mcp/tool_queue.h"
#include "front/mcp/tool_support.h"
#include "image/base64_encode.h"

json type_tool(const json& arguments, const ImageLimits& limits) {
    AgentSpace space = current_agent_space(limits);
    const std::string& text = arguments["text"].get_ref<const std::string&>();
    // Base64 turns text with spaces, line breaks or any other bytes into one plain ASCII word.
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
        // The wait is handed over as a callback, with held_ms copied into it, so KeyHold decides
        // when it runs.
        front::Outcome held =
            front::run(front::KeyHold{keys, [held_ms] { wait_unless_cancelled(held_ms); }}, tool_gate());
        if (!held) fail(held.failure().message);
    });
}
