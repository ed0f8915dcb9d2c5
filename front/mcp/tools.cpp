/*
 * Declares the tools a client can call and runs the one it picks. make_tools builds a constant
 * table that pairs each tool's texts, schemas and effects with the function that does the work.
 * tool_list turns that table into the JSON a client reads, find_tool looks a name up in it, and
 * run_tool calls the function and turns a failure into an error result. The arguments must already
 * conform to the tool's input schema when run_tool gets them, as nothing here checks them.
 */
#include "front/mcp/tools.h"

#include <utility>

#include "front/failure.h"

namespace mcp {

namespace {

// additionalProperties is false, so a misspelt or unknown argument breaks the schema instead of
// being ignored. required is left out when empty: object_schema(json::object()) describes a tool
// that takes no arguments. Callers pass the required names in braces, and {"keys", "duration"}
// arrives as a JSON array of two strings.
json object_schema(json properties, json required = json::array()) {
    json schema{{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
    if (!required.empty()) schema["required"] = std::move(required);
    return schema;
}

// Only the lower bound is in the schema. The upper one depends on the screenshot's size, which is
// known when a tool runs and not when the table is built, so a column such as 99999 conforms here
// and has to be refused later.
json coordinate(const char* description) {
    return {{"type", "integer"}, {"minimum", 0}, {"description", description}};
}

// Shared by the input tools, wait and settle, so that the argument reads the same in each. The 3 s
// in the text is settle_max_ms written out by hand: change that constant and this sentence, and
// the one in the screenshot tool, must change too.
const json look{{"type", "boolean"},
                {"default", false},
                {"description",
                 "When true, wait after the action until the screen has been calm for a moment (at most 3 s), "
                 "then return a screenshot in this same result: no separate screenshot call and no fixed sleep "
                 "are needed."}};

// The aliases are listed so that an agent may use the word of any platform; any other word breaks
// the schema. The list may be empty, and the schema does not forbid naming one key twice.
const json modifiers{
    {"type", "array"},
    {"items",
     {{"type", "string"}, {"enum", {"shift", "ctrl", "control", "alt", "option", "super", "cmd", "command", "meta"}}}},
    {"description",
     "Modifier keys held down during the action and released after it. super, cmd, command and meta are the "
     "same key (the Super or Windows key); option is alt."}};

// In JSON Schema a default only informs the client and fills nothing in. An action that finds no
// button among its arguments must therefore apply the same "left" itself, and this holds for every
// default in the table.
const json button{{"type", "string"},
                  {"enum", {"left", "right", "middle", "back", "forward"}},
                  {"default", "left"},
                  {"description", "The mouse button."}};

const json point_x = coordinate("Column in screenshot pixels, 0 at the left edge.");
const json point_y = coordinate("Row in screenshot pixels, 0 at the top edge.");
// An id is opaque text to the schema, which can only insist that it is not empty. Whether it still
// names an element is known when the action looks it up.
const json element{{"type", "string"},
                   {"minLength", 1},
                   {"description",
                    "In place of x and y: the id of an element that the last elements call returned; the point is "
                    "the centre of its bounds."}};

// x and y come together or not at all.
json with_optional_point(json schema) {
    // {"x": 3} alone breaks the schema, while {"x": 3, "y": 4} and {} both conform. A plain
    // required list could not say this, as it would make the point compulsory. The rule ties x and
    // y to each other only and says nothing of element.
    schema["dependentRequired"] = {{"x", {"y"}}, {"y", {"x"}}};
    return schema;
}

// The effects of the tools: reading the screen or waiting; moving the
// pointer, which presses nothing and comes to the same place when repeated;
// any other input, which may delete or send whatever the focused program
// makes of it, and does it again when repeated.
constexpr Effects observes{true, false, true, false};
constexpr Effects moves_pointer{false, false, true, true};
// The one set here that is not idempotent: a client that repeats a click or a typed text because
// the answer got lost would do it twice.
constexpr Effects acts{false, true, false, true};
// Bringing a window forward, which comes to the same when repeated.
constexpr Effects focuses{false, false, true, true};
// Writing a selection, which replaces what it held for every program.
constexpr Effects replaces_selection{false, true, true, true};

// A tool that returns no data.
const json no_data = nullptr;

// No minimum, unlike coordinate: this describes values a tool returns, and a pointer on another
// monitor can have a negative position.
json integer_schema() { return {{"type", "integer"}}; }

// For output: every property given is also required, so {x, y} yields required ["x", "y"]. A field
// that may have no value therefore allows null in its type, as app and pid of a window do. An
// object with a field that may be absent, such as window_relative of an element, has to spell out
// its schema by hand.
json data_schema(json properties) {
    json required = json::array();
    // The names are collected before the next line moves properties away; after the move there
    // would be none left to read.
    for (const auto& [name, schema] : properties.items()) required.push_back(name);
    return object_schema(std::move(properties), std::move(required));
}

// A rectangle in screenshot pixels.
json box_schema(const char* description) {
    // x and y may be negative here, for a rectangle that starts left of or above the screenshot.
    json schema = data_schema({{"x", integer_schema()},
                               {"y", integer_schema()},
                               {"width", integer_schema()},
                               {"height", integer_schema()}});
    schema["description"] = description;
    return schema;
}
// Shared by the two clipboard tools, so that text written to one selection can be read back under
// the same word.
const json selection{{"type", "string"},
                     {"enum", {"clipboard", "primary"}},
                     {"default", "clipboard"},
                     {"description",
                      "Which selection: the clipboard (ctrl+c, ctrl+v), or primary, the text last selected, which "
                      "the middle button pastes."}};

// Fractions are allowed, as the type is number and not integer. The ceiling of 60 s equals the
// 60000 ms of settle and wait_for_change, so no single duration argument asks for more than a
// minute.
json seconds(const char* description) {
    return {{"type", "number"}, {"minimum", 0}, {"maximum", 60}, {"description", description}};
}

// Each row gives, in this order: name, title, description, input schema, output schema, effects,
// action. The order is that of Tool's members, so a new member or a swap there means changing
// every row. The output schema is no_data for a tool that returns only text or pictures; otherwise
// it has to match the data the action returns, field by field, since data_schema allows neither
// missing nor extra ones. The texts are what the agent goes by, so a change in what an action does
// belongs in its description as well.
std::vector<Tool> make_tools() {
    // Appended to the descriptions of the tools that take a point and of wait_for_change. The
    // leading blank separates it from the sentence before. zoom and elements speak of coordinates
    // in their own words.
    const std::string space =
        " Coordinates are pixels of the screenshots that the screenshot tool returns (x from the left, y from the "
        "top), whatever the screen's real size.";
    // Some rules cannot be put in a schema and are left to the actions: that the second corner of
    // a zoom region is not before the first, or that min_ms is no more than max_ms. The zoom
    // corners are both included, so [0, 0, 99, 49] is 100 by 50 pixels, whereas wait_for_change
    // takes its region as x, y, width and height. A drag path may mix both kinds of point: [[10,
    // 20], {"element": ID}] conforms, while a single point does not. The settle defaults come from
    // the constants, so schema and code share one value.
    return {
        {"screenshot", "Screenshot",
         "Take a screenshot of the main display, pointer included, as a JPEG image. It is scaled down, aspect "
         "kept, to fit the server's limits (by default 1280 x 800 and 1.15 megapixels). Every coordinate that "
         "the other tools take or return is a pixel of this picture; the text part gives its size and the "
         "screen's.",
         object_schema({{"settle",
                         {{"type", "boolean"},
                          {"default", true},
                          {"description",
                           "When this server posted input less than a second ago, first wait until the screen is "
                           "calm (at most 3 s), so that the picture shows what the input did; the text says how "
                           "long it waited. false takes the picture at once."}}}}),
         no_data, observes, screenshot_tool},
        {"zoom", "Zoom",
         "Return a region of the screen as a JPEG at up to the screen's full resolution, to read small text or "
         "details that the screenshot shrank. The region is given in screenshot coordinates; the zoomed image's "
         "own pixels are not coordinates: keep using the screenshot's.",
         object_schema({{"region",
                         {{"type", "array"},
                          {"items", {{"type", "integer"}, {"minimum", 0}}},
                          {"minItems", 4},
                          {"maxItems", 4},
                          {"description",
                           "[x1, y1, x2, y2]: the top left and bottom right corners of the region, both "
                           "included, in screenshot pixels."}}}},
                       {"region"}),
         no_data, observes, zoom_tool},
        {"click", "Click",
         "Click a mouse button at a point, or where the pointer is when no point is given: one, two (double "
         "click) or three clicks, with modifier keys held if asked." + space,
         with_optional_point(object_schema({{"x", point_x},
                                            {"y", point_y},
                                            {"element", element},
                                            {"button", button},
                                            {"count",
                                             {{"type", "integer"},
                                              {"minimum", 1},
                                              {"maximum", 3},
                                              {"default", 1},
                                              {"description", "1 click, 2 for a double click, 3 for a triple click."}}},
                                            {"modifiers", modifiers},
                                            {"look", look}})),
         no_data, acts, click_tool},
        {"mouse_move", "Move the pointer", "Move the mouse pointer to a point." + space,
         with_optional_point(object_schema({{"x", point_x}, {"y", point_y}, {"element", element}, {"look", look}})),
         no_data, moves_pointer, mouse_move_tool},
        {"mouse_down", "Press a mouse button",
         "Press a mouse button and keep it down (until mouse_up), after moving to the point if one is given." +
             space,
         with_optional_point(
             object_schema({{"x", point_x}, {"y", point_y}, {"element", element}, {"button", button}, {"look", look}})),
         no_data, acts, mouse_down_tool},
        {"mouse_up", "Release a mouse button",
         "Release a mouse button pressed with mouse_down, after moving to the point if one is given (a drag)." +
             space,
         with_optional_point(
             object_schema({{"x", point_x}, {"y", point_y}, {"element", element}, {"button", button}, {"look", look}})),
         no_data, acts, mouse_up_tool},
        {"drag", "Drag",
         "Press the left button at the first point of a path, move through every point in turn, and release at "
         "the last one, with modifier keys held if asked." +
             space,
         object_schema({{"path",
                         {{"type", "array"},
                          {"items",
                           {{"anyOf",
                             {{{"type", "array"},
                               {"items", {{"type", "integer"}, {"minimum", 0}}},
                               {"minItems", 2},
                               {"maxItems", 2}},
                              object_schema({{"element", element}}, {"element"})}}}},
                          {"minItems", 2},
                          {"maxItems", 156},
                          {"description",
                           "The points [x, y] of the path, at least two; {\"element\": ID} for the centre of an "
                           "element."}}},
                        {"modifiers", modifiers},
                        {"look", look}},
                       {"path"}),
         no_data, acts, drag_tool},
        {"scroll", "Scroll",
         "Turn the mouse wheel over a point, or where the pointer is when no point is given." + space,
         with_optional_point(object_schema({{"x", point_x},
                                            {"y", point_y},
                                            {"element", element},
                                            {"direction",
                                             {{"type", "string"},
                                              {"enum", {"up", "down", "left", "right"}},
                                              {"description", "Which way the content should move into view."}}},
                                            {"amount",
                                             {{"type", "integer"},
                                              {"minimum", 1},
                                              {"maximum", 100},
                                              {"description", "How many wheel notches (about three lines each)."}}},
                                            {"modifiers", modifiers},
                                            {"look", look}},
                                           {"direction", "amount"})),
         no_data, acts, scroll_tool},
        {"type", "Type text",
         "Type text into the focused window, any Unicode characters, whatever the keyboard layout. A tab is the "
         "Tab key and a line break the Return key.",
         object_schema({{"text", {{"type", "string"}, {"description", "The text to type."}}}, {"look", look}},
                       {"text"}),
         no_data, acts, type_tool},
        {"key", "Press a key combination",
         "Press and release a key combination, such as ctrl+c, ctrl+shift+t, alt+F4, Return, Escape, Tab, "
         "BackSpace, Delete, Home, End, Prior (page up), Next (page down), Left, Up, F5 or super. Modifier names "
         "and the key are joined by +; a key is any X11 keysym name, written as X writes it (case counts: "
         "Page_Down, KP_0, Print, comma, XF86AudioMute), or a single character.",
         object_schema({{"keys", {{"type", "string"}, {"minLength", 1}, {"description", "The combination."}}},
                        {"repeat",
                         {{"type", "integer"},
                          {"minimum", 1},
                          {"maximum", 100},
                          {"default", 1},
                          {"description", "How many times to press it."}}},
                        {"look", look}},
                       {"keys"}),
         no_data, acts, key_tool},
        {"hold_key", "Hold a key combination",
         "Press a key combination (as the key tool writes it), hold it down for a duration, then release it.",
         object_schema({{"keys", {{"type", "string"}, {"minLength", 1}, {"description", "The combination."}}},
                        {"duration", seconds("How long to hold it, in seconds.")},
                        {"look", look}},
                       {"keys", "duration"}),
         no_data, acts, hold_key_tool},
        {"cursor_position", "Pointer position",
         "Where the mouse pointer is, as {\"x\": X, \"y\": Y} in screenshot coordinates (outside the screenshot "
         "when the pointer is on another monitor).",
         object_schema(json::object()), data_schema({{"x", integer_schema()}, {"y", integer_schema()}}), observes,
         cursor_position_tool},
        {"wait", "Wait", "Wait for a duration, for instance while something loads.",
         object_schema({{"duration", seconds("How long to wait, in seconds.")}, {"look", look}}, {"duration"}),
         no_data, observes, wait_tool},
        {"elements", "Elements on screen",
         "List the elements of the active window from the accessibility tree: for each one shown on the screen, "
         "an id, its role (push button, entry, check box, link…), name, text (what a field holds, at most 200 "
         "characters, never a password's), states (focused, checked, selected, expanded, editable, disabled) and "
         "bounds {x, y, width, height} in screenshot pixels; which one has the keyboard focus; capped: true when "
         "there were more than the list holds. Returns {\"elements\": [...], \"focused\": ID or null, "
         "\"capped\": bool}. An id holds until the next elements call; click, mouse_move, scroll and drag take "
         "{\"element\": ID} in place of x and y. Applications started before the first elements call of the "
         "session may expose no tree; bounds marked window_relative are relative to their window, whose place "
         "is unknown.",
         object_schema({{"all_windows",
                         {{"type", "boolean"}, {"default", false}, {"description", "The elements of every window."}}},
                        {"focused_only",
                         {{"type", "boolean"},
                          {"default", false},
                          {"description", "Only the element that has the keyboard focus."}}}}),
         data_schema({{"elements",
                       {{"type", "array"},
                        {"items",
                         {{"type", "object"},
                          {"properties",
                           {{"id", {{"type", "string"}}},
                            {"role", {{"type", "string"}}},
                            {"name", {{"type", "string"}}},
                            {"text", {{"type", "string"}}},
                            {"states", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                            {"bounds", box_schema("In screenshot pixels, or in its window's when window_relative.")},
                            {"window_relative", {{"type", "boolean"}}}}},
                          {"required", {"id", "role", "name", "text", "states", "bounds"}},
                          {"additionalProperties", false}}}}},
                      {"focused", {{"type", {"string", "null"}}}},
                      {"capped", {{"type", "boolean"}}}}),
         observes, elements_tool},
        {"settle", "Wait for a calm screen",
         "Wait until the screen has stopped changing: first min_ms, then until nothing has changed for calm_ms, "
         "or max_ms in all. Says how long it waited.",
         object_schema({{"min_ms", {{"type", "integer"}, {"minimum", 0}, {"maximum", 60000}, {"default", settle_min_ms}}},
                        {"calm_ms",
                         {{"type", "integer"}, {"minimum", 0}, {"maximum", 60000}, {"default", settle_calm_ms}}},
                        {"max_ms", {{"type", "integer"}, {"minimum", 0}, {"maximum", 60000}, {"default", settle_max_ms}}},
                        {"look", look}}),
         data_schema({{"waited_ms", integer_schema()}, {"calm", {{"type", "boolean"}}}}), observes, settle_tool},
        {"wait_for_change", "Wait for a change",
         "Wait until the screen, or a region of it, differs from the last screenshot that this server returned "
         "(any tool's picture, look and zoom included; before any, from the screen when called), or until "
         "timeout_ms. Returns whether it changed, the bounds of the pixels that changed (all 0 when nothing did) "
         "and after how many ms." + space,
         object_schema({{"timeout_ms",
                         {{"type", "integer"},
                          {"minimum", 0},
                          {"maximum", 60000},
                          {"description", "The longest wait, in milliseconds."}}},
                        {"region",
                         object_schema({{"x", coordinate("Left column of the region.")},
                                        {"y", coordinate("Top row of the region.")},
                                        {"width", {{"type", "integer"}, {"minimum", 1}}},
                                        {"height", {{"type", "integer"}, {"minimum", 1}}}},
                                       {"x", "y", "width", "height"})}},
                       {"timeout_ms"}),
         data_schema({{"changed", {{"type", "boolean"}}},
                      {"bounds", box_schema("The changed pixels, in screenshot pixels.")},
                      {"after_ms", integer_schema()}}),
         observes, wait_for_change_tool},
        {"windows", "List the windows",
         "The top-level windows: for each its id (for activate_window), title, application (app), process id "
         "(pid), whether it is the active one, and its bounds {x, y, width, height} in screenshot coordinates "
         "(null where the desktop does not tell them), as JSON {\"windows\": [...]}.",
         object_schema(json::object()),
         data_schema({{"windows",
                       {{"type", "array"},
                        {"items",
                         data_schema({{"id", {{"type", "string"}}},
                                      {"title", {{"type", "string"}}},
                                      {"app", {{"type", {"string", "null"}}}},
                                      {"pid", {{"type", {"integer", "null"}}}},
                                      {"active", {{"type", "boolean"}}},
                                      {"bounds", {{"anyOf", {box_schema("In screenshot pixels."), {{"type", "null"}}}}}}})}}}}),
         observes, windows_tool},
        {"activate_window", "Bring a window forward",
         "Bring a window of the windows tool forward and give it the keyboard focus. Succeeds only once it is the "
         "active window.",
         object_schema({{"id", {{"type", "string"}, {"minLength", 1}, {"description", "The id that windows gave."}}}},
                       {"id"}),
         no_data, focuses, activate_window_tool},
        {"read_clipboard", "Read the clipboard",
         "The text of the clipboard (or of the primary selection), as JSON {\"text\": ...}; empty when it holds "
         "nothing.",
         object_schema({{"selection", selection}}), data_schema({{"text", {{"type", "string"}}}}), observes,
         read_clipboard_tool},
        {"write_clipboard", "Write the clipboard",
         "Put text on the clipboard (or the primary selection), to paste with ctrl+v (or the middle button). It "
         "stays there until another program takes the clipboard.",
         object_schema({{"text", {{"type", "string"}, {"minLength", 1}, {"description", "The text."}}},
                        {"selection", selection}},
                       {"text"}),
         no_data, replaces_selection, write_clipboard_tool},
    };
}

}  // namespace

// The table is built at the first call, once even if several threads ask together. make_tools
// copies look, button and the other constants above, so the first call must come after those are
// initialized: not from the initializer of a global in another source file.
const std::vector<Tool>& tool_table() {
    static const std::vector<Tool> tools = make_tools();
    return tools;
}

// The name must match exactly, case included; an unknown one gives nullptr, which the caller has
// to handle. The pointer stays valid until the program ends, because the table is constant and
// never moves its rows, so a queued call can keep it.
const Tool* find_tool(const std::string& name) {
    for (const Tool& tool : tool_table())
        if (tool.name == name) return &tool;
    return nullptr;
}

// Lists the tools in the order of the table, as a new JSON value that the caller may change
// freely.
json tool_list() {
    json list = json::array();
    for (const Tool& tool : tool_table()) {
        // The keys are those of the Model Context Protocol. The annotations are hints, by which a
        // client may decide, for instance, whether to ask its user first; they restrain nothing on
        // this side.
        json entry{{"name", tool.name},
                   {"title", tool.title},
                   {"description", tool.description},
                   {"inputSchema", tool.input_schema},
                   {"annotations",
                    {{"title", tool.title},
                     {"readOnlyHint", tool.effects.read_only},
                     {"destructiveHint", tool.effects.destructive},
                     {"idempotentHint", tool.effects.idempotent},
                     {"openWorldHint", tool.effects.open_world}}}};
        // A tool without data must have no outputSchema key at all, as null is not a schema. Where
        // the key is present, the protocol expects structuredContent that conforms to it in the
        // result, which is what data_result provides.
        if (!tool.output_schema.is_null()) entry["outputSchema"] = tool.output_schema;
        list.push_back(std::move(entry));
    }
    return list;
}

// A tool's failure is an ordinary result marked isError, not a JSON-RPC error, so that the model
// gets to read the text and can try something else. json::array is spelt out because bare braces
// around one JSON value can end up as that value itself instead of a list of one.
json failed_tool_result(const std::string& text) {
    return {{"content", json::array({text_content(text)})}, {"isError", true}};
}

// A successful action has already built the whole result, so it goes on untouched; only a failure
// is wrapped here, with its message brought onto one line. The pictures an action leaves in
// context are not looked at and remain for the caller to send.
json run_tool(const Tool& tool, const json& arguments, ToolContext& context) {
    front::Expected<json> result = tool.action(arguments, context);
    if (!result) return failed_tool_result(front::one_line_message(result.failure().message));
    // result is a local that is no longer needed; without the move the whole JSON tree would be
    // copied.
    return std::move(*result);
}

}  // namespace mcp
