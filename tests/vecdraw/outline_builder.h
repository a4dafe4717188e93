/*
 * Builds outline byte code for tests: each call appends an opcode and its operands to `bytes` and
 * returns the builder, so calls chain in drawing order, for example layer, fill colour, path, end.
 * A point is written as two 16-bit values, x then y.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/vecdraw/outline.h"

namespace RE50 {

// Writes outline byte code; coordinates in outline units (1/128 steps).
class TOutlineBuilder {
 public:
  TOutlineBuilder& Layer() { return Op(kOutlineLayer); }
  TOutlineBuilder& Fill(uint8_t color) { return Op(kOutlineFill).Byte(color); }
  TOutlineBuilder& Stroke(uint8_t color) { return Op(kOutlineStroke).Byte(color); }
  TOutlineBuilder& Color(uint8_t r, uint8_t g, uint8_t b) {
    return Op(kOutlineColor).Byte(r).Byte(g).Byte(b);
  }
  TOutlineBuilder& Move(float x, float y) { return Op(kOutlineMove).Point(x, y); }
  TOutlineBuilder& Line(float x, float y) { return Op(kOutlineLine).Point(x, y); }
  TOutlineBuilder& Curve(float cx, float cy, float x, float y) {
    return Op(kOutlineCurve).Point(cx, cy).Point(x, y);
  }
  TOutlineBuilder& Rect(float left, float top, float right, float bottom) {
    // Five ops: the closing Line returns to the starting corner.
    return Move(left, top).Line(right, top).Line(right, bottom).Line(left, bottom).Line(left, top);
  }
  TOutlineBuilder& End() { return Op(kOutlineEnd); }
  TOutlineBuilder& Byte(uint8_t value) {
    bytes.push_back(value);
    return *this;
  }
  TOutlineBuilder& Op(uint8_t op) { return Byte(op); }
  TOutlineBuilder& Point(float x, float y) {
    for (float value : {x, y}) {
      // Scaled and rounded to the nearest step, so 0.5 becomes 64 at 128 steps per unit, written
      // low byte first.
      const auto raw = static_cast<int16_t>(std::lround(value * kOutlineUnit));
      Byte(static_cast<uint8_t>(raw & 0xFF));
      Byte(static_cast<uint8_t>((raw >> 8) & 0xFF));
    }
    return *this;
  }

  std::vector<uint8_t> bytes;
};

// The filled square of the drawing examples: one colour layer, fill colour
// 1, corners (0, 0) and (1, 1).
inline std::vector<uint8_t> UnitSquare() {
  return TOutlineBuilder().Layer().Fill(1).Rect(0, 0, 1, 1).End().bytes;
}

}  // namespace RE50
