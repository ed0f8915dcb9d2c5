// Checking tool arguments against the JSON Schema that the tool publishes,
// so that what a client is told and what the server accepts cannot differ.
#pragma once

#include <optional>
#include <string>

#include "front/mcp/protocol.h"

namespace mcp {

// The keywords our schemas use: type (object, array, integer, number, string,
// boolean), properties, required, additionalProperties false,
// dependentRequired, enum, minimum, maximum, minLength, minItems, maxItems,
// items, and anyOf of alternatives of different types.
// Others are not checked. None when value conforms, else why not, in French,
// naming the argument.
std::optional<std::string> schema_violation(const json& schema, const json& value);

// Whether the value is a JSON number with no fractional part.
bool is_whole_number(const json& value);

}  // namespace mcp
