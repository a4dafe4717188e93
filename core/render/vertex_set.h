#pragma once
#include <cstdint>

#include "core/base/math_types.h"

namespace RE50 {

// Kind 0: lit by the device.
struct TLitVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;
  float u = 0.0f, v = 0.0f;
};

// Kinds 1 and 2: position, packed ARGB colour, texture coordinates. All 2D
// drawing (sprites, text, particles, filled rectangles) uses this layout.
struct TColorVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  uint32_t color = 0;
  float u = 0.0f, v = 0.0f;
};

// Kind 3: pre-transformed screen position.
struct TTransformedVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
  uint32_t color = 0;
  float u = 0.0f, v = 0.0f;
};

static_assert(sizeof(TLitVertex) == 32 && sizeof(TColorVertex) == 24 &&
              sizeof(TTransformedVertex) == 28);

enum TVertexKind : int32_t { kVertexLit = 0, kVertexColored = 1, kVertexSprite = 2,
                             kVertexTransformed = 3, kVertexNoKind = 4 };

// Bytes per vertex of a kind; kinds other than 1-3 count as kind 0.
uint32_t VertexStride(int32_t kind);

// The vertices of one draw: a kind, the caller's array (not owned) and a count.
class TVertexSet {
 public:
  TVertexSet() = default;
  TVertexSet(int32_t kind, void* vertices, int32_t count)
      : kind_(kind), vertices_(vertices), count_(count) {}

  static TVertexSet MakeKind0(TLitVertex* vertices, int32_t count) { return {0, vertices, count}; }
  static TVertexSet MakeKind1(TColorVertex* vertices, int32_t count) { return {1, vertices, count}; }
  static TVertexSet MakeKind2(TColorVertex* vertices, int32_t count) { return {2, vertices, count}; }
  static TVertexSet MakeKind3(TTransformedVertex* vertices, int32_t count) {
    return {3, vertices, count};
  }
  // The kind and count of another set over a different array.
  static TVertexSet CopyWithData(const TVertexSet& set, void* vertices) {
    return {set.kind_, vertices, set.count_};
  }

  int32_t GetKind() const { return kind_; }
  void SetKind(int32_t kind) { kind_ = kind; }
  void* GetVertices() const { return vertices_; }
  void SetVertices(void* vertices) { vertices_ = vertices; }
  int32_t GetCount() const { return count_; }
  void SetCount(int32_t count) { count_ = count; }
  uint32_t GetStride() const { return VertexStride(kind_); }

 private:
  int32_t kind_ = 0;
  void* vertices_ = nullptr;
  int32_t count_ = 0;
};

// The four kind-2 vertices of a 2D rectangle: corners top-left, top-right,
// bottom-right, bottom-left at z 0.1; texture corners (u0, v0) and (u1, v1);
// colour from the red, green and blue of colour and from alpha, each clamped
// to 0..255.
void MakeQuad(TColorVertex out[4], const TVec2 corners[4], const TVec2 textureCorners[2],
              float alpha, const TColor& color);
// As MakeQuad, but every corner is first transformed by the matrix (written
// back into corners) and moved by the offset.
void MakeQuadTransformed(const TVec2& offset, TColorVertex out[4], TVec2 corners[4],
                         const TVec2 textureCorners[2], const TMat3& matrix, float alpha,
                         const TColor& color);

}  // namespace RE50
