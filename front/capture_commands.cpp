/*
 * Turns the words of a shot or settle command into a call to the capture side and its result into
 * a reply or a failure.
 */
#include "front/capture_commands.h"

#include <cstdint>

#include "front/report.h"
#include "front/screen_capture.h"
#include "front/words.h"

using front::read_double;
using front::read_int;

namespace {

constexpr size_t shot_error_size = 300;

failure_kind failure_of(int capture_status) {
    // Any status without a kind of its own, capture_error included, becomes a plain error.
    if (capture_status == capture_no_permission) return failure_kind::permission;
    if (capture_status == capture_unavailable) return failure_kind::unsupported;
    return failure_kind::error;
}

}  // namespace

void cmd_shot(int argc, char** argv) {
    // The count includes argv[0] and argv[1]; the reads below rely on fail not returning.
    if (argc < 4) fail("shot : LARGEUR HAUTEUR [QUALITÉ]");
    int32_t width = read_int(argv[2]);
    int32_t height = read_int(argv[3]);
    double quality = argc > 4 ? read_double(argv[4]) : 0;  // 0: the default quality

    // Zeroed, so it reads as an empty string until a message is written.
    char error[shot_error_size] = {};
    ShotPicture picture;
    int status = screen_shot(ShotRegion{}, width, height, quality, picture, error, sizeof error);
    if (status != capture_ok) fail(failure_of(status), error);
    // Straight from the text that the capture side may keep for the next shot.
    reply_text(picture.text());
}

void cmd_settle(int argc, char** argv) {
    if (argc < 5) fail("settle : MIN CALME MAX");
    reply("%d", screen_settle(read_int(argv[2]), read_int(argv[3]), read_int(argv[4])));
}
