/*
 * Keeps a place for each output of the connection, filled in by xdg_output events, and derives
 * from the places the main output and the rectangle around them all. main_output brings the list
 * in line with the connection's outputs and waits for the events of new ones before it chooses.
 * layout_bounds only reads what the listeners have stored, so it is as fresh as the last events
 * handled.
 */
#include "platform/wayland/wayland_main_output.h"

#include <algorithm>

#include "platform/messages.h"

namespace wayland {

namespace {

// Position and size are taken as they come: a round trip later they are whole.
void set_area(OutputPlace& place, const OutputArea& area) {
    // The counter belongs to the connection and is shared by the places; an event that repeats the
    // known area leaves it alone.
    if (place.area == area) return;
    place.area = area;
    ++*place.layout_changes;
}

void on_position(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto& place = *static_cast<OutputPlace*>(data);
    // Each event brings half of the area and the other half is kept, so an output that both moves
    // and changes size counts as two changes.
    set_area(place, {x, y, place.area.width, place.area.height});
}

void on_size(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto& place = *static_cast<OutputPlace*>(data);
    set_area(place, {place.area.x, place.area.y, width, height});
}

void on_done(void*, zxdg_output_v1*) {}

void on_name(void* data, zxdg_output_v1*, const char* name) { static_cast<OutputPlace*>(data)->name = name; }

void on_description(void*, zxdg_output_v1*, const char*) {}

// libwayland calls the entry of each event that arrives and aborts on a null one, so the events of
// no interest have empty functions.
constexpr zxdg_output_v1_listener place_listener{on_position, on_size, on_done, on_name, on_description};

bool has_place(const OutputPlaces& places, wl_output* output) {
    return std::any_of(places.places.begin(), places.places.end(),
                       [output](const std::unique_ptr<OutputPlace>& place) { return place->output == output; });
}

bool has_output(const Connection& connection, wl_output* output) {
    return std::any_of(connection.outputs.begin(), connection.outputs.end(),
                       [output](const std::unique_ptr<OutputGlobal>& global) { return global->output.get() == output; });
}

// Places for new outputs, none for those gone; true when a new one needs its events.
bool follow_outputs(Connection& connection, OutputPlaces& places) {
    // The stored output pointer is only compared, not followed, so the output behind it may
    // already be destroyed.
    std::erase_if(places.places,
                  [&connection](const std::unique_ptr<OutputPlace>& place) { return !has_output(connection, place->output); });
    bool added = false;
    for (const std::unique_ptr<OutputGlobal>& global : connection.outputs) {
        if (has_place(places, global->output.get())) continue;
        auto place = std::make_unique<OutputPlace>();
        place->output = global->output.get();
        place->global = global->global;
        // Events write through this pointer, so the connection has to stay where it is for as long
        // as the places exist.
        place->layout_changes = &connection.layout_changes;
        place->xdg.reset(zxdg_output_manager_v1_get_xdg_output(connection.xdg_output_manager.get(), place->output));
        // The listener keeps the address of the place itself, which is on the heap and does not
        // move when the vector grows.
        zxdg_output_v1_add_listener(place->xdg.get(), &place_listener, place.get());
        places.places.push_back(std::move(place));
        added = true;
    }
    places.outputs_seen = connection.outputs_changed;
    return added;
}

}  // namespace

std::optional<MainOutput> main_output(Connection& connection, OutputPlaces& places, std::string& why) {
    // Outputs announced at the connection's start count as a change: with
    // none, there is nothing to follow.
    if (places.outputs_seen != connection.outputs_changed)
        if (follow_outputs(connection, places) && !round_trip(connection, why)) return std::nullopt;
    const OutputPlace* main = nullptr;
    for (const std::unique_ptr<OutputPlace>& place : places.places) {
        // An output without a size yet cannot be chosen. Among the others the one at 0,0 wins
        // wherever it stands in the list, and without such a one the first does.
        if (place->area.width <= 0 || place->area.height <= 0) continue;
        if (place->area.x == 0 && place->area.y == 0) {
            main = place.get();
            break;
        }
        if (main == nullptr) main = place.get();
    }
    if (main == nullptr) {
        why = messages::wayland_no_screen.french;
        return std::nullopt;
    }
    return MainOutput{main->output, main->area, main->global};
}

OutputArea layout_bounds(const OutputPlaces& places) {
    // The first output with a size sets the edges, so a layout that starts at x 1920 is not
    // stretched back to 0. For 1920x1080 at -1920,0 and 2560x1440 at 0,0 the result is 4480x1440
    // at -1920,0; with no sized output it is all zeros.
    bool any = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    for (const std::unique_ptr<OutputPlace>& place : places.places) {
        const OutputArea& area = place->area;
        if (area.width <= 0 || area.height <= 0) continue;
        left = any ? std::min(left, area.x) : area.x;
        top = any ? std::min(top, area.y) : area.y;
        right = any ? std::max(right, area.x + area.width) : area.x + area.width;
        bottom = any ? std::max(bottom, area.y + area.height) : area.y + area.height;
        any = true;
    }
    return OutputArea{left, top, right - left, bottom - top};
}

}  // namespace wayland
