// The XKB protocol header, made usable from C++: it names a structure member
// "explicit", which is a C++ keyword.
#pragma once

#include <xcb/xcb.h>

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
