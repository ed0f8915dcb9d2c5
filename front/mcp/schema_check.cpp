/*
 * Walks a value and its schema together and stops at the first violation, returned as a finished
 * message. schema_violation starts check with an empty path; check settles type, enum and bounds,
 * then passes objects to check_object and lists to check_array, which call check again for their
 * members with a longer path. Only members that the schema describes are entered, so the depth of
 * the walk is set by the schema and not by the client's value. The schema itself is not verified:
 * a keyword holding the wrong kind of value would throw.
 */
#include "front/mcp/schema_check.h"

#include <cmath>

#include "platform/messages.h"

namespace mcp {

namespace {

// The object's member of that name, or null.
const json& member_or_none(const json& object, const char* name) {
    // A shared null stands for an absent member, so a reference can be returned. Looping over null
    // yields nothing, which lets callers iterate an absent "required" without a test.
    static const json none;
    auto found = object.find(name);
    return found == object.end() ? none : *found;
}

// The empty path is the whole value, which has no name of its own.
std::string where(const std::string& path) { return path.empty() ? "arguments" : path; }

// The French noun of each type, for the message.
const char* expected_type(const std::string& type) {
    if (type == "object") return messages::type_object.french;
    if (type == "array") return messages::type_list.french;
    if (type == "integer") return messages::type_integer.french;
    if (type == "number") return messages::type_number.french;
    if (type == "string") return messages::type_text.french;
    if (type == "boolean") return messages::type_boolean.french;
    return messages::type_other.french;
}

bool has_type(const json& value, const std::string& type) {
    if (type == "object") return value.is_object();
    if (type == "array") return value.is_array();
    if (type == "integer") return is_whole_number(value);
    if (type == "number") return value.is_number();
    if (type == "string") return value.is_string();
    if (type == "boolean") return value.is_boolean();
    // An unknown or empty type accepts anything, so an anyOf alternative without a type matches
    // every value.
    return true;
}

// Code points of UTF-8 text: every byte but the continuation bytes.
size_t characters(const std::string& text) {
    size_t count = 0;
    // Continuation bytes have the form 10xxxxxx. In "é", the bytes C3 A9, only C3 is counted,
    // which gives one character.
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string number_text(const json& bound) {
    return bound.is_number_float() ? json(bound.get<double>()).dump() : bound.dump();
}

std::optional<std::string> check(const json& schema, const json& value, const std::string& path);

std::optional<std::string> check_object(const json& schema, const json& value, const std::string& path) {
    // Looked up in place: a call checks its arguments against the schema every time.
    const json& properties = member_or_none(schema, "properties");
    // Missing members are reported before any present member is checked.
    for (const json& name : member_or_none(schema, "required"))
        if (!value.contains(name.get<std::string>())) return messages::format(messages::argument_missing, name.get<std::string>());
    // An absent keyword reads as null, which does not equal false, so the object stays open to
    // unknown members.
    bool closed = member_or_none(schema, "additionalProperties") == false;
    for (const auto& [name, member] : value.items()) {
        // Nested names are joined with dots: member "b" of "a" is reported as "a.b".
        std::string member_path = path.empty() ? name : path + "." + name;
        auto property = properties.is_object() ? properties.find(name) : properties.end();
        if (property == properties.end()) {
            if (closed) return messages::format(messages::argument_unknown, member_path);
            continue;
        }
        if (auto violation = check(*property, member, member_path)) return violation;
    }
    if (schema.contains("dependentRequired")) {
        for (const auto& [name, needed] : schema["dependentRequired"].items()) {
            // The rule binds only when the first member is present; its absence asks nothing of
            // the others.
            if (!value.contains(name)) continue;
            for (const json& other : needed)
                if (!value.contains(other.get<std::string>()))
                    return messages::format(messages::argument_needs_other, name, other.get<std::string>());
        }
    }
    return std::nullopt;
}

std::optional<std::string> check_array(const json& schema, const json& value, const std::string& path) {
    if (schema.contains("minItems") && value.size() < schema["minItems"].get<size_t>())
        return messages::format(messages::too_few_elements, where(path), schema["minItems"].dump());
    if (schema.contains("maxItems") && value.size() > schema["maxItems"].get<size_t>())
        return messages::format(messages::too_many_elements, where(path), schema["maxItems"].dump());
    if (!schema.contains("items")) return std::nullopt;
    // One items schema serves every element, and the index goes into the path, as in "region[2]".
    for (size_t i = 0; i < value.size(); ++i)
        if (auto violation = check(schema["items"], value[i], where(path) + "[" + std::to_string(i) + "]"))
            return violation;
    return std::nullopt;
}

std::optional<std::string> check(const json& schema, const json& value, const std::string& path) {
    // The first alternative of the value's type decides; of none, the first one's type is expected.
    if (schema.contains("anyOf")) {
        // The chosen alternative's verdict is final: later ones are not tried, and keywords
        // written beside anyOf are not looked at.
        for (const json& alternative : schema["anyOf"])
            if (has_type(value, alternative.value("type", ""))) return check(alternative, value, path);
        return messages::format(messages::type_expected, where(path),
                                expected_type(schema["anyOf"][0].value("type", "")));
    }
    if (schema.contains("type")) {
        std::string type = schema["type"].get<std::string>();
        if (!has_type(value, type)) return messages::format(messages::type_expected, where(path), expected_type(type));
    }
    if (schema.contains("enum")) {
        bool listed = false;
        std::string choices;
        // The loop runs to the end even after a match, since choices must list every value if the
        // check fails. Numbers compare by value, so 2.0 matches a listed 2.
        for (const json& choice : schema["enum"]) {
            listed = listed || choice == value;
            choices += (choices.empty() ? "" : ", ") + (choice.is_string() ? choice.get<std::string>() : choice.dump());
        }
        if (!listed) return messages::format(messages::value_not_listed, where(path), choices);
    }
    // Both bounds are inclusive: with a minimum of 0, the value 0 passes.
    if (value.is_number()) {
        double number = value.get<double>();
        if (schema.contains("minimum") && number < schema["minimum"].get<double>())
            return messages::format(messages::value_too_small, where(path), number_text(schema["minimum"]));
        if (schema.contains("maximum") && number > schema["maximum"].get<double>())
            return messages::format(messages::value_too_large, where(path), number_text(schema["maximum"]));
    }
    if (value.is_string() && schema.contains("minLength") &&
        characters(value.get_ref<const std::string&>()) < schema["minLength"].get<size_t>())
        return messages::format(messages::too_few_characters, where(path), schema["minLength"].dump());
    if (value.is_object()) return check_object(schema, value, path);
    if (value.is_array()) return check_array(schema, value, path);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> schema_violation(const json& schema, const json& value) { return check(schema, value, ""); }

bool is_whole_number(const json& value) {
    if (value.is_number_integer()) return true;
    if (!value.is_number_float()) return false;
    double number = value.get<double>();
    return std::isfinite(number) && std::floor(number) == number;
}

}  // namespace mcp
