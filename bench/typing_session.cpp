/*
 * Prepares a typing run's locale and pacing bound, and drives serve in lockstep, one reply awaited
 * per request.
 */
#include "bench/typing_session.h"

#include <stdexcept>

#include "image/base64_encode.h"
#include "tests/support/text_compare.h"

std::vector<std::string> utf8_environment(const std::string& display) {
    std::vector<std::string> out = environment_with_display(display);
    // LC_ALL outranks LANG and the other LC_ variables, so those can stay.
    std::erase_if(out, [](const std::string& entry) { return entry.rfind("LC_ALL=", 0) == 0; });
    out.push_back("LC_ALL=C.UTF-8");
    return out;
}

double ceiling_seconds(const std::string& text) {
    size_t units = 0;
    for (char32_t c : code_points(text)) units += c > 0xffff ? 2 : 1;
    // Rounds up to whole pieces: 17 units make 2, so 0.016 s; empty text gives 0.
    return static_cast<double>((units + 15) / 16) * 0.008;
}

void Serve::type(const std::string& text) {
    process.write_line(std::to_string(++request) + " type " +
                       image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    std::optional<std::string> reply = process.read_line(std::chrono::seconds(120));
    // An empty optional differs from any string, so a missing reply throws too.
    if (reply != std::to_string(request) + " ok ")
        throw std::runtime_error("serve: " + reply.value_or("(no reply)") + " " + process.err());
}
