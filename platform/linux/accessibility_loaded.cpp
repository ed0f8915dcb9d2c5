// The accessibility tree as the program reads it: through the accessibility
// module, loaded at the first request, with what it needs of the desktop
// taken from the backend's table.
#include <optional>
#include <string>

#include "platform/accessibility.h"
#include "platform/backend/backend.h"
#include "platform/desktop_windows.h"
#include "platform/linux/accessibility/atspi_module.h"
#include "platform/linux/module_places.h"
#include "platform/messages.h"

namespace platform {

namespace {

struct LoadedReader {
    morvik_read_elements_function read = nullptr;
    std::string why;  // when it could not be loaded
};

LoadedReader load_reader() {
    constexpr const char* what = messages::accessibility_module_name.french;
    LoadedReader loaded;
    std::optional<OpenedModule> module =
        open_module(MORVIK_ACCESSIBILITY_MODULE_FILE, MORVIK_ACCESSIBILITY_MODULE_ENTRY, what, loaded.why);
    if (!module) return loaded;
    auto entry = reinterpret_cast<morvik_accessibility_module_function>(module->entry);
    loaded.read = entry != nullptr ? entry(accessibility_module_version) : nullptr;
    if (loaded.read == nullptr) loaded.why = close_other_version(*module, what);
    return loaded;
}

void take_element(void* context, const morvik_element* element) {
    static_cast<AccessibleElements*>(context)->elements.push_back(
        {element->role, element->name, element->text, element->states,
         {element->x, element->y, element->width, element->height}, element->window_relative != 0});
}

// Where a toolkit's window-relative extents start: the window of that
// process and title as the desktop's window list has it.
int origin_of_window(int32_t pid, const char* title, double* x, double* y) {
    std::optional<Point> origin = window_origin(pid, title);
    if (!origin) return 0;
    *x = origin->x;
    *y = origin->y;
    return 1;
}

}  // namespace

ElementsReading read_accessible_elements(ElementScope scope, size_t cap, ElementBounds on_screen) {
    static const LoadedReader reader = load_reader();
    ElementsReading reading;
    if (reader.read == nullptr) {
        reading.failure = reader.why;
        return reading;
    }
    const morvik_desktop_backend& desktop = backend();
    AccessibleElements elements;
    morvik_elements_query query{};
    query.scope = static_cast<int32_t>(scope);
    query.cap = static_cast<uint32_t>(cap);
    query.screen_x = on_screen.x;
    query.screen_y = on_screen.y;
    query.screen_width = on_screen.width;
    query.screen_height = on_screen.height;
    // Only X11 toolkits give screen coordinates; on Wayland a client knows no more than its window.
    query.extents_window_relative = std::string(desktop.name) == "x11" ? 0 : 1;
    desktop.accessibility_screen_origin(&query.origin_x, &query.origin_y);
    query.window_origin = origin_of_window;
    query.read_bus_hint = desktop.read_accessibility_bus_hint;
    query.write_bus_hint = desktop.write_accessibility_bus_hint;
    query.context = &elements;
    query.element = take_element;
    morvik_elements_answer answer{};
    char failure[1024] = "";
    if (reader.read(&query, &answer, {failure, sizeof failure}) != 0) {
        reading.failure = failure;
        return reading;
    }
    if (answer.has_focused != 0) elements.focused = answer.focused;
    elements.capped = answer.capped != 0;
    reading.elements = std::move(elements);
    return reading;
}

}  // namespace platform
