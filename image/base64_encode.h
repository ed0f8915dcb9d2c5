// Standard base64 (RFC 4648 alphabet, = padding, no line breaks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace image {

std::string base64_encode(const uint8_t* bytes, size_t length);

}  // namespace image
