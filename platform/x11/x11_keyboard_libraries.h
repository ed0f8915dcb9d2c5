// The keyboard's libraries (xkbcommon, xkbcommon-x11, XCB's XKB and XInput),
// as the installed program reaches them: through the keyboard module, which
// the first call of any of their functions loads. A command that presses no
// key (move, cursor, a click without modifiers) so never loads them: four of
// the fourteen libraries of a one-shot start, 0.4 ms.
//
// The module is linked to the libraries themselves, shared, so that their
// updates reach it, and a package that holds it depends on them; it holds
// nothing but the table of their functions below. The program calls them by
// their own names (x11_keyboard_loaded.cpp forwards each to the table), and
// the tests, linked to the libraries, call them directly.
#pragma once

#include <cstdint>

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/x11/x11_xkb_protocol.h"

// Every function of the libraries that the program calls: its result, name,
// parameters and the arguments that pass them on.
#define MORVIK_KEYBOARD_FUNCTIONS(F)                                                                                  \
    F(xkb_context*, xkb_context_new, (xkb_context_flags flags), (flags))                                            \
    F(void, xkb_context_unref, (xkb_context * context), (context))                                                  \
    F(void, xkb_keymap_unref, (xkb_keymap * keymap), (keymap))                                                      \
    F(xkb_keycode_t, xkb_keymap_min_keycode, (xkb_keymap * keymap), (keymap))                                       \
    F(xkb_keycode_t, xkb_keymap_max_keycode, (xkb_keymap * keymap), (keymap))                                       \
    F(int, xkb_keymap_key_get_syms_by_level,                                                                         \
      (xkb_keymap * keymap, xkb_keycode_t key, xkb_layout_index_t layout, xkb_level_index_t level,                   \
       const xkb_keysym_t** syms_out),                                                                               \
      (keymap, key, layout, level, syms_out))                                                                        \
    F(xkb_mod_index_t, xkb_keymap_mod_get_index, (xkb_keymap * keymap, const char* name), (keymap, name))           \
    F(xkb_keysym_t, xkb_keysym_from_name, (const char* name, xkb_keysym_flags flags), (name, flags))                \
    F(uint32_t, xkb_keysym_to_utf32, (xkb_keysym_t keysym), (keysym))                                               \
    F(xkb_keysym_t, xkb_utf32_to_keysym, (uint32_t ucs), (ucs))                                                     \
    F(xkb_state*, xkb_state_new, (xkb_keymap * keymap), (keymap))                                                   \
    F(void, xkb_state_unref, (xkb_state * state), (state))                                                          \
    F(xkb_layout_index_t, xkb_state_key_get_layout, (xkb_state * state, xkb_keycode_t key), (state, key))           \
    F(xkb_keysym_t, xkb_state_key_get_one_sym, (xkb_state * state, xkb_keycode_t key), (state, key))                \
    F(xkb_mod_mask_t, xkb_state_serialize_mods, (xkb_state * state, xkb_state_component components),               \
      (state, components))                                                                                           \
    F(xkb_state_component, xkb_state_update_key, (xkb_state * state, xkb_keycode_t key, xkb_key_direction direction), \
      (state, key, direction))                                                                                       \
    F(xkb_state_component, xkb_state_update_mask,                                                                    \
      (xkb_state * state, xkb_mod_mask_t depressed_mods, xkb_mod_mask_t latched_mods, xkb_mod_mask_t locked_mods,   \
       xkb_layout_index_t depressed_layout, xkb_layout_index_t latched_layout, xkb_layout_index_t locked_layout),   \
      (state, depressed_mods, latched_mods, locked_mods, depressed_layout, latched_layout, locked_layout))           \
    F(int, xkb_x11_setup_xkb_extension,                                                                              \
      (xcb_connection_t * connection, uint16_t major_xkb_version, uint16_t minor_xkb_version,                        \
       xkb_x11_setup_xkb_extension_flags flags, uint16_t * major_xkb_version_out, uint16_t * minor_xkb_version_out, \
       uint8_t * base_event_out, uint8_t * base_error_out),                                                          \
      (connection, major_xkb_version, minor_xkb_version, flags, major_xkb_version_out, minor_xkb_version_out,       \
       base_event_out, base_error_out))                                                                              \
    F(int32_t, xkb_x11_get_core_keyboard_device_id, (xcb_connection_t * connection), (connection))                  \
    F(xkb_keymap*, xkb_x11_keymap_new_from_device,                                                                   \
      (xkb_context * context, xcb_connection_t * connection, int32_t device_id, xkb_keymap_compile_flags flags),    \
      (context, connection, device_id, flags))                                                                       \
    F(xcb_xkb_get_map_cookie_t, xcb_xkb_get_map,                                                                     \
      (xcb_connection_t * c, xcb_xkb_device_spec_t deviceSpec, uint16_t full, uint16_t partial, uint8_t firstType,   \
       uint8_t nTypes, xcb_keycode_t firstKeySym, uint8_t nKeySyms, xcb_keycode_t firstKeyAction,                    \
       uint8_t nKeyActions, xcb_keycode_t firstKeyBehavior, uint8_t nKeyBehaviors, uint16_t virtualMods,             \
       xcb_keycode_t firstKeyExplicit, uint8_t nKeyExplicit, xcb_keycode_t firstModMapKey, uint8_t nModMapKeys,      \
       xcb_keycode_t firstVModMapKey, uint8_t nVModMapKeys),                                                         \
      (c, deviceSpec, full, partial, firstType, nTypes, firstKeySym, nKeySyms, firstKeyAction, nKeyActions,          \
       firstKeyBehavior, nKeyBehaviors, virtualMods, firstKeyExplicit, nKeyExplicit, firstModMapKey, nModMapKeys,    \
       firstVModMapKey, nVModMapKeys))                                                                               \
    F(xcb_xkb_get_map_reply_t*, xcb_xkb_get_map_reply,                                                               \
      (xcb_connection_t * c, xcb_xkb_get_map_cookie_t cookie, xcb_generic_error_t * *e), (c, cookie, e))            \
    F(xcb_void_cookie_t, xcb_xkb_set_map_checked,                                                                    \
      (xcb_connection_t * c, xcb_xkb_device_spec_t deviceSpec, uint16_t present, uint16_t flags,                     \
       xcb_keycode_t minKeyCode, xcb_keycode_t maxKeyCode, uint8_t firstType, uint8_t nTypes,                        \
       xcb_keycode_t firstKeySym, uint8_t nKeySyms, uint16_t totalSyms, xcb_keycode_t firstKeyAction,                \
       uint8_t nKeyActions, uint16_t totalActions, xcb_keycode_t firstKeyBehavior, uint8_t nKeyBehaviors,            \
       uint8_t totalKeyBehaviors, xcb_keycode_t firstKeyExplicit, uint8_t nKeyExplicit, uint8_t totalKeyExplicit,    \
       xcb_keycode_t firstModMapKey, uint8_t nModMapKeys, uint8_t totalModMapKeys, xcb_keycode_t firstVModMapKey,    \
       uint8_t nVModMapKeys, uint8_t totalVModMapKeys, uint16_t virtualMods, const void* values),                    \
      (c, deviceSpec, present, flags, minKeyCode, maxKeyCode, firstType, nTypes, firstKeySym, nKeySyms, totalSyms,   \
       firstKeyAction, nKeyActions, totalActions, firstKeyBehavior, nKeyBehaviors, totalKeyBehaviors,                \
       firstKeyExplicit, nKeyExplicit, totalKeyExplicit, firstModMapKey, nModMapKeys, totalModMapKeys,               \
       firstVModMapKey, nVModMapKeys, totalVModMapKeys, virtualMods, values))                                        \
    F(xcb_xkb_get_state_cookie_t, xcb_xkb_get_state, (xcb_connection_t * c, xcb_xkb_device_spec_t deviceSpec),      \
      (c, deviceSpec))                                                                                               \
    F(xcb_xkb_get_state_reply_t*, xcb_xkb_get_state_reply,                                                           \
      (xcb_connection_t * c, xcb_xkb_get_state_cookie_t cookie, xcb_generic_error_t * *e), (c, cookie, e))          \
    F(xcb_void_cookie_t, xcb_xkb_select_events_aux,                                                                  \
      (xcb_connection_t * c, xcb_xkb_device_spec_t deviceSpec, uint16_t affectWhich, uint16_t clear,                 \
       uint16_t selectAll, uint16_t affectMap, uint16_t map, const xcb_xkb_select_events_details_t* details),        \
      (c, deviceSpec, affectWhich, clear, selectAll, affectMap, map, details))                                       \
    F(xcb_input_xi_query_version_cookie_t, xcb_input_xi_query_version,                                               \
      (xcb_connection_t * c, uint16_t major_version, uint16_t minor_version), (c, major_version, minor_version))     \
    F(xcb_input_xi_query_version_reply_t*, xcb_input_xi_query_version_reply,                                         \
      (xcb_connection_t * c, xcb_input_xi_query_version_cookie_t cookie, xcb_generic_error_t * *e), (c, cookie, e)) \
    F(xcb_input_xi_get_client_pointer_cookie_t, xcb_input_xi_get_client_pointer,                                     \
      (xcb_connection_t * c, xcb_window_t window), (c, window))                                                      \
    F(xcb_input_xi_get_client_pointer_reply_t*, xcb_input_xi_get_client_pointer_reply,                               \
      (xcb_connection_t * c, xcb_input_xi_get_client_pointer_cookie_t cookie, xcb_generic_error_t * *e),            \
      (c, cookie, e))                                                                                                \
    F(xcb_input_xi_query_device_cookie_t, xcb_input_xi_query_device,                                                 \
      (xcb_connection_t * c, xcb_input_device_id_t deviceid), (c, deviceid))                                         \
    F(xcb_input_xi_query_device_reply_t*, xcb_input_xi_query_device_reply,                                           \
      (xcb_connection_t * c, xcb_input_xi_query_device_cookie_t cookie, xcb_generic_error_t * *e), (c, cookie, e))  \
    F(xcb_input_xi_device_info_iterator_t, xcb_input_xi_query_device_infos_iterator,                                 \
      (const xcb_input_xi_query_device_reply_t* R), (R))                                                             \
    F(void, xcb_input_xi_device_info_next, (xcb_input_xi_device_info_iterator_t * i), (i))                          \
    F(xcb_input_xi_get_property_cookie_t, xcb_input_xi_get_property,                                                 \
      (xcb_connection_t * c, xcb_input_device_id_t deviceid, uint8_t _delete, xcb_atom_t property, xcb_atom_t type, \
       uint32_t offset, uint32_t len),                                                                               \
      (c, deviceid, _delete, property, type, offset, len))                                                           \
    F(xcb_input_xi_get_property_reply_t*, xcb_input_xi_get_property_reply,                                           \
      (xcb_connection_t * c, xcb_input_xi_get_property_cookie_t cookie, xcb_generic_error_t * *e), (c, cookie, e))  \
    F(void*, xcb_input_xi_get_property_items, (const xcb_input_xi_get_property_reply_t* R), (R))

extern "C" {

// Changes whenever the table changes: a module of another version is refused.
inline constexpr uint32_t keyboard_module_version = 2;

// The module's file name, beside the capture module, and its one exported symbol.
#define MORVIK_KEYBOARD_MODULE_FILE "morvik-input-keyboard.so"
// The loader asks for this symbol by its text, so the compiler cannot check it against the
// function that x11_keyboard_module.cpp defines. The two must stay letter for letter the same, and
// that function must stay extern "C", since a mangled C++ name would not match. If only one side
// is renamed, both still build, and the program ends with status 1 at its first call of a keyboard
// function, when load_module gets no entry. The signature is unchecked too: load_module casts the
// address to morvik_keyboard_module_function, so a change of parameters or result has to be made
// in both places.
#define MORVIK_KEYBOARD_MODULE_ENTRY "morvik_keyboard_module"

// The functions, each under its own name.
struct morvik_keyboard_functions {
// Turns one row of the table into one function pointer. The row F(void, xkb_context_unref,
// (xkb_context * context), (context)) becomes the field void(*xkb_context_unref)(xkb_context *
// context). The parameters sit in their own parentheses in the row, so that their commas do not
// split them into several macro arguments, and those same parentheses then serve as the parameter
// list. The last argument is unused here: the forwarders need it, where the same row ends in
// keyboard_functions().xkb_context_unref (context). They find the field by the function's name, so
// the field has to carry exactly that name.
#define MORVIK_KEYBOARD_FIELD(result, name, parameters, arguments) result(*name) parameters;
    // The fields stand in the order of the rows, and the module fills its table by position from
    // the same rows, so within one build each pointer lands in its own field. Between a program
    // and a module built from different rows nothing but the version number tells them apart: with
    // a row inserted in the middle, each later field moves by one pointer, and a call through it
    // would reach another function with the wrong arguments. So adding, removing, reordering or
    // retyping a row calls for a new keyboard_module_version. One new row is enough to give the
    // field, the module's address and the forwarder.
    MORVIK_KEYBOARD_FUNCTIONS(MORVIK_KEYBOARD_FIELD)
#undef MORVIK_KEYBOARD_FIELD
};

// The symbol the module exports: its table, or null for another version.
typedef const morvik_keyboard_functions* (*morvik_keyboard_module_function)(uint32_t version);

}  // extern "C"
