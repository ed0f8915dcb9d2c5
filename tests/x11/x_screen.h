// The screen that a display's name points to (":N.1" is the second of
// display N), as our X clients and the tests' own connections use it.
#pragma once

#include <xcb/xcb.h>

namespace x11_test {

// number as xcb_connect gave it; the last screen when there are fewer.
inline xcb_screen_t* named_screen(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number && screens.rem > 1; ++i) xcb_screen_next(&screens);
    return screens.data;
}

}  // namespace x11_test
