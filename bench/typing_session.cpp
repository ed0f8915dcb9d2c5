#include "bench/typing_session.h"

#include <random>
#include <stdexcept>

#include "image/base64_encode.h"
#include "tests/support/text_compare.h"

std::string text_from(const std::u32string& alphabet, size_t characters, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (size_t i = 0; i < characters; ++i) text += utf8_of(alphabet[pick(random)]);
    return text;
}

void Serve::type(const std::string& text) {
    process.write_line(std::to_string(++request) + " type " +
                       image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    std::optional<std::string> reply = process.read_line(std::chrono::seconds(120));
    if (reply != std::to_string(request) + " ok ")
        throw std::runtime_error("serve: " + reply.value_or("(no reply)") + " " + process.err());
}
