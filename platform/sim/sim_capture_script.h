// What a test scripts for the simulated screen capture, through the environment.
//
//   MORVIK_SIM_CAPTURE    1 or 0: the system has a screen-capture facility
//                         (default 1); without one, the backend says why
//   MORVIK_SIM_DISPLAYS   shareable display ids, "1,2"; "none" for an empty list (default 1)
//   MORVIK_SIM_MAIN_ID    the main display's id (default 1)
//   MORVIK_SIM_CONTENT    answers to the shareable-content request
//   MORVIK_SIM_ADD_OUTPUT answers to adding the stream output
//   MORVIK_SIM_START      answers to starting a stream
//   MORVIK_SIM_UPDATE     answers to reconfiguring a stream
//       Each is a list of answers separated by ';', one per request, the last
//       repeating (default ok):
//         ok          success
//         silent      the completion handler never runs
//         declined    the error of a user who declined capture
//         error[:MESSAGE]  an error with that message; without one, the
//                     error has none
//         fail        (adding the output only) failure without any error
//   MORVIK_SIM_UNREACHABLE  the message of a desktop that cannot be reached,
//                         asked for when reading the screen is refused (with
//                         MORVIK_SIM_SCREEN=0); none by default: it answers
//   MORVIK_SIM_FRAMES     what running streams deliver, one item per frame
//       period, separated by ';'; the last item repeats. The position in the
//       list is the process's, so a new stream goes on where the last one
//       stopped. Frames have the size the stream is configured for, but
//       never more than the main display's (MORVIK_SIM_DISPLAY) either way.
//         grey:V      a frame of grey V (0..255)
//         solid:RRGGBB  a frame of one colour
//         quads       red, green, blue and white quarters (top left, top
//                     right, bottom left, bottom right)
//         cells:N:D   grey 100, except the first N cells of the 160 x 100
//                     luminance grid (row by row), which are grey 100 + D
//         incomplete  a frame whose status is not complete
//         nostatus    a sample without a frame status
//         noimage     a complete sample without a picture
//         nopixels    a complete frame without pixel memory
//         audio       a frame delivered as audio output
//         stop        the stream stops (stop notification); no more frames
//         end         no more frames, the stream keeps running
//         again       back to the first item
//   MORVIK_SIM_FRAME_MS   milliseconds between frames (default 50); the
//                         first frame comes right at the start
//   A reconfiguration that succeeds brings the current item again at once,
//   made at the new size, and is answered after it; the next item comes a
//   frame period later. Once the items have ended it is answered at once.
//
// Every capture call is a line in the MORVIK_SIM_LOG file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture.h"

namespace sim {

struct Answer {
    enum class Kind { ok, silent, error, fail } kind = Kind::ok;
    platform::CaptureError error;
};

enum class Request { content, add_output, start, update };

// The scripted answer to the next request of that kind.
Answer next_answer(Request request);

struct FrameItem {
    enum class Kind { grey, solid, quads, cells, incomplete, nostatus, noimage, nopixels, audio, stop, end } kind =
        Kind::end;
    uint8_t blue = 0, green = 0, red = 0;
    int32_t cells = 0;
    int32_t cell_change = 0;
};

// The item for the next frame period, after "again" has been followed.
FrameItem next_frame_item();
int frame_period_ms();

bool capture_facility();
std::optional<std::string> unreachable_message();
std::vector<uint32_t> display_ids();
uint32_t main_id();

}  // namespace sim
