// One agent step, a click and a look at what it did, the way an agent gets it
// from `morvik-input mcp` against the way computer-use harnesses do it today,
// in one run on a private 1920 x 1080 Xvfb where our painter answers each
// click by painting the screen in one colour 100 ms later, as a program
// takes its time:
//   mcp      tools/call click {x, y, look: true}: one round trip; the server
//            waits until the screen is calm (settle 100 250 3000) and returns
//            the screenshot at the agent size, 1280 x 720
//   harness  `xdotool mousemove X Y click 1`, the fixed sleep such harnesses
//            put before every screenshot (1 s; 0.5 s as well), then
//            `import -window root png:- | convert - -resize 1280x720
//            -quality 75 jpg:- | base64 -w0`, one process each
// The three kinds of step take turns. Every step's picture is decoded and must
// show the colour that its click painted. Then a screenshot alone, of a
// desktop-like picture: the MCP `screenshot` tool against serve's
// `shot 1280 720 0.75` (the quality MCP uses), in turns (each going first
// in turn), of a screen that
// has not changed since the last shot and of one that has (two such pictures
// in turns, each settled on by both), which is the MCP layer's cost, and the
// harness pipeline on the same screen.
//   agent_step [STEPS] [SHOTS] [PROGRAM]      (default 21, 51 and this build's morvik-input)
// Needs Xvfb, xdotool and ImageMagick (import, convert).
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/timing.h"
#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int screen_width = 1920, screen_height = 1080;
constexpr int agent_width = 1280, agent_height = 720;
constexpr int repaint_after_ms = 100;
// The middle of the screen in both spaces: 640 * 1919 / 1279 rounds to 960, 360 * 1079 / 719 to 540.
constexpr int agent_x = 640, agent_y = 360;
const char* const screen_x = "960";
const char* const screen_y = "540";

const char* const harness_screenshot =
    "import -window root png:- | convert - -resize 1280x720 -quality 75 jpg:- | base64 -w0";

// Each command is answered "ok" once it has been drawn.
void tell(ChildProcess& painter, const std::string& command) {
    painter.write_line(command);
    if (painter.read_line() != "ok") throw std::runtime_error("the painter did not do: " + command);
}

struct Timed {
    std::string reply;
    double ms = 0;
};

// From the line written to the reply read, as a host sees it.
Timed round_trip(ChildProcess& child, const std::string& line) {
    Clock::time_point start = Clock::now();
    child.write_line(line);
    std::optional<std::string> reply = child.read_line(std::chrono::seconds(30));
    double ms = ms_since(start);
    if (!reply) throw std::runtime_error("no reply to " + line.substr(0, 80));
    return {*reply, ms};
}

// A client of `morvik-input mcp` speaking JSON-RPC lines, one request at a time.
class McpClient {
public:
    McpClient(const std::string& program, const std::string& display)
        : server_({program, "mcp"}, environment_with_display(display)) {
        json client{{"name", "agent_step"}, {"version", "1"}};
        request("initialize", {{"protocolVersion", "2025-06-18"}, {"capabilities", json::object()}, {"clientInfo", client}});
        server_.write_line(json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}.dump());
    }

    // The tool's result, which must be no failure, and the round trip's time.
    std::pair<json, double> tool(const std::string& name, const json& arguments) {
        auto [result, ms] = request("tools/call", {{"name", name}, {"arguments", arguments}});
        if (result.value("isError", true)) throw std::runtime_error(name + " failed: " + result.dump().substr(0, 200));
        return {result, ms};
    }

    size_t last_reply_bytes() const { return last_reply_bytes_; }
    void finish() { server_.finish(); }

private:
    std::pair<json, double> request(const std::string& method, const json& params) {
        json message{{"jsonrpc", "2.0"}, {"id", ++last_id_}, {"method", method}, {"params", params}};
        Timed timed = round_trip(server_, message.dump());
        last_reply_bytes_ = timed.reply.size() + 1;
        json reply = json::parse(timed.reply);
        if (reply.value("id", 0) != last_id_ || !reply.contains("result"))
            throw std::runtime_error(method + ": " + timed.reply.substr(0, 200));
        return {reply["result"], timed.ms};
    }

    ChildProcess server_;
    int last_id_ = 0;
    size_t last_reply_bytes_ = 0;
};

// The picture of a tool result; none when it has no image part or that does not decode.
std::optional<Picture> result_picture(const json& result) {
    for (const json& part : result["content"])
        if (part.value("type", "") == "image") return decode_jpeg(decode_base64(part["data"].get<std::string>()));
    return std::nullopt;
}

// The text parts of a tool result, one after the other.
std::string result_text(const json& result) {
    std::string text;
    for (const json& part : result["content"])
        if (part.value("type", "") == "text") text += part["text"].get<std::string>() + "\n";
    return text;
}

// Whether the picture is of the agent size and shows colour away from the
// middle, where the pointer is drawn in.
bool shows(const std::optional<Picture>& picture, uint32_t colour) {
    if (!picture || picture->width != agent_width || picture->height != agent_height) return false;
    const int wanted[3] = {static_cast<int>(colour >> 16), static_cast<int>(colour >> 8 & 0xFF),
                           static_cast<int>(colour & 0xFF)};
    for (auto [x, y] : {std::pair{agent_width / 4, agent_height / 4}, std::pair{agent_width * 3 / 4, agent_height * 3 / 4}}) {
        const uint8_t* pixel = picture->at(x, y);
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(pixel[channel] - wanted[channel]) > 8) return false;
    }
    return true;
}

struct Steps {
    std::vector<double> total_ms, click_ms, screenshot_ms;
    int saw_change = 0;
};

// What the harness's screenshot pipeline printed, decoded; none when it failed.
std::optional<Picture> harness_picture(const Outcome& outcome) {
    if (outcome.exit_status != 0 || outcome.out.empty()) return std::nullopt;
    return decode_jpeg(decode_base64(outcome.out));
}

void harness_step(const std::vector<std::string>& environment, std::chrono::milliseconds fixed_sleep,
                  uint32_t colour, Steps& steps) {
    Clock::time_point start = Clock::now();
    Outcome click = run({"xdotool", "mousemove", screen_x, screen_y, "click", "1"}, environment);
    steps.click_ms.push_back(ms_since(start));
    if (click.exit_status != 0) throw std::runtime_error("xdotool failed: " + click.err);
    std::this_thread::sleep_for(fixed_sleep);
    Clock::time_point shot_start = Clock::now();
    Outcome shot = run({"sh", "-c", harness_screenshot}, environment);
    steps.screenshot_ms.push_back(ms_since(shot_start));
    steps.total_ms.push_back(ms_since(start));
    if (shot.exit_status != 0) throw std::runtime_error("the screenshot pipeline failed: " + shot.err);
    if (shows(harness_picture(shot), colour)) ++steps.saw_change;
}

void mcp_step(McpClient& mcp, uint32_t colour, Steps& steps) {
    auto [result, ms] = mcp.tool("click", {{"x", agent_x}, {"y", agent_y}, {"look", true}});
    steps.total_ms.push_back(ms);
    if (shows(result_picture(result), colour)) ++steps.saw_change;
}

// A desktop-like picture in the painter's BGRA: a gradient, two windows with
// title bars and lines of glyph-sized marks, so that the JPEG has the detail
// of a real screen to encode; each variant has marks of its own.
std::vector<uint8_t> desktop_picture(uint32_t variant) {
    std::vector<uint8_t> bgra(static_cast<size_t>(screen_width) * screen_height * 4);
    auto fill = [&](int x0, int y0, int x1, int y1, uint32_t rgb) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t* pixel = &bgra[(static_cast<size_t>(y) * screen_width + x) * 4];
                pixel[0] = static_cast<uint8_t>(rgb);
                pixel[1] = static_cast<uint8_t>(rgb >> 8);
                pixel[2] = static_cast<uint8_t>(rgb >> 16);
            }
    };
    for (int y = 0; y < screen_height; ++y) {
        auto shade = static_cast<uint32_t>(0x30 + 0x40 * y / screen_height);
        fill(0, y, screen_width, y + 1, 0x1e0000 | shade << 8 | (0x70 + shade));
    }
    uint32_t seed = 12345 + variant;
    auto next = [&seed] { return seed = seed * 1103515245 + 12345, seed >> 16 & 0x7FFF; };
    for (auto [x0, y0, x1, y1] : {std::array{100, 80, 1100, 780}, std::array{1200, 200, 1850, 1000}}) {
        fill(x0, y0, x1, y1, 0xF0F0F0);
        fill(x0, y0, x1, y0 + 28, 0x3C3C3C);
        for (int line = y0 + 40; line + 12 < y1; line += 18)
            for (int cell = x0 + 12; cell + 7 < x1 - 12; cell += 7) {
                if (next() % 6 == 0) continue;  // a space between words
                for (int dot = 0; dot < 14; ++dot) {
                    int x = cell + static_cast<int>(next() % 6), y = line + static_cast<int>(next() % 11);
                    fill(x, y, x + 1, y + 1, 0x202020);
                }
            }
    }
    return bgra;
}

void print_steps(const char* what, const Steps& steps, size_t count) {
    std::printf("%-50s %8.1f", what, median(steps.total_ms));
    if (steps.click_ms.empty())
        std::printf(" %8s %11s", "", "");
    else
        std::printf(" %8.1f %11.1f", median(steps.click_ms), median(steps.screenshot_ms));
    std::printf("   %d/%zu\n", steps.saw_change, count);
}

}  // namespace

int main(int argc, char** argv) {
    int step_count = argc > 1 ? std::atoi(argv[1]) : 21;
    int shot_count = argc > 2 ? std::atoi(argv[2]) : 51;
    const std::string program = argc > 3 ? argv[3] : MORVIK_INPUT;
    if (step_count < 1 || shot_count < 1) {
        std::fprintf(stderr, "usage: agent_step [STEPS] [SHOTS] [PROGRAM]\n");
        return 1;
    }
    try {
        XvfbServer server(-1, {"-screen", "0", std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24"});
        std::vector<std::string> environment = environment_with_display(server.display());
        ChildProcess painter({MORVIK_CAPTURE_PAINTER}, environment);
        if (painter.read_line() != "ok") throw std::runtime_error("the painter did not start");
        tell(painter, "solid 000000");

        McpClient mcp(program, server.display());
        std::string sizes = result_text(mcp.tool("screenshot", json::object()).first);
        std::string expected = "capture " + std::to_string(agent_width) + "x" + std::to_string(agent_height) +
                               " de l'écran " + std::to_string(screen_width) + "x" + std::to_string(screen_height);
        if (sizes.find(expected) == std::string::npos) throw std::runtime_error("unexpected sizes: " + sizes);

        // Each click paints a colour other than the one on the screen, so a picture taken too early shows.
        const uint32_t colours[] = {0xFF0000, 0x00C000, 0x0000FF};
        Steps with_mcp, harness_1s, harness_half_s;
        for (int i = 0; i < step_count; ++i) {
            for (int kind = 0; kind < 3; ++kind) {
                uint32_t colour = colours[(i * 3 + kind) % 3];
                char arm[40];
                std::snprintf(arm, sizeof arm, "paint-on-click %06X %d", colour, repaint_after_ms);
                tell(painter, arm);
                if (kind == 0) mcp_step(mcp, colour, with_mcp);
                if (kind == 1) harness_step(environment, std::chrono::milliseconds(1000), colour, harness_1s);
                if (kind == 2) harness_step(environment, std::chrono::milliseconds(500), colour, harness_half_s);
            }
        }

        TemporaryDirectory directory("agent-step");
        std::string picture_paths[2];
        for (uint32_t seed : {0u, 1u}) {
            picture_paths[seed] = (directory.path() / ("desktop" + std::to_string(seed) + ".bgra")).string();
            std::vector<uint8_t> picture = desktop_picture(seed);
            std::ofstream(picture_paths[seed], std::ios::binary)
                .write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
        }
        tell(painter, "picture " + picture_paths[0]);
        ChildProcess serve({program, "serve"}, environment);
        const std::string shot = " shot " + std::to_string(agent_width) + " " + std::to_string(agent_height) + " 0.75";
        std::vector<double> mcp_ms, serve_ms, harness_ms;
        size_t serve_bytes = 0;
        int serve_request = 0;
        auto serve_shot = [&] {
            std::string id = std::to_string(++serve_request);
            Timed served = round_trip(serve, id + shot);
            if (!shot_bytes(served.reply, id)) throw std::runtime_error("shot failed: " + served.reply.substr(0, 80));
            serve_bytes = served.reply.size() + 1;
            return served.ms;
        };
        auto mcp_shot = [&] {
            auto [result, ms] = mcp.tool("screenshot", json::object());
            if (!result_picture(result)) throw std::runtime_error("the MCP screenshot does not decode");
            return ms;
        };
        for (int i = -1; i < shot_count; ++i) {  // the first of each warms up and is not counted
            // The one that goes first takes turns.
            double mcp_time = 0, serve_time = 0;
            if (i % 2 == 0) {
                mcp_time = mcp_shot();
                serve_time = serve_shot();
            } else {
                serve_time = serve_shot();
                mcp_time = mcp_shot();
            }
            if (i < 0) continue;
            mcp_ms.push_back(mcp_time);
            serve_ms.push_back(serve_time);
            if (i < 11) {
                Clock::time_point start = Clock::now();
                Outcome piped = run({"sh", "-c", harness_screenshot}, environment);
                harness_ms.push_back(ms_since(start));
                if (!harness_picture(piped)) throw std::runtime_error("the screenshot pipeline failed: " + piped.err);
            }
        }
        // A changed screen: the painter switches picture, both processes
        // settle on it, then each takes its shot of the new frame, the one
        // that goes first taking turns.
        std::vector<double> mcp_changed_ms, serve_changed_ms;
        for (int i = 0; i < shot_count; ++i) {
            tell(painter, "picture " + picture_paths[(i + 1) % 2]);
            round_trip(serve, "0 settle 100 150 3000");
            mcp.tool("settle", {{"min_ms", 100}, {"calm_ms", 150}, {"max_ms", 3000}});
            if (i % 2 == 0) {
                mcp_changed_ms.push_back(mcp_shot());
                serve_changed_ms.push_back(serve_shot());
            } else {
                serve_changed_ms.push_back(serve_shot());
                mcp_changed_ms.push_back(mcp_shot());
            }
        }

        auto count = static_cast<size_t>(step_count);
        std::printf("One agent step (click, settle, screenshot) on a %dx%d Xvfb, screenshots %dx%d JPEG\n",
                    screen_width, screen_height, agent_width, agent_height);
        std::printf("(quality 0.75 / -quality 75); %d ms after each click the program paints the whole screen in one\n"
                    "colour; median ms of %d steps each, taking turns:\n",
                    repaint_after_ms, step_count);
        std::printf("%-50s %8s %8s %11s   %s\n", "", "step", "click", "screenshot", "saw the change");
        print_steps("morvik-input mcp: click with look: true", with_mcp, count);
        print_steps("xdotool click, sleep 1 s, import|convert|base64", harness_1s, count);
        print_steps("xdotool click, sleep 0.5 s, import|convert|base64", harness_half_s, count);
        std::printf("A 1 s sleep is the fixed wait harnesses put before their screenshot.\n");
        std::printf("harness (sleep 1 s) / mcp: %.2fx    harness (sleep 0.5 s) / mcp: %.2fx\n",
                    median(harness_1s.total_ms) / median(with_mcp.total_ms),
                    median(harness_half_s.total_ms) / median(with_mcp.total_ms));

        double mcp_still = median(mcp_ms), serve_still = median(serve_ms);
        double mcp_changed = median(mcp_changed_ms), serve_changed = median(serve_changed_ms);
        std::printf("\nA screenshot alone, %dx%d of a desktop-like picture, median ms, in turns:\n", agent_width,
                    agent_height);
        std::printf("%-50s %8s %8s\n", "", "changed", "unchanged");
        std::printf("%-50s %8.3f %8.3f   (%d calls each, reply %zu bytes)\n", "morvik-input mcp: screenshot",
                    mcp_changed, mcp_still, shot_count, mcp.last_reply_bytes());
        std::printf("%-50s %8.3f %8.3f   (%d requests each, reply %zu bytes)\n",
                    ("morvik-input serve:" + shot).c_str(), serve_changed, serve_still, shot_count, serve_bytes);
        std::printf("%-50s %8.2f   (%zu runs)\n", "import|convert|base64", median(harness_ms), harness_ms.size());
        std::printf("MCP / serve: changed %.2fx (%+.3f ms), unchanged %.2fx (%+.3f ms); target at most 1.1x\n",
                    mcp_changed / serve_changed, mcp_changed - serve_changed, mcp_still / serve_still,
                    mcp_still - serve_still);
        serve.finish();
        mcp.finish();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "agent_step: %s\n", error.what());
        return 1;
    }
    return 0;
}
