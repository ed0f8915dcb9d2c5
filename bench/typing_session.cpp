/*
 * Sends a text to a running serve process as one numbered request and blocks until its reply.
 */
#include "bench/typing_session.h"

#include <stdexcept>

#include "image/base64_encode.h"

void Serve::type(const std::string& text) {
    process.write_line(std::to_string(++request) + " type " +
                       image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    std::optional<std::string> reply = process.read_line(std::chrono::seconds(120));
    // A missing reply compares unequal to any string, so it throws too.
    if (reply != std::to_string(request) + " ok ")
        throw std::runtime_error("serve: " + reply.value_or("(no reply)") + " " + process.err());
}
