#pragma once
#include <memory>

#include "core/render/effect_3d.h"

namespace RE50 {

// Draws only the outline of a mesh, as a band of a width in pixels in an
// ink colour along the line where the surface turns away from the camera.
// Its Apply refuses batching, so the renderer hands the mesh to DrawOwn.
class TInkingEffect : public T3dEffect {
 public:
  RE50_CLASS_IDENTITY(TInkingEffect, T3dEffect)

  static std::shared_ptr<TEffect> Create() { return std::make_shared<TInkingEffect>(); }

  std::shared_ptr<TEffect> Clone() const override;
  // Keeps the material and ambient colour at the ink colour (marking the
  // effect changed only when they were not), then applies as a 3D effect
  // with flat shading and no culling; answers false.
  bool Apply(TRendererImpl& backEnd, TRendererData& state) override;
  void DrawOwn(TRendererData& state, int32_t type, const TVertexSet& set, const uint16_t* indices,
               int32_t indexCount) override;
  void SaveTo(RuZadidIzu::Effect* message) const override;
  void LoadFrom(const TString& fileName, const RuZadidIzu::Effect& message) override;

  // Builds the outline under the current matrices and draws it with an
  // orthographic projection over the viewport. Only kind-0 sets have the
  // normals an outline needs; others draw nothing (logged once).
  void DrawOutline(TRendererData& state, int32_t type, const TVertexSet& set, const uint16_t* indices,
                   int32_t indexCount);

  TColor inkColor{0.0f, 0.0f, 0.0f, 1.0f};
  float lineWidth = 3.0f;

 private:
  bool m_otherKindLogged = false;
};

}  // namespace RE50
