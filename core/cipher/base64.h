#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace RE50 {

// Standard Base64: A-Z, a-z, 0-9, "+", "/", padded with "=", no line breaks.
std::string Base64Encode(const uint8_t* data, size_t length);

// Decodes 3 bytes per group of 4 characters. A text whose length is not a
// multiple of 4 is taken as padded with "=". Each group's padding shortens
// it (one byte for a fourth "=", one more for a third "=" with it). Characters outside the alphabet are not rejected: they count as
// value 0, so any text decodes to something.
std::vector<uint8_t> Base64Decode(const char* text, size_t length);

}  // namespace RE50
