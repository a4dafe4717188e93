/*
 * Builds protocol-buffer wire bytes by hand. Each field is a varint tag, holding the field number
 * and wire type, followed by a varint, four little-endian float bytes, or a varint length and its
 * payload.
 */
#include "tests/model3d/wire_bytes.h"

#include <cstring>

namespace RE50 {

std::string Varint(uint64_t value) {
  std::string bytes;
  // The do-while makes zero still produce one byte, 0x00.
  do {
    // Seven bits go in each byte, lowest group first, and the high bit marks that more bytes
    // follow: 300 becomes 0xAC 0x02.
    uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    bytes += static_cast<char>(byte);
  } while (value != 0);
  return bytes;
}

// The field number sits above the three type bits, so field 1 of kWireLength is (1 << 3) | 2 =
// 0x0A.
std::string Tag(uint32_t field, TWireType type) { return Varint((uint64_t{field} << 3) | type); }

std::string VarintField(uint32_t field, uint64_t value) { return Tag(field, kWireVarint) + Varint(value); }

std::string FloatBytes(float value) {
  uint32_t bits;
  // The float's bits are copied out with memcpy rather than read through a cast pointer.
  std::memcpy(&bits, &value, sizeof(bits));
  std::string bytes;
  // Shifting out the low byte first gives little-endian bytes whatever the host's byte order.
  for (int i = 0; i < 4; ++i) {
    bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
  }
  return bytes;
}

std::string FloatField(uint32_t field, float value) { return Tag(field, kWireFixed32) + FloatBytes(value); }

std::string LengthField(uint32_t field, const std::string& payload) {
  return Tag(field, kWireLength) + Varint(payload.size()) + payload;
}

}  // namespace RE50
