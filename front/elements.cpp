/*
 * Reads the desktop's accessible elements, gives each an id, and later turns such an id into the
 * point at the element's centre. One list is remembered for the whole process: each successful
 * read_elements replaces it, and element_center searches only there, so ids of earlier lists stop
 * working. Both take the same mutex. elements_json uses none of that state and writes just the
 * list it is given.
 */
#include "front/elements.h"

#include <mutex>
#include <optional>
#include <utility>

#include "platform/messages.h"

namespace front {

namespace {

// The last list read, for the points given by id.
struct Remembered {
    // Guards the three fields below; ids[i] names elements[i], so the two vectors must be replaced
    // together.
    std::mutex lock;
    uint64_t generation = 0;
    std::vector<std::string> ids;
    std::vector<platform::AccessibleElement> elements;
};

// Built at first use, which the language makes thread-safe for a local static.
Remembered& remembered() {
    static Remembered last;
    return last;
}

// "GENERATION-NUMBER": short, and never the id of an element of another list.
std::string id_of(uint64_t generation, size_t index) {
    // Numbers count from 1: index 0 of generation 3 is "3-1".
    return std::to_string(generation) + "-" + std::to_string(index + 1);
}

// The order here is the order of the words in the JSON.
constexpr std::pair<uint32_t, const char*> state_words[] = {
    {platform::element_focused, "focused"},   {platform::element_checked, "checked"},
    {platform::element_selected, "selected"}, {platform::element_expanded, "expanded"},
    {platform::element_editable, "editable"}, {platform::element_disabled, "disabled"},
};

}  // namespace

Expected<ElementList> read_elements(platform::ElementScope scope) {
    platform::Size display = platform::main_display_size();
    platform::ElementsReading reading = platform::read_accessible_elements(
        scope, element_cap, {0, 0, static_cast<int32_t>(display.width), static_cast<int32_t>(display.height)});
    // Returns before the remembered list is touched, so after a failed reading the earlier ids
    // still work.
    if (!reading.elements)
        return Failure{reading.unsupported ? FailureKind::unsupported : FailureKind::desktop, reading.failure};
    Remembered& last = remembered();
    // Taken only after the reading, so a slow desktop does not hold up element_center.
    std::lock_guard<std::mutex> held(last.lock);
    ++last.generation;
    ElementList list{std::move(*reading.elements), {}};
    for (size_t i = 0; i < list.read.elements.size(); ++i) list.ids.push_back(id_of(last.generation, i));
    last.ids = list.ids;
    // A copy, as the list itself goes to the caller.
    last.elements = list.read.elements;
    return list;
}

Expected<platform::Point> element_center(const std::string& id) {
    Remembered& last = remembered();
    std::lock_guard<std::mutex> held(last.lock);
    for (size_t i = 0; i < last.ids.size(); ++i) {
        if (last.ids[i] != id) continue;
        const platform::AccessibleElement& element = last.elements[i];
        // Such bounds are not screen coordinates, so no point can be given for them.
        if (element.window_relative)
            return Failure{FailureKind::usage, messages::format(messages::element_window_relative, id)};
        // Dividing by 2.0 keeps the half: x 10 with width 5 gives 12.5.
        return platform::Point{element.bounds.x + element.bounds.width / 2.0,
                               element.bounds.y + element.bounds.height / 2.0};
    }
    return Failure{FailureKind::usage, messages::format(messages::element_unknown, id)};
}

nlohmann::json elements_json(const ElementList& list, const BoundsMapping& to_space) {
    nlohmann::json elements = nlohmann::json::array();
    for (size_t i = 0; i < list.read.elements.size(); ++i) {
        const platform::AccessibleElement& element = list.read.elements[i];
        nlohmann::json states = nlohmann::json::array();
        for (auto [bit, word] : state_words)
            if ((element.states & bit) != 0) states.push_back(word);
        platform::ElementBounds bounds = to_space(element.bounds);
        nlohmann::json one{{"id", list.ids[i]},
                           {"role", element.role},
                           {"name", element.name},
                           {"text", element.text},
                           {"states", std::move(states)},
                           {"bounds",
                            {{"x", bounds.x}, {"y", bounds.y}, {"width", bounds.width}, {"height", bounds.height}}}};
        // Present only when true; readers must take its absence as false.
        if (element.window_relative) one["window_relative"] = true;
        elements.push_back(std::move(one));
    }
    // focused is an index into the elements, written as that element's id, or as null when there
    // is none.
    nlohmann::json focused = list.read.focused ? nlohmann::json(list.ids[*list.read.focused]) : nlohmann::json(nullptr);
    return {{"elements", std::move(elements)}, {"focused", std::move(focused)}, {"capped", list.read.capped}};
}

}  // namespace front
