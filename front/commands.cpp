/*
 * Carries out typed requests and turns their results into text for the host. run asks the
 * permission gate first when the request type posts input, then run_past_the_gate calls the
 * perform overload for the type held in the variant. An overload for input gives back an optional
 * failure and runs inside posting_input, which notes when it ended and closes its events; the
 * others give back a value or a failure, which as_outcome converts. The end time sits in an atomic
 * that ms_since_input reads. payload_of formats a success afterwards, without touching the
 * desktop.
 */
#include "front/commands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>

#include "front/elements.h"
#include "input/keys.h"
#include "input/pointer.h"
#include "front/result_json.h"
#include "input/text.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/events.h"
#include "platform/messages.h"

namespace front {

namespace {

using platform::MouseEventType;

// What input/ could not do: the desktop's failure.
std::optional<Failure> on_the_desktop(input::Failure failure) {
    // An empty input::Failure means success and stays none; otherwise its content moves into the
    // new failure.
    if (!failure) return std::nullopt;
    return Failure{FailureKind::desktop, std::move(*failure)};
}

// Where the pointer is now, on any display, not clamped.
Expected<platform::Point> known_pointer_location() {
    std::optional<platform::Point> at = platform::pointer_location();
    // A desktop that lets no client ask knows only where this process put it.
    if (!at)
        return Failure{
            FailureKind::desktop,
            messages::pointer_position_unknown.french};
    return *at;
}

// The requests that only read the desktop or its screen.

DesktopInfo perform(const Info&) {
    platform::Size display = platform::main_display_size();
    bool screen = platform::screen_capture_allowed();
    bool trusted = platform::accessibility_trusted();
    // Filled by position: the two permissions are both bool, so swapping them would still compile.
    return {static_cast<int32_t>(display.width), static_cast<int32_t>(display.height), trusted, screen};
}

// Both prompts come before the read, so the answer shows the permissions as they stand after
// asking.
DesktopInfo perform(const Permissions&) {
    platform::prompt_accessibility();
    platform::request_screen_capture();
    return perform(Info{});
}

Expected<platform::Point> perform(const Cursor&) { return known_pointer_location(); }

Expected<ShotPicture> perform(const Shot& shot) {
    return screen_shot(shot.region, shot.width, shot.height, shot.quality);
}

// screen_watch gives a failure or none; none becomes Done, since there is nothing to report.
Expected<Done> perform(const Watch& watch) {
    if (std::optional<Failure> failed = screen_watch(watch.width, watch.height)) return *failed;
    return Done{};
}

// The box's pixels as fractions of a display of that size; none when the box
// is empty or not all on it.
std::optional<capture::ShotRegion> fractions_of(const ScreenBox& box, platform::Size display) {
    // The sums are made in 64 bits because x and width may each be near the int32_t limit. A box
    // may touch the far edge: on a display 1920 wide, x 1820 with width 100 gives 1920 and passes,
    // while x 1821 is refused.
    if (box.width < 1 || box.height < 1 || box.x < 0 || box.y < 0 || box.x + int64_t{box.width} > display.width ||
        box.y + int64_t{box.height} > display.height)
        return std::nullopt;
    // Edges, not sizes: on 1920x1080 the box 480,270 of 960x540 becomes 0.25, 0.25, 0.75, 0.75.
    // The plain int sums cannot overflow here, as the test above has bounded them by the display.
    return capture::ShotRegion{box.x / display.width, box.y / display.height, (box.x + box.width) / display.width,
                               (box.y + box.height) / display.height};
}

// Rounded as the capture rounds fractions into its frames.
int32_t pixel_edge(double fraction, double extent) { return static_cast<int32_t>(std::lround(fraction * extent)); }

Expected<ScreenChangeSeen> perform(const Change& change) {
    // Read once, so that the box on its way in and the changed bounds on their way out are scaled
    // by the same size.
    platform::Size display = platform::main_display_size();
    // Keeps its default value when the request names no region.
    capture::ShotRegion region;
    if (change.region) {
        std::optional<capture::ShotRegion> within = fractions_of(*change.region, display);
        if (!within)
            return Failure{FailureKind::usage,
                           messages::format(messages::change_region_off_screen,
                                            std::to_string(static_cast<int32_t>(display.width)) + "x" +
                                                std::to_string(static_cast<int32_t>(display.height)))};
        region = *within;
    }
    Expected<capture::ScreenChange> seen = screen_change(region, change.timeout_ms);
    if (!seen) return seen.failure();
    // Without a change the bounds keep their initial value, and payload_of still prints them after
    // the leading 0.
    ScreenChangeSeen result{seen->changed, {}, seen->after_ms};
    if (seen->changed) {
        // Each edge is rounded on its own and the size is the difference, so the right edge does
        // not drift from rounding twice. A thin change can round to nothing, hence the minimum of
        // 1: at width 1920, edges 0.1001 and 0.1002 both round to 192, and the width becomes 1.
        int32_t left = pixel_edge(seen->bounds.left, display.width);
        int32_t top = pixel_edge(seen->bounds.top, display.height);
        result.bounds = {left, top, std::max(pixel_edge(seen->bounds.right, display.width) - left, 1),
                         std::max(pixel_edge(seen->bounds.bottom, display.height) - top, 1)};
    }
    return result;
}

Expected<SettleTime> perform(const Settle& settle) {
    Expected<int32_t> waited = screen_settle(settle.min, settle.calm, settle.max);
    if (!waited) return waited.failure();
    return SettleTime{*waited};
}

// The windows and the selections: what the desktop refused, as the core's failure.
Failure failure_of(const platform::DesktopRefusal& refusal) {
    // An unknown window is the caller's mistake, so it counts as usage. A kind without a case of
    // its own falls to the default and counts as a desktop failure.
    switch (refusal.kind) {
        case platform::DesktopRefusal::Kind::unknown_window:
            return {FailureKind::usage, refusal.message};
        case platform::DesktopRefusal::Kind::unsupported:
            return {FailureKind::unsupported, refusal.message};
        default:
            return {FailureKind::desktop, refusal.message};
    }
}

Expected<WindowList> perform(const ListWindows&) {
    // Filled in place by the platform call; on a refusal the list is dropped and only the failure
    // is returned.
    WindowList list;
    if (std::optional<platform::DesktopRefusal> refused = platform::list_windows(list.windows))
        return failure_of(*refused);
    return list;
}

Expected<Done> perform(const ActivateWindow& activate) {
    // An empty id is refused here, before the desktop is asked.
    if (activate.id.empty()) return Failure{FailureKind::usage, messages::activate_usage.french};
    if (std::optional<platform::DesktopRefusal> refused = platform::activate_window(activate.id))
        return failure_of(*refused);
    return Done{};
}

Expected<SelectionText> perform(const ReadSelection& read) {
    SelectionText selection;
    if (std::optional<platform::DesktopRefusal> refused = platform::read_selection(read.selection, selection.text))
        return failure_of(*refused);
    return selection;
}

// Checked whole first, as text to type is: nothing changes for bad text.
Expected<Done> perform(const WriteSelection& write) {
    // Because empty text is refused, this request cannot be used to clear a selection.
    if (write.text.empty()) return Failure{FailureKind::usage, messages::selection_text_empty.french};
    // The conversion serves only as a check: its result is discarded, and the UTF-8 text itself is
    // what gets written.
    if (!input::utf8_to_utf16(write.text.data(), write.text.size()))
        return Failure{FailureKind::usage, messages::invalid_utf8_text.french};
    if (std::optional<platform::DesktopRefusal> refused = platform::write_selection(write.selection, write.text))
        return failure_of(*refused);
    return Done{};
}

Expected<ElementList> perform(const Elements& elements) { return read_elements(elements.scope); }

// The requests that post input.

std::optional<Failure> perform(const Move& move) {
    return on_the_desktop(input::post_mouse(MouseEventType::moved, 0, 0, 0, input::clamp_to_display(move.to)));
}

std::optional<Failure> perform(const Click& click) {
    // A given point is clamped to the display. Without one the pointer's own position is used
    // unclamped, so the click lands where the pointer already is; only that lookup can fail, and
    // then nothing is posted.
    Expected<platform::Point> at = click.at ? input::clamp_to_display(*click.at) : known_pointer_location();
    if (!at) return at.failure();
    return on_the_desktop(input::click(*at, click.button, click.count, click.modifiers));
}

std::optional<Failure> perform(const MouseButton& press) {
    input::ButtonEvents button = input::events_of(press.button);
    // The event carries a position even though the request has none, so an unknown pointer
    // location fails before the button is touched.
    Expected<platform::Point> at = known_pointer_location();
    if (!at) return at.failure();
    return on_the_desktop(input::post_mouse(press.down ? button.down : button.up, button.number, 0, 1, *at));
}

std::optional<Failure> perform(const Drag& drag) {
    std::vector<platform::Point> path;
    path.reserve(drag.path.size());
    // Clamped point by point, so the path keeps its length and order.
    for (platform::Point at : drag.path) path.push_back(input::clamp_to_display(at));
    return on_the_desktop(input::drag(path, drag.modifiers, drag.progress));
}

std::optional<Failure> perform(const Scroll& scroll) {
    // Stays empty when the request gives no point. Unlike a click, this does not look up the
    // pointer, so an unknown position does not fail the request here.
    std::optional<platform::Point> over;
    if (scroll.over) over = input::clamp_to_display(*scroll.over);
    return on_the_desktop(input::scroll(over, scroll.notch, scroll.notches, scroll.modifiers));
}

// Parsed whole before any event, so that a bad part posts nothing.
Expected<input::Combination> combination_of(const std::string& text) {
    // Set by the parser when it finds a bad part; it becomes the message of the usage failure.
    std::string error;
    std::optional<input::Combination> combination = input::parse_combination(text.c_str(), error);
    if (!combination) return Failure{FailureKind::usage, std::move(error)};
    return std::move(*combination);
}

std::optional<Failure> perform(const KeyPress& press) {
    Expected<input::Combination> combination = combination_of(press.combination);
    if (!combination) return combination.failure();
    return on_the_desktop(input::press_combination(*combination, press.mode, press.count));
}

// Parses once and uses the same combination for press and release, with while_held running in
// between on this thread. If the press fails, while_held is not called and no release is posted
// here: posting_input abandons what was already pressed.
std::optional<Failure> perform(const KeyHold& hold) {
    Expected<input::Combination> combination = combination_of(hold.combination);
    if (!combination) return combination.failure();
    if (std::optional<Failure> failed =
            on_the_desktop(input::press_combination(*combination, input::PressMode::press_only, 1)))
        return failed;
    hold.while_held();
    return on_the_desktop(input::press_combination(*combination, input::PressMode::release_only, 1));
}

std::optional<Failure> perform(const TypeText& typing) {
    // Checked whole before the first key, so that bad text types nothing.
    std::optional<std::u16string> units = input::utf8_to_utf16(typing.text.data(), typing.text.size());
    if (!units) return Failure{FailureKind::usage, messages::invalid_utf8_text.french};
    return on_the_desktop(input::type_text(*units, typing.progress));
}

// Uptime ms when the last request that posts input ended; 0 before the first.
std::atomic<uint64_t> input_ended_ms{0};

// Whole milliseconds, the rest dropped: 1999999 ns gives 1.
uint64_t now_ms() { return platform::uptime_nanoseconds() / 1000000; }

// Runs one input request and closes its events in exactly one of two ways, abandon after a failure
// or finish after a success.
template <class R>
Outcome posting_input(const R& request) {
    std::optional<Failure> failed = perform(request);
    // Also after a failure: it may have posted some of its events.
    input_ended_ms = now_ms();
    if (failed) {
        // Failed after posting some of its events: nothing it pressed stays down.
        platform::abandon_command_events();
        return std::move(*failed);
    }
    // Not the abandon call: a key or button that keydown or mouse down pressed has to stay down
    // after its request succeeds.
    platform::finish_command_events();
    return Done{};
}

// Chosen over the plain overload below for an Expected, being the more specialised template; it
// unwraps the value or passes on the failure.
template <class T>
Outcome as_outcome(Expected<T> done) {
    if (!done) return done.failure();
    return std::move(*done);
}

// For a perform that cannot fail and returns its value directly, such as the one for Info.
template <class T>
Outcome as_outcome(T done) {
    return done;
}

}  // namespace

std::optional<uint64_t> ms_since_input() {
    // Loaded once and before the clock is read, so the zero test and the subtraction use the same
    // value, and a request that ends meanwhile cannot make the unsigned difference wrap.
    uint64_t ended = input_ended_ms;
    if (ended == 0) return std::nullopt;
    return now_ms() - ended;
}

std::optional<Failure> PermissionGate::check() {
    uint64_t now = now_ms();
    // With trust_ms_ 1000 and a positive answer at 5000, checks up to 5999 pass without a query
    // and 6000 asks again. With trust_ms_ 0 the comparison is never true, so each check asks.
    // Passing here does not renew trusted_at_, so steady use cannot stretch the trust.
    if (trusted_at_ != 0 && now - trusted_at_ < trust_ms_) return std::nullopt;
    if (platform::accessibility_trusted()) {
        trusted_at_ = now;
        return std::nullopt;
    }
    trusted_at_ = 0;
    return Failure{FailureKind::permission, messages::accessibility_permission.french};
}

Outcome run(const Request& request, PermissionGate& gate) {
    // Only the type held in the variant decides; the request's contents are not looked at.
    bool posts_input = std::visit([](const auto& r) { return std::decay_t<decltype(r)>::posts_input; }, request);
    if (posts_input) {
        if (std::optional<Failure> refused = gate.check()) return std::move(*refused);
    }
    return run_past_the_gate(request);
}

Outcome run_past_the_gate(const Request& request) {
    return std::visit(
        [](const auto& r) -> Outcome {
            // Decided at compile time because the two kinds of perform return different types, and
            // the branch not taken is not instantiated. A new request type needs posts_input and a
            // matching perform, or this visit does not compile.
            if constexpr (std::decay_t<decltype(r)>::posts_input)
                return posting_input(r);
            else
                return as_outcome(perform(r));
        },
        request);
}

// The view points into either result or formatted, so both must outlive it and stay unchanged
// while it is used.
std::string_view payload_of(const Result& result, std::string& formatted) {
    if (const ShotPicture* picture = std::get_if<ShotPicture>(&result)) return picture->text();
    // In the desktop's coordinates, as serve's other answers.
    if (const ElementList* list = std::get_if<ElementList>(&result)) {
        formatted = elements_json(*list, [](const platform::ElementBounds& bounds) { return bounds; }).dump();
        return formatted;
    }
    // Stays empty for a result that no branch matches, such as Done. The size suffices: the
    // longest info line is 92 characters, and six numbers take at most 61.
    char text[128] = "";
    if (const DesktopInfo* info = std::get_if<DesktopInfo>(&result)) {
        std::snprintf(text, sizeof text, R"({"width":%d,"height":%d,"accessibility":%s,"screen":%s,"serve":true})",
                      info->width, info->height, info->accessibility ? "true" : "false",
                      info->screen ? "true" : "false");
    } else if (const platform::Point* at = std::get_if<platform::Point>(&result)) {
        // Truncated toward zero.
        std::snprintf(text, sizeof text, "%d %d", static_cast<int32_t>(at->x), static_cast<int32_t>(at->y));
    } else if (const SettleTime* settled = std::get_if<SettleTime>(&result)) {
        std::snprintf(text, sizeof text, "%d", settled->waited_ms);
    } else if (const ScreenChangeSeen* seen = std::get_if<ScreenChangeSeen>(&result)) {
        // A change at 192,108 of size 5x4 seen after 30 ms gives "1 192 108 5 4 30".
        std::snprintf(text, sizeof text, "%d %d %d %d %d %d", seen->changed ? 1 : 0, seen->bounds.x, seen->bounds.y,
                      seen->bounds.width, seen->bounds.height, seen->after_ms);
    } else if (const WindowList* list = std::get_if<WindowList>(&result)) {
        formatted = json_line(windows_json(*list, desktop_bounds));
        return formatted;
    } else if (const SelectionText* selection = std::get_if<SelectionText>(&result)) {
        formatted = json_line(selection_json(*selection));
        return formatted;
    }
    formatted = text;
    return formatted;
}

}  // namespace front
