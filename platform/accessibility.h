// The accessibility tree of the desktop's applications, as the core reads it:
// the elements of the active window (or of every window, or the focused one
// alone) that are shown on the screen, each with its role, name, text, a few
// states and its bounds in the desktop's coordinates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class ElementScope { active_window, all_windows, focused_only };

// The states that an element may carry, as bits.
enum ElementState : uint32_t {
    element_focused = 1u << 0,
    element_checked = 1u << 1,
    element_selected = 1u << 2,
    element_expanded = 1u << 3,
    element_editable = 1u << 4,
    element_disabled = 1u << 5,
};

struct ElementBounds {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct AccessibleElement {
    std::string role;  // as the tree names it: "push button", "entry", "check box"…
    std::string name;
    std::string text;  // what it holds, at most 200 characters; never a password's
    uint32_t states = 0;
    ElementBounds bounds;
    // The toolkit gave window-relative bounds and the desktop did not say
    // where the window is: bounds are relative to its window's corner.
    bool window_relative = false;
};

struct AccessibleElements {
    std::vector<AccessibleElement> elements;
    std::optional<size_t> focused;  // the index of the element with the keyboard focus
    bool capped = false;            // more elements were there than the cap
};

// The elements in the tree's order, at most cap of them; on_screen is the
// main display's area, outside which elements are left out. The failure in
// French when the tree cannot be read (no accessibility bus, no desktop
// that has one).
struct ElementsReading {
    std::optional<AccessibleElements> elements;
    std::string failure;
    bool unsupported = false;  // the desktop has no accessibility tree at all
};
ElementsReading read_accessible_elements(ElementScope scope, size_t cap, ElementBounds on_screen);

}  // namespace platform
