/*
 * Answers queries about display size, permissions and pointer position with one reply line each.
 */
#include "front/desktop_info.h"

#include <cstdint>

#include "front/pointer_commands.h"
#include "front/report.h"
#include "platform/desktop.h"

void write_info_line() {
    platform::Size display = platform::main_display_size();
    bool screen = platform::screen_capture_allowed();
    bool trusted = platform::accessibility_trusted();
    reply(R"({"width":%d,"height":%d,"accessibility":%s,"screen":%s,"serve":true})",
          static_cast<int32_t>(display.width), static_cast<int32_t>(display.height),
          trusted ? "true" : "false", screen ? "true" : "false");
}

// The info line comes last, so it carries the permission states as read after both requests.
void write_permissions() {
    platform::prompt_accessibility();
    platform::request_screen_capture();
    write_info_line();
}

void write_pointer_line() {
    platform::Point at = known_pointer_location();
    // The casts drop the fraction: 12.9 gives 12 and -0.5 gives 0.
    reply("%d %d", static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
}
