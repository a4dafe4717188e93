/*
 * Draws a mesh as an ink outline. Apply sets the inherited material and colour to the ink colour
 * and answers false, so the renderer's effect loop hands the mesh to DrawOwn and from there to
 * DrawOutline. DrawOutline builds a band from lit vertices with TSilhouette and queues it in the
 * draw cache under identity world and view matrices and a viewport-sized orthographic projection,
 * then restores the caller's matrices. SaveTo and LoadFrom carry the width and ink colour beside
 * the base 3D effect fields.
 */
#include "core/render/inking_effect.h"

#include "core/log/log.h"
#include "core/render/draw_cache.h"
#include "core/render/l3d_values.h"
#include "core/render/renderer.h"
#include "core/render/silhouette.h"
#include "platform/renderer/renderer_impl.h"
#include "proto/effect.pb.h"

namespace RE50 {

// The copy carries m_otherKindLogged, so a clone of an effect that has already logged stays
// silent.
std::shared_ptr<TEffect> TInkingEffect::Clone() const { return std::make_shared<TInkingEffect>(*this); }

bool TInkingEffect::Apply(TRendererImpl& backEnd, TRendererData& state) {
  TMaterial ink;
  ink.diffuse = ink.ambient = ink.specular = ink.emissive = inkColor;
  ink.power = 0.0f;
  // Each of the three checks sets changed only on a real difference, so repeated applies with the
  // same ink leave changed untouched.
  if (!TRendererImpl::SameMaterial(ink, material)) {
    material = ink;
    changed = true;
  }
  if (color.Differs(inkColor)) {
    color = inkColor;
    changed = true;
  }
  if (!hasColor) {
    hasColor = true;
    changed = true;
  }
  // The base apply runs after the fields are updated, so it sees the ink material; the shading and
  // cull settings come after it and so override whatever it set.
  T3dEffect::Apply(backEnd, state);
  backEnd.SetShadingMode(kShadingFlat);
  backEnd.SetCullMode(1);
  return false;
}

void TInkingEffect::DrawOwn(TRendererData& state, int32_t type, const TVertexSet& set, const uint16_t* indices,
                            int32_t indexCount) {
  DrawOutline(state, type, set, indices, indexCount);
}

void TInkingEffect::DrawOutline(TRendererData& state, int32_t, const TVertexSet& set, const uint16_t* indices,
                                int32_t indexCount) {
  if (set.GetKind() != kVertexLit) {
    if (!m_otherKindLogged) {
      m_otherKindLogged = true;
      LogFormat("ERROR: TInkingEffect: vertices of kind %d have no normals; no outline is drawn",
                set.GetKind());
    }
    return;
  }
  TSilhouette silhouette(lineWidth, inkColor);
  int32_t count = 0;
  TColorVertex* outline = silhouette.BuildOutline(static_cast<const TLitVertex*>(set.GetVertices()), set.GetCount(),
                                                  indices, indices != nullptr ? indexCount : 0, count);
  if (count == 0) {
    return;
  }
  TRenderer& renderer = TRenderer::Instance();
  const TMat4 world = renderer.GetWorldMatrix();
  const TMat4 view = renderer.GetViewMatrix();
  const TMat4 projection = renderer.GetProjectionMatrix();
  const TRect viewport = renderer.GetViewport();
  // These sets flush whatever is batched under the caller's matrices before the pixel-space
  // outline is queued.
  renderer.SetWorldMatrix(TMat4());
  renderer.SetViewMatrix(TMat4());
  renderer.SetProjectionMatrix(TMat4::Ortho(0.0f, static_cast<float>(viewport.Width()),
                                            static_cast<float>(viewport.Height()), 0.0f, 0.0f, 1.0f));
  state.cache->AddVertices(kRendererTriangleList, TVertexSet::MakeKind2(outline, count));
  // Each restore flushes first, so the outline draws under the projection above.
  renderer.SetWorldMatrix(world);
  renderer.SetViewMatrix(view);
  renderer.SetProjectionMatrix(projection);
}

void TInkingEffect::SaveTo(RuZadidIzu::Effect* message) const {
  T3dEffect::SaveTo(message);
  RuZadidIzu::InkingEffect* inking = message->mutable_inking_effect();
  inking->set_line_width(lineWidth);
  ColorToMessage(inkColor, inking->mutable_ink_color());
}

void TInkingEffect::LoadFrom(const TString& fileName, const RuZadidIzu::Effect& message) {
  T3dEffect::LoadFrom(fileName, message);
  const RuZadidIzu::InkingEffect& inking = message.inking_effect();
  // A message without inking fields reads as width 0 and transparent black, not as the defaults of
  // 3 and opaque black.
  lineWidth = inking.line_width();
  inkColor = ColorFromMessage(inking.ink_color());
}

}  // namespace RE50
