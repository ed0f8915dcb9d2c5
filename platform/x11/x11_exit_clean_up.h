// What the end of the process still owes the desktop, for a server that does
// not let the usual clean-up run (stopped, or too busy to answer): the keys
// and buttons to let go of, and the spare keys to put back.
//
// The usual clean-up (prepare_exit in x11_events.cpp) asks the server and
// waits for its answers, under the desktop's lock, which a thread waiting for
// an unresponsive server holds. So what is owed is also kept here, under a
// lock of its own that is never held while waiting for the server: a debt is
// noted as soon as its request has been sent, and forgotten only once the
// server has confirmed what paid it. From this record the end of the process
// sends the releases and the keymap as it was, without waiting for any answer,
// and keeps the connection open for the server to read them (see
// x11_connection_keeper.h).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/x11/x11_event.h"
#include "platform/x11/x11_key_sym_maps.h"

namespace x11 {

// The desktop connection is going away (lost, replaced, or closed): nothing
// is owed on it any more, and it is not used from here again.
void forget_exit_debts(xcb_connection_t* connection);

// The keys and buttons held on connection that the end lets go of, in the
// order they were pressed. With confirmed, the server has handled every
// release sent up to now, so what held leaves out is no longer owed; else
// held only adds to what is owed.
void note_held_for_exit(xcb_connection_t* connection, const std::vector<PressedInput>& held, bool confirmed);

// A spare key of ours and the map it had before we bound it.
struct OwedSpareKey {
    xcb_keycode_t keycode;
    KeySymMap original;
};

// Where spare keys are bound: the device and its range of keycodes, which
// every keymap change names.
struct OwedKeyboard {
    int32_t device = -1;
    xcb_keycode_t min_key_code = 0;
    xcb_keycode_t max_key_code = 0;
};

// The spare keys of ours on connection's keyboard that the end puts back
// (confirmed as for note_held_for_exit: once the server has made the change
// that bound or put back keys).
void note_spare_keys_for_exit(xcb_connection_t* connection, const OwedKeyboard& keyboard,
                              const std::vector<OwedSpareKey>& keys, bool confirmed);

// Someone else replaced the keymap: our keys are no longer ours to put back.
void forget_spare_keys_for_exit();

// For the end of the process, when the usual clean-up did not finish in time:
// sends what is owed (the releases, the last pressed first, then the spare
// keys' maps as they were, under a server grab), flushes it, and keeps the
// connection open for the server (see x11_connection_keeper.h). Waits for no
// answer; only the flush can wait, for room in the socket. False when nothing
// was owed or nothing could be sent.
bool pay_exit_debts_without_waiting();

}  // namespace x11
