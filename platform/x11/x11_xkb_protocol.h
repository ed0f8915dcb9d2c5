// <xcb/xkb.h> for C++. The XKB protocol header names a structure member
// "explicit", a C++ keyword, so the member is read as explicit_ here; the
// macro that renames it is one that clang warns of, and lives only while the
// header is read.
#pragma once

#include <xcb/xcb.h>

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
