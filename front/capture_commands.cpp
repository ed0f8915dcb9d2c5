#include "front/capture_commands.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "front/report.h"
#include "front/screen_capture.h"
#include "input/arguments.h"

namespace {

constexpr size_t shot_error_size = 300;

// Error lines are one line each, whatever a platform description holds.
void write_without_line_breaks(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) std::putchar(*c == '\n' || *c == '\r' ? ' ' : *c);
}

}  // namespace

void cmd_shot(int argc, char** argv) {
    if (argc < 4) fail("shot : LARGEUR HAUTEUR [QUALITÉ]");
    int32_t width = read_int(argv[2]);
    int32_t height = read_int(argv[3]);
    double quality = argc > 4 ? read_double(argv[4]) : 0;  // 0: the default quality

    char error[shot_error_size] = {};
    ShotPicture picture;
    int status = screen_shot(ShotRegion{}, width, height, quality, picture, error, sizeof error);
    if (status == capture_ok) {
        std::string_view text = picture.text();
        std::printf("%s ok ", serve_id);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::putchar('\n');
        return;
    }
    const char* word = status == capture_no_permission ? "perm" : status == capture_unavailable ? "unsupported" : "err";
    std::printf("%s %s ", serve_id, word);
    write_without_line_breaks(error);
    std::putchar('\n');
}

void cmd_settle(int argc, char** argv) {
    if (argc < 5) fail("settle : MIN CALME MAX");
    reply("%d", screen_settle(read_int(argv[2]), read_int(argv[3]), read_int(argv[4])));
}
