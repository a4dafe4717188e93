/*
 * Builds 2D coloured vertices. VertexStride maps a kind to its layout size. MakeQuad packs one
 * ARGB colour and spreads two texture corners over four corners. MakeQuadTransformed transforms
 * and offsets the corners before passing them to MakeQuad.
 */
#include "core/render/vertex_set.h"

#include <algorithm>

namespace RE50 {

uint32_t VertexStride(int32_t kind) {
  switch (kind) {
    case kVertexColored:
    case kVertexSprite:
      return sizeof(TColorVertex);
    case kVertexTransformed:
      return sizeof(TTransformedVertex);
    default:
      return sizeof(TLitVertex);
  }
}

namespace {

// Out-of-range components saturate instead of wrapping into another hue.
uint32_t ToByte(float value) {
  const float scaled = value * 255.0f;
  // The negated test sends negatives and NaN to 0. The cast truncates, so 0.5 gives 127 from
  // 127.5.
  if (!(scaled > 0.0f)) {
    return 0;
  }
  return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

}  // namespace

void MakeQuad(TColorVertex out[4], const TVec2 corners[4], const TVec2 textureCorners[2],
              float alpha, const TColor& color) {
  // For the corner order top-left, top-right, bottom-right, bottom-left, these arrays choose
  // whether u and v come from the first or the second texture corner.
  static constexpr int kU[4] = {0, 1, 1, 0};
  static constexpr int kV[4] = {0, 0, 1, 1};
  const uint32_t packed = (ToByte(alpha) << 24) | (ToByte(color.r) << 16) |
                          (ToByte(color.g) << 8) | ToByte(color.b);
  for (int i = 0; i < 4; ++i) {
    out[i] = TColorVertex();
    out[i].x = corners[i].x;
    out[i].y = corners[i].y;
    out[i].z = 0.1f;
    out[i].color = packed;
    out[i].u = kU[i] == 0 ? textureCorners[0].x : textureCorners[1].x;
    out[i].v = kV[i] == 0 ? textureCorners[0].y : textureCorners[1].y;
  }
}

void MakeQuadTransformed(const TVec2& offset, TColorVertex out[4], TVec2 corners[4],
                         const TVec2 textureCorners[2], const TMat3& matrix, float alpha,
                         const TColor& color) {
  TVec2 moved[4];
  for (int i = 0; i < 4; ++i) {
    // The corners are written back before the offset, so the caller gets them transformed but not
    // moved.
    corners[i] = TMat3::TransformPoint(corners[i], matrix);
    moved[i] = corners[i] + offset;
  }
  MakeQuad(out, moved, textureCorners, alpha, color);
}

}  // namespace RE50
