/*
 * Draws the live particle records as textured, coloured quads through the renderer's default 2D
 * effect, reading each record's floats at the fixed offsets below. BuildQuad turns one record into
 * four corners. Draw writes those corners into a vertex array that every renderer shares, and
 * DrawBatch sends the array whenever a batch fills, an animated texture changes frame, or the
 * records run out. EnsureBuffers must run before any writing, so that the shared arrays hold at
 * least one batch for the given capacity. In the unindexed mode, chosen at construction, each quad
 * takes six vertices and is drawn without the index array.
 */
#include "core/particles/particle_renderer.h"

#include <algorithm>
#include <vector>

#include "core/particles/particle_function.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/settings/settings.h"
#include "core/sprite/animated_texture.h"

namespace RE50 {

namespace {

// The primitive kind handed to both draw calls in DrawBatch.
constexpr int32_t kTriangleList = 4;

// Record floats of the 2D renderer's members.
constexpr int32_t kPosition = 0;
constexpr int32_t kUp = 2;
constexpr int32_t kScale = 4;
constexpr int32_t kColor = 5;
// pColor spans four floats (5 to 8), so pFrame at 9 is the last of the kFloats = 10 floats.
constexpr int32_t kFrame = 9;

// Shared by every 2D particle renderer: grown on demand, never shrunk, freed
// with the last renderer. Main thread only.
struct TSharedQuadArrays {
  std::vector<TColorVertex> vertices;
  std::vector<uint16_t> indices;
  // The constructor counts up and the destructor counts down; the arrays are released when the
  // count reaches zero.
  int32_t renderers = 0;
};

TSharedQuadArrays& Shared() {
  // A function-local static, built on first use.
  static TSharedQuadArrays arrays;
  return arrays;
}

// Corner offsets in units of the quad's size, centred on the particle; row k of kCornerUv is the
// same corner's texture coordinate.
const float kCornerFactors[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
const float kCornerUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// Two triangles of a quad's four corners, as the index array and the
// unindexed vertices list them.
const int32_t kQuadCorners[6] = {0, 1, 2, 1, 3, 2};

// Room for the quads of one batch: the capacity's quads, at most a batch.
// The vertex array grows to twice what is asked (at most a batch) so that a
// growing effect does not reallocate every time.
void EnsureBuffers(int32_t capacity, bool unindexed) {
  TSharedQuadArrays& shared = Shared();
  const int32_t perQuad = unindexed ? 6 : 4;
  const int32_t batch = T2dParticleRenderer::kMaxBatchQuads;
  // For example, capacity 100 indexed needs 400 vertices.
  const size_t needed = static_cast<size_t>(perQuad) * static_cast<size_t>(std::min(capacity, batch));
  if (shared.vertices.size() < needed) {
    // Capacity 100 grows the array to 200 quads (800 vertices); capacity 5000 gives min(10000,
    // 8192) = 8192 quads. The 64-bit doubling cannot overflow. assign drops the old contents, and
    // Draw rewrites every vertex anyway.
    const int32_t quads = static_cast<int32_t>(std::min<int64_t>(2 * static_cast<int64_t>(capacity), batch));
    shared.vertices.assign(static_cast<size_t>(perQuad) * static_cast<size_t>(quads), TColorVertex());
  }
  if (!unindexed) {
    // The index count follows the vertex array's size, not the capacity, so every quad slot has
    // indices. Quad 1 gets 4, 5, 6, 5, 7, 6; at most 8192 × 4 vertices keeps each index within 16
    // bits.
    const size_t quads = shared.vertices.size() / 4;
    if (shared.indices.size() < quads * 6) {
      shared.indices.resize(quads * 6);
      for (size_t q = 0; q < quads; ++q) {
        for (int32_t k = 0; k < 6; ++k) {
          shared.indices[q * 6 + static_cast<size_t>(k)] = static_cast<uint16_t>(4 * q + static_cast<size_t>(kQuadCorners[k]));
        }
      }
    }
  }
}

// Packs the record's four colour floats, then scales the packed alpha byte by the draw's alpha and
// clamps it to 0..255. Packed alpha 200 at alpha 0.5 gives 100; a product of zero or less, or one
// that is not a number, gives 0.
uint32_t VertexColor(const float* record, float alpha) {
  TPackedColor packed;
  packed.FromColor(TColor(record[kColor], record[kColor + 1], record[kColor + 2], record[kColor + 3]));
  const float scaled = static_cast<float>(packed.GetAlpha()) * alpha;
  const uint32_t alphaByte = scaled > 0.0f ? static_cast<uint32_t>(std::min(scaled, 255.0f)) : 0u;
  packed.SetAlpha(alphaByte);
  return packed.value;
}

}  // namespace

// The "brokenindexedverts" setting picks the unindexed mode for the renderer's whole life.
T2dParticleRenderer::T2dParticleRenderer() : unindexed(IsEnabled("brokenindexedverts")) { ++Shared().renderers; }

T2dParticleRenderer::~T2dParticleRenderer() {
  TSharedQuadArrays& shared = Shared();
  // Assigning empty vectors releases the memory, which clear() would keep.
  if (--shared.renderers == 0) {
    shared.vertices = std::vector<TColorVertex>();
    shared.indices = std::vector<uint16_t>();
  }
}

// Lists the members in the order and sizes of kPosition to kFrame: 2 + 2 + 1 + 4 + 1 = kFloats.
TString T2dParticleRenderer::GetInitString() const {
  return "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = Allocate(4);\n"
         "pFrame = Allocate(1);\n";
}

void T2dParticleRenderer::SetOption(const TString& name, const float* values) {
  // Only the first value is used, truncated; any other option name is ignored.
  if (name == "blendmode" && values != nullptr) blendMode = TruncateParticleFloat(values[0]);
}

void T2dParticleRenderer::SetTexture(const std::shared_ptr<TTexture>& newTexture) {
  texture = newTexture;
  // A null texture leaves the previous textureSize in place.
  if (texture) {
    textureSize = TVec2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
  }
}

// The quad is centred on the particle's position; its y axis points opposite
// to the up vector, whose length scales it.
void T2dParticleRenderer::BuildQuad(TColorVertex out[4], const float* record, const TVec3& offset,
                                    float alpha) const {
  const float sx = textureSize.x * record[kScale];
  const float sy = textureSize.y * record[kScale];
  const float cx = record[kPosition] + offset.x;
  const float cy = record[kPosition + 1] + offset.y;
  const float ux = record[kUp];
  const float uy = record[kUp + 1];
  const uint32_t color = VertexColor(record, alpha);
  for (int32_t k = 0; k < 4; ++k) {
    const float kx = kCornerFactors[k][0];
    const float ky = kCornerFactors[k][1];
    // With the default up (0, -1), a 32×16 texture and scale 1, corner 0 lands at (cx - 16, cy -
    // 8) with uv (0, 0), and corner 3 at (cx + 16, cy + 8).
    out[k].x = cx - uy * sx * kx - ux * sy * ky;
    out[k].y = cy + ux * sx * kx - uy * sy * ky;
    out[k].z = offset.z;
    out[k].color = color;
    out[k].u = kCornerUv[k][0];
    out[k].v = kCornerUv[k][1];
  }
}

// Zero quads draws nothing, so Draw may flush an empty batch on a frame change or at the end.
void T2dParticleRenderer::DrawBatch(int32_t quads) {
  if (quads <= 0) return;
  TSharedQuadArrays& shared = Shared();
  TRenderer& renderer = TRenderer::Instance();
  if (unindexed) {
    renderer.DrawVertices(kTriangleList, TVertexSet::MakeKind2(shared.vertices.data(), quads * 6));
  } else {
    renderer.DrawIndexedVertices(kTriangleList, TVertexSet::MakeKind2(shared.vertices.data(), quads * 4),
                                 shared.indices.data(), quads * 6);
  }
}

void T2dParticleRenderer::Draw(const TVec3& offset, float alpha, const TParticleRecordList& live,
                               int32_t capacity) {
  // Draws nothing when the capacity is not positive, no renderer exists, or the default effect is
  // missing.
  if (capacity <= 0 || !TRenderer::HasInstance()) return;
  std::shared_ptr<T2dEffect> effect = TRenderer::Instance().GetDefaultEffect();
  if (!effect) return;
  // Must come before the pointers into the shared array are taken, because it may reallocate.
  EnsureBuffers(capacity, unindexed);
  effect->SetTexture(texture);
  effect->SetBlendMode(blendMode);

  TSharedQuadArrays& shared = Shared();
  const int32_t perQuad = unindexed ? 6 : 4;
  // The batch comes from the array's real size, so a growing effect never writes past it. Capacity
  // 100 indexed gives 800 vertices, which is 200 quads per batch.
  const int32_t batchQuads = std::min(static_cast<int32_t>(shared.vertices.size()) / perQuad, kMaxBatchQuads);
  const TVec3 base(offset.x - 0.5f, offset.y - 0.5f, offset.z);
  // When the texture is animated, frame 0's registration point and source rectangle are the
  // reference the other frames are aligned to.
  std::shared_ptr<TAnimatedTexture> animated = AsAnimatedTexture(texture);
  TPoint firstReg;
  TRect firstRect;
  if (animated) {
    firstReg = animated->GetRegPoint(0);
    firstRect = animated->GetFrameSourceRect(0);
  }
  // -1 means no frame is set yet; the first record whose frame is not -1 selects its frame.
  int32_t currentFrame = -1;
  TPoint frameReg;
  int32_t quads = 0;
  for (const float* record : live.Records()) {
    TVec3 at = base;
    if (animated) {
      const int32_t frame = TruncateParticleFloat(record[kFrame]);
      // Quads built for the old frame are drawn before SetCurrentFrame changes the image.
      // textureSize becomes the frame's size and keeps that value after Draw.
      if (frame != currentFrame) {
        DrawBatch(quads);
        quads = 0;
        animated->SetCurrentFrame(frame);
        currentFrame = frame;
        frameReg = animated->GetRegPoint(frame);
        textureSize = TVec2(static_cast<float>(animated->GetWidth()), static_cast<float>(animated->GetHeight()));
      }
      // Frames of different sizes stay aligned on their registration points.
      const float p = record[kScale];
      const float firstWidth = static_cast<float>(firstRect.right - firstRect.left);
      const float firstHeight = static_cast<float>(firstRect.bottom - firstRect.top);
      // With scale 2, reg (10, 10) for frame 0 and (12, 8) for this frame, and width 40 against
      // frame 0's 32: x = base.x + 2 × (10 - 12) + 2 × (40 - 32) / 2 = base.x + 4. Animated quads
      // take z = 1, not offset.z.
      at = TVec3(base.x + p * static_cast<float>(firstReg.x - frameReg.x) + p * (textureSize.x - firstWidth) / 2.0f,
                 base.y + p * static_cast<float>(firstReg.y - frameReg.y) + p * (textureSize.y - firstHeight) / 2.0f,
                 1.0f);
    }
    TColorVertex* out = shared.vertices.data() + static_cast<size_t>(quads) * static_cast<size_t>(perQuad);
    if (unindexed) {
      TColorVertex corners[4];
      BuildQuad(corners, record, at, alpha);
      // Expands the four corners into two triangles of three vertices each, in kQuadCorners order.
      for (int32_t k = 0; k < 6; ++k) out[k] = corners[kQuadCorners[k]];
    } else {
      BuildQuad(out, record, at, alpha);
    }
    if (++quads == batchQuads) {
      DrawBatch(quads);
      quads = 0;
    }
  }
  // Draws the quads left over from the last partial batch.
  DrawBatch(quads);
  // Leaves the shared default effect at blend mode 0 rather than at this renderer's mode.
  effect->SetBlendMode(0);
}

}  // namespace RE50
