// Soak: a long serve session on X11 with a changing screen must not grow. A
// million requests (or COUNT) of a fixed mix go to one `morvik-input serve` on
// a private Xvfb where the capture painter flips a square 30 times a second:
// moves, cursor and info requests, clicks, keys, text on and off the keymap,
// shots at four sizes (one beyond the monitor), settles, and failing requests
// of every kind. Every reply is checked. The serve process's resident memory
// and open descriptors are read at every tenth of the run and printed as a
// table; flat means that no later reading is above the first tenth's by more
// than the allowance (descriptors: none more).
//
//   serve_soak [COUNT]    (default 1000000; exit status 1 when a reply is wrong or a figure grows)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "image/base64_encode.h"
#include "tests/support/child_process.h"
#include "tests/support/resident_memory.h"
#include "tests/support/xvfb_server.h"

namespace {

// Room for the allocator settling in; a leak of a few bytes per request of a
// kind that comes once in a thousand would still pass it within a million.
constexpr long resident_allowance_kib = 1024;

enum class Check { exact, jpeg, milliseconds };

struct Request {
    std::string words;  // after the id
    Check check = Check::exact;
    std::string reply;  // after the id, for an exact check
};

struct Sample {
    long requests;
    long resident_kib;
    long descriptors;
};

const std::vector<Request> failing = {
    {"bogus", Check::exact, "err Commande inconnue."},
    {"move 1", Check::exact, "err move : X Y"},
    {"click 1 2 left", Check::exact, "err click : X Y BOUTON NOMBRE MODS"},
    {"drag - 1,1 2,x", Check::exact, "err drag : point invalide"},
    {"key ctrl+nokey", Check::exact, "err Touche inconnue : nokey"},
    {"type /w==", Check::exact, "err Texte UTF-8 invalide."},
    {"shot 8 8", Check::exact, "err taille de capture invalide"},
    {"settle 1", Check::exact, "err settle : MIN CALME MAX"},
    {"keydown", Check::exact, "err key : COMBINAISON"},
    {"mouse down", Check::exact, "err mouse : down|up BOUTON"},
};

const std::vector<std::string> shot_sizes = {"160 100", "640 480", "1280 1024", "1920 1536"};
const std::vector<std::string> keys = {"F5", "shift+Tab", "ctrl+c", "alt+Left"};
// Characters that no key of the layout types: each goes out on a spare key.
const std::vector<std::string> off_keymap = {"日本語", "привет", "Ελλάδα", "한국어", "😀🎉"};

std::string base64(const std::string& text) {
    return image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The request of index i in a block of a thousand: per block, five each of
// shots, settles, keys and texts on and off the keymap, two clicks, a hundred
// failing requests, a hundred cursor and fifty info requests, the rest moves.
// pointer is where the requests so far have left the pointer.
Request request_for(long i, std::pair<int, int>& pointer) {
    long slot = i % 1000;
    long turn = i / 200;
    auto pick = [turn](const auto& list) { return list[static_cast<size_t>(turn) % list.size()]; };
    if (slot % 200 == 0) return {"shot " + pick(shot_sizes), Check::jpeg, ""};
    if (slot % 200 == 10) return {"settle 0 10 20", Check::milliseconds, ""};
    if (slot % 200 == 20) return {"key " + pick(keys), Check::exact, "ok "};
    if (slot % 200 == 30) return {"type " + base64("soak " + std::to_string(i)), Check::exact, "ok "};
    if (slot % 200 == 40) return {"type " + base64(pick(off_keymap)), Check::exact, "ok "};
    if (slot % 500 == 50) {
        pointer = {640, 512};
        return {"click 640 512 left 1 -", Check::exact, "ok "};
    }
    if (slot % 10 == 5) return failing[static_cast<size_t>(i / 10) % failing.size()];
    if (slot % 10 == 7) {
        return {"cursor", Check::exact, "ok " + std::to_string(pointer.first) + " " + std::to_string(pointer.second)};
    }
    if (slot % 20 == 3) {
        return {"info", Check::exact, R"(ok {"width":1280,"height":1024,"accessibility":true,"screen":true,"serve":true})"};
    }
    pointer = {static_cast<int>(i * 37 % 1280), static_cast<int>(i * 53 % 1024)};
    return {"move " + std::to_string(pointer.first) + " " + std::to_string(pointer.second), Check::exact, "ok "};
}

bool reply_is_right(const Request& request, const std::string& id, const std::string& reply) {
    if (request.check == Check::exact) return reply == id + " " + request.reply;
    std::string head = id + " ok ";
    if (reply.rfind(head, 0) != 0) return false;
    std::string payload = reply.substr(head.size());
    // A JPEG starts with FF D8 FF, "/9j/" in base64.
    if (request.check == Check::jpeg) return payload.rfind("/9j/", 0) == 0 && payload.size() > 1000;
    char* end = nullptr;
    long waited = std::strtol(payload.c_str(), &end, 10);
    return !payload.empty() && *end == '\0' && waited >= -1;
}

long open_descriptors(pid_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", error);
    if (error) return -1;
    return static_cast<long>(std::distance(begin(entries), end(entries)));
}

Sample sample(const ChildProcess& serve, long requests) {
    return {requests, resident_kib(serve.pid()), open_descriptors(serve.pid())};
}

}  // namespace

int main(int argc, char** argv) {
    long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (count < 10000) {
        std::fprintf(stderr, "serve_soak: COUNT must be 10000 or more\n");
        return 1;
    }
    try {
        XvfbServer server;
        std::vector<std::string> environment = environment_with_display(server.display());
        ChildProcess painter({MORVIK_CAPTURE_PAINTER}, environment);
        if (painter.read_line() != "ok") throw std::runtime_error("the painter did not start");
        painter.write_line("animate 30");
        if (painter.read_line() != "ok") throw std::runtime_error("the painter did not animate");

        ChildProcess serve({MORVIK_INPUT, "serve"}, environment);
        long tenth = count / 10;
        Sample warm{};  // after one block of the mix, for comparison only
        std::vector<Sample> tenths;
        std::pair<int, int> pointer{0, 0};
        long wrong = 0;
        auto started = std::chrono::steady_clock::now();
        for (long i = 0; i < count; ++i) {
            Request request = request_for(i, pointer);
            std::string id = std::to_string(i);
            serve.write_line(id + " " + request.words);
            std::optional<std::string> reply = serve.read_line(std::chrono::seconds(60));
            if (!reply) throw std::runtime_error("no reply to " + id + " " + request.words);
            if (!reply_is_right(request, id, *reply) && ++wrong <= 5) {
                std::fprintf(stderr, "wrong reply to \"%s %s\": %.200s\n", id.c_str(), request.words.c_str(),
                             reply->c_str());
            }
            if (i + 1 == 1000) warm = sample(serve, i + 1);
            if ((i + 1) % tenth == 0) tenths.push_back(sample(serve, i + 1));
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        const Sample& first = tenths.front();
        long resident_growth = 0;
        long descriptor_growth = 0;
        std::printf("%10s %14s %12s\n", "requests", "VmRSS (KiB)", "descriptors");
        std::printf("%10ld %14ld %12ld\n", warm.requests, warm.resident_kib, warm.descriptors);
        for (const Sample& s : tenths) {
            std::printf("%10ld %14ld %12ld\n", s.requests, s.resident_kib, s.descriptors);
            resident_growth = std::max(resident_growth, s.resident_kib - first.resident_kib);
            descriptor_growth = std::max(descriptor_growth, s.descriptors - first.descriptors);
        }
        int status = serve.finish();
        bool flat = resident_growth <= resident_allowance_kib && descriptor_growth == 0 &&
                    first.resident_kib > 0 && first.descriptors > 0;
        std::printf("%ld requests in %.0f s (%.0f a second), %ld wrong replies, serve exit status %d\n", count,
                    seconds, static_cast<double>(count) / seconds, wrong, status);
        std::printf("growth after the first tenth: %ld KiB resident (allowed %ld), %ld descriptors (allowed 0): %s\n",
                    resident_growth, resident_allowance_kib, descriptor_growth, flat ? "flat" : "GROWS");
        return flat && wrong == 0 && status == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "serve_soak: %s\n", error.what());
        return 1;
    }
}
