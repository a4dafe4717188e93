#pragma once
#include <cstddef>
#include <cstdint>

namespace RE50 {

// The byte code of a vector outline (glyphs of the ".mvec" fonts and any
// other shape drawn by TZtMiniVecDraw). Coordinates are little-endian signed
// 16-bit counts of 1/128 unit.
enum TOutlineOp : uint8_t {
  kOutlineLayer = 1,   // new shape layer
  kOutlineFill = 2,    // + colour number
  kOutlineStroke = 3,  // + colour number
  kOutlineMove = 4,    // + x, y
  kOutlineLine = 5,    // + x, y
  kOutlineCurve = 6,   // + control x, y, end x, y
  kOutlineColor = 7,   // + red, green, blue
  kOutlineEnd = 8,
};

// Outline coordinates per unit.
constexpr float kOutlineUnit = 128.0f;

// Bytes of one instruction, its opcode included; 0 for an unknown opcode.
constexpr size_t OutlineOpLength(uint8_t op) {
  switch (op) {
    case kOutlineLayer:
    case kOutlineEnd:
      return 1;
    case kOutlineFill:
    case kOutlineStroke:
      return 2;
    case kOutlineMove:
    case kOutlineLine:
      return 5;
    case kOutlineCurve:
      return 9;
    case kOutlineColor:
      return 4;
    default:
      return 0;
  }
}

inline int16_t ReadOutlineInt16(const uint8_t* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

// The length of the outline at data through its end opcode, when every
// instruction is known and the whole outline lies within size bytes; 0 for
// a malformed outline.
size_t MeasureOutline(const uint8_t* data, size_t size);

}  // namespace RE50
