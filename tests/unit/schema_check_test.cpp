#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "front/mcp/schema_check.h"
#include "front/mcp/tools.h"
#include "tests/case_name.h"

namespace {

using namespace mcp;

struct ArgumentsCase {
    const char* name;
    const char* tool;
    // JSON text, parsed in the test body; it has to be well formed, since a parse error would
    // throw before the schema is reached.
    const char* arguments;
    // No value means that the arguments are accepted; otherwise this is the whole message,
    // compared word for word.
    std::optional<std::string> violation;
};

class ToolArguments : public testing::TestWithParam<ArgumentsCase> {};

// The schemas that tools/list publishes are the ones the calls are held to.
TEST_P(ToolArguments, AreHeldToTheToolsOwnSchema) {
    const ArgumentsCase& c = GetParam();
    const Tool* tool = find_tool(c.tool);
    // A misspelt tool name in a row ends the test here, before the pointer is used.
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(schema_violation(tool->input_schema, json::parse(c.arguments)), c.violation);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ToolArguments,
    testing::Values(
        ArgumentsCase{"nothing_needed", "screenshot", "{}", std::nullopt},
        ArgumentsCase{"unknown_argument", "screenshot", R"({"scale":2})", "argument inconnu : scale"},
        ArgumentsCase{"full_click", "click",
                      R"({"x":3,"y":4,"button":"forward","count":3,"modifiers":["ctrl","shift"],"look":true})",
                      std::nullopt},
        ArgumentsCase{"whole_float_is_an_integer", "click", R"({"x":3.0,"y":4})", std::nullopt},
        ArgumentsCase{"fraction_is_not", "click", R"({"x":3.5,"y":4})", "x : un entier attendu"},
        ArgumentsCase{"text_is_not_a_number", "click", R"({"x":"3","y":4})", "x : un entier attendu"},
        ArgumentsCase{"negative", "mouse_move", R"({"x":-1,"y":4})", "x : au moins 0"},
        ArgumentsCase{"x_without_y", "click", R"({"x":3})", "x demande aussi y"},
        ArgumentsCase{"y_without_x", "scroll", R"({"y":3,"direction":"up","amount":1})", "y demande aussi x"},
        ArgumentsCase{"required", "key", R"({"repeat":2})", "argument manquant : keys"},
        ArgumentsCase{"move_x_without_y", "mouse_move", R"({"x":1})", "x demande aussi y"},
        ArgumentsCase{"element_in_place_of_a_point", "click", R"({"element":"2-5","count":2})", std::nullopt},
        ArgumentsCase{"empty_element", "mouse_move", R"({"element":""})", "element : au moins 1 caractères attendus"},
        ArgumentsCase{"drag_through_elements", "drag", R"({"path":[{"element":"1-2"},[3,4]]})", std::nullopt},
        ArgumentsCase{"drag_point_of_neither_kind", "drag", R"({"path":["1-2",[3,4]]})", "path[0] : une liste attendu"},
        ArgumentsCase{"drag_element_misnamed", "drag", R"({"path":[{"id":"1-2"},[3,4]]})",
                      "argument manquant : element"},
        ArgumentsCase{"count_too_high", "click", R"({"count":4})", "count : au plus 3"},
        ArgumentsCase{"unknown_button", "click", R"({"button":"side"})",
                      "button : une valeur parmi left, right, middle, back, forward"},
        ArgumentsCase{"unknown_modifier", "click", R"({"modifiers":["shift","hyper"]})",
                      "modifiers[1] : une valeur parmi shift, ctrl, control, alt, option, super, cmd, command, meta"},
        ArgumentsCase{"modifiers_not_a_list", "drag", R"({"path":[[0,0],[1,1]],"modifiers":"ctrl"})",
                      "modifiers : une liste attendu"},
        ArgumentsCase{"path_of_one_point", "drag", R"({"path":[[0,0]]})", "path : au moins 2 éléments attendus"},
        ArgumentsCase{"point_of_three", "drag", R"({"path":[[0,0],[1,2,3]]})",
                      "path[1] : au plus 2 éléments attendus"},
        ArgumentsCase{"point_not_a_number", "drag", R"({"path":[[0,0],[1,null]]})",
                      "path[1][1] : un entier attendu"},
        ArgumentsCase{"look_not_a_boolean", "type", R"({"text":"a","look":1})", "look : un booléen attendu"},
        ArgumentsCase{"empty_text_is_typed", "type", R"({"text":""})", std::nullopt},
        ArgumentsCase{"empty_combination", "key", R"({"keys":""})", "keys : au moins 1 caractères attendus"},
        ArgumentsCase{"one_character_combination", "key", R"({"keys":"é"})", std::nullopt},
        ArgumentsCase{"duration_too_long", "hold_key", R"({"keys":"a","duration":61})", "duration : au plus 60"},
        ArgumentsCase{"duration_fraction", "wait", R"({"duration":0.25})", std::nullopt},
        ArgumentsCase{"region_of_three", "zoom", R"({"region":[0,0,1]})", "region : au moins 4 éléments attendus"}),
    case_name<ArgumentsCase>);

// The value decides, not how it is stored: 7.0 is whole although it is a floating-point number.
// Text, booleans and null are refused even where they could be converted.
TEST(WholeNumber, OnlyNumbersWithoutFraction) {
    EXPECT_TRUE(is_whole_number(json(7)));
    EXPECT_TRUE(is_whole_number(json(-7)));
    EXPECT_TRUE(is_whole_number(json(7.0)));
    // The largest unsigned 64-bit value, which a signed 64-bit integer can't hold.
    EXPECT_TRUE(is_whole_number(json(18446744073709551615u)));
    EXPECT_FALSE(is_whole_number(json(7.25)));
    EXPECT_FALSE(is_whole_number(json("7")));
    EXPECT_FALSE(is_whole_number(json(true)));
    EXPECT_FALSE(is_whole_number(json(nullptr)));
}

}  // namespace
