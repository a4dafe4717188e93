/*
 * Encodes bytes to standard padded Base64 and decodes it back through a 256-entry reverse table
 * built at compile time. Encoding emits four characters for each three input bytes and pads a
 * short last group. Decoding reads missing trailing characters as padding and lets each group's
 * padding decide how many of its three bytes to keep.
 */
#include "core/cipher/base64.h"

#include <array>

namespace RE50 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// Indexed by the unsigned byte, so no character can reach outside the table.
constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  // Zero-initialised, so "=" and every byte outside the alphabet decode to 0.
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 64; ++i) {
    table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kDecodeTable = MakeDecodeTable();
}  // namespace

std::string Base64Encode(const uint8_t* data, size_t length) {
  std::string text;
  // Each started group of three bytes yields four characters, so 4 bytes give 8.
  text.reserve((length + 2) / 3 * 4);
  for (size_t i = 0; i < length; i += 3) {
    const size_t left = length - i;
    uint32_t group = static_cast<uint32_t>(data[i]) << 16;
    if (left > 1) group |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (left > 2) group |= data[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left > 1 ? kAlphabet[(group >> 6) & 63] : kPad;
    text += left > 2 ? kAlphabet[group & 63] : kPad;
  }
  return text;
}

std::vector<uint8_t> Base64Decode(const char* text, size_t length) {
  // Rounds up, so 5 characters make two groups, the second read as the fifth character plus three
  // "=".
  const size_t groups = (length + 3) / 4;
  std::vector<uint8_t> bytes;
  bytes.reserve(groups * 3);
  auto at = [&](size_t i) { return i < length ? text[i] : kPad; };
  for (size_t g = 0; g < groups; ++g) {
    uint32_t group = 0;
    for (size_t i = 0; i < 4; ++i) {
      group = (group << 6) | kDecodeTable[static_cast<uint8_t>(at(g * 4 + i))];
    }
    size_t count = 3;
    // Every group's padding counts, not only the last one's: text made of
    // joined Base64 pieces decodes to the joined bytes.
    if (at(g * 4 + 3) == kPad) {
      count = at(g * 4 + 2) == kPad ? 1 : 2;
    }
    bytes.push_back(static_cast<uint8_t>(group >> 16));
    if (count > 1) bytes.push_back(static_cast<uint8_t>(group >> 8));
    if (count > 2) bytes.push_back(static_cast<uint8_t>(group));
  }
  return bytes;
}

}  // namespace RE50
