#include "core/render/silhouette.h"

#include <cmath>
#include <vector>

#include "core/render/renderer.h"

namespace RE50 {

namespace {

constexpr size_t kFirstOutlineSize = 50;

// The band lies on the silhouette, where the surface turns away from the
// eye: the surface just inside it is nearer than the silhouette line itself,
// so at the line's own depth the inner half of the band is hidden and the
// rest fights the surface for each pixel. The band takes the depth of its
// points pulled this fraction of the way to the eye.
constexpr float kInkDepthPull = 0.02f;

std::vector<TColorVertex> gOutline;
std::vector<float> gFacing;

TVec3 PositionOf(const TLitVertex& vertex) { return TVec3(vertex.x, vertex.y, vertex.z); }
TVec3 NormalOf(const TLitVertex& vertex) { return TVec3(vertex.nx, vertex.ny, vertex.nz); }

// The point of the edge where the facing value, linearly interpolated, is 0.
TVec3 Crossing(const TVec3& a, float fa, const TVec3& b, float fb) {
  const float sum = std::fabs(fa) + std::fabs(fb);
  return a * (std::fabs(fb) / sum) + b * (std::fabs(fa) / sum);
}

bool Crosses(float fa, float fb) { return (fa >= 0.0f) != (fb >= 0.0f); }

}  // namespace

TMat4 CurrentWorldMatrix() { return TRenderer::Instance().GetWorldMatrix(); }
TMat4 CurrentViewMatrix() { return TRenderer::Instance().GetViewMatrix(); }
TMat4 CurrentProjectionMatrix() { return TRenderer::Instance().GetProjectionMatrix(); }

TSilhouette::TSilhouette(float lineWidth, const TColor& inkColor) : m_lineWidth(lineWidth) {
  TPackedColor packed;
  packed.FromColor(inkColor);
  m_color = packed.value;
  m_transform = TMat4::Multiply(TMat4::Multiply(CurrentWorldMatrix(), CurrentViewMatrix()),
                                CurrentProjectionMatrix());
  const TRect viewport = TRenderer::Instance().GetViewport();
  m_width = static_cast<float>(viewport.Width());
  m_height = static_cast<float>(viewport.Height());
}

bool TSilhouette::WriteQuad(int32_t k, const TVec3& a, const TVec3& b) {
  const TVec4 ha = TMat4::TransformVec4(TVec4(a, 1.0f), m_transform);
  const TVec4 hb = TMat4::TransformVec4(TVec4(b, 1.0f), m_transform);
  if (!(ha.w > 0.0f) || !(hb.w > 0.0f)) {
    return false;
  }
  const size_t needed = static_cast<size_t>(k) + 6;
  if (gOutline.empty()) {
    gOutline.resize(kFirstOutlineSize);
  }
  if (needed >= gOutline.size()) {
    gOutline.resize(needed * 3 / 2);
  }
  auto toScreen = [this](const TVec4& h) {
    const float x = h.x / h.w;
    const float y = h.y / h.w;
    return TVec3((x + 1.0f) * 0.5f * m_width, (1.0f - y) * 0.5f * m_height, h.z / h.w);
  };
  // Along the ray to the eye a point keeps its place on the screen; only its
  // depth changes.
  auto pulledDepth = [this](const TVec3& point, const TVec3& screen) {
    const TVec4 pulled =
        TMat4::TransformVec4(TVec4(m_eye + (point - m_eye) * (1.0f - kInkDepthPull), 1.0f), m_transform);
    return pulled.w > 0.0f ? TVec3(screen.x, screen.y, pulled.z / pulled.w) : screen;
  };
  const TVec3 sa = pulledDepth(a, toScreen(ha));
  const TVec3 sb = pulledDepth(b, toScreen(hb));
  TVec3 direction(sb.x - sa.x, sb.y - sa.y, 0.0f);
  direction.Normalize();
  const TVec3 offset = TVec3(-direction.y, direction.x, 0.0f) * (m_lineWidth * 0.5f);
  const TVec3 corners[6] = {sa - offset, sa + offset, sb + offset, sb + offset, sb - offset, sa - offset};
  for (int i = 0; i < 6; ++i) {
    TColorVertex& out = gOutline[static_cast<size_t>(k) + i];
    out.x = corners[i].x;
    out.y = corners[i].y;
    out.z = corners[i].z;
    out.color = m_color;
    out.u = 0.0f;
    out.v = 0.0f;
  }
  return true;
}

TColorVertex* TSilhouette::BuildOutline(const TLitVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                                        int32_t indexCount, int32_t& count) {
  count = 0;
  if (vertices == nullptr || vertexCount <= 0) {
    return gOutline.data();
  }
  const size_t vertexTotal = static_cast<size_t>(vertexCount);
  if (vertexTotal > gFacing.size()) {
    gFacing.resize(vertexTotal * 3 / 2);
  }
  m_eye =
      TMat4::TransformPoint(TVec3(0, 0, 0), TMat4::Multiply(CurrentWorldMatrix(), CurrentViewMatrix()).Inverse());
  for (size_t i = 0; i < vertexTotal; ++i) {
    const TVec3 ray = PositionOf(vertices[i]) - m_eye;
    const float distance = ray.Length();
    // A vertex at the eye looks along no ray; it counts as on the line.
    gFacing[i] = distance > 0.0f ? ray.Dot(NormalOf(vertices[i])) / distance : 0.0f;
  }
  const int32_t triangleIndices = indices != nullptr ? indexCount : vertexCount;
  for (int32_t t = 0; 3 * t + 2 < triangleIndices; ++t) {
    uint32_t corner[3];
    bool inside = true;
    for (int c = 0; c < 3; ++c) {
      corner[c] = indices != nullptr ? indices[3 * t + c] : static_cast<uint32_t>(3 * t + c);
      inside = inside && corner[c] < vertexTotal;
    }
    if (!inside) {
      continue;
    }
    TVec3 ends[2];
    int found = 0;
    for (int e = 0; e < 3; ++e) {
      const uint32_t a = corner[e];
      const uint32_t b = corner[(e + 1) % 3];
      if (Crosses(gFacing[a], gFacing[b]) && found < 2) {
        ends[found++] = Crossing(PositionOf(vertices[a]), gFacing[a], PositionOf(vertices[b]), gFacing[b]);
      }
    }
    if (found == 2 && WriteQuad(count, ends[0], ends[1])) {
      count += 6;
    }
  }
  return gOutline.data();
}

size_t TSilhouette::OutlineCapacity() { return gOutline.size(); }

size_t TSilhouette::FacingCapacity() { return gFacing.size(); }

void TSilhouette::FreeScratchBuffers() {
  std::vector<TColorVertex>().swap(gOutline);
  std::vector<float>().swap(gFacing);
}

}  // namespace RE50
