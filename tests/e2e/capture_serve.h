// A serve session of morvik-input-sim for the capture tests: the simulated
// desktop's settings, optionally the capture trace, and decoding of shots.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/sim_setup.h"

class CaptureServe {
public:
    // trace: run with MORVIK_CAPTURE_DEBUG set to that value.
    explicit CaptureServe(const SimSetup& setup, std::optional<std::string> trace = std::nullopt);

    // Sends one request line and waits for its reply (without the line feed).
    std::string request(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Ends the input and waits for the process; returns its exit status.
    int end();
    const std::string& err() const { return child_.err(); }

private:
    ChildProcess child_;
};

// Standard base64, as a test reads it.
std::vector<uint8_t> decode_base64(const std::string& text);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows of width pixels

    // Red, green and blue at (x, y).
    const uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// A complete JPEG file: starts with FF D8, ends with FF D9, and decodes.
std::optional<Picture> decode_jpeg(const std::vector<uint8_t>& jpeg);

// The base64 payload of "<id> ok <payload>", or nothing for another reply.
std::optional<std::vector<uint8_t>> shot_bytes(const std::string& reply, const std::string& id);

// The first value of the first quantization table (DQT) of a JPEG file.
std::optional<int> first_quantizer(const std::vector<uint8_t>& jpeg);

// The trace lines ("[capture] ...") of a process's standard error.
std::vector<std::string> trace_lines(const std::string& err);
