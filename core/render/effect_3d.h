#pragma once
#include <cstdint>
#include <memory>

#include "core/base/math_types.h"
#include "core/render/effect.h"
#include "core/render/render_state.h"

namespace RE50 {

// A textured effect for the lit 3D path: a material, a shade mode, an
// ambient colour of its own (or the renderer's default) and up to four
// texture stages, sent before every draw.
class T3dEffect : public TBasicEffect {
 public:
  RE50_CLASS_IDENTITY(T3dEffect, TBasicEffect)
  static constexpr int kStageCount = 4;

  // Wrap addressing, counter-clockwise culling, depth test and write on.
  T3dEffect() { ResetDefaults(); }
  static std::shared_ptr<TEffect> Create() { return std::make_shared<T3dEffect>(); }

  std::shared_ptr<TEffect> Clone() const override;
  // The base settings, material, shade mode and ambient colour; then the
  // used stages, own ones first, numbered from 0 without gaps, then those
  // the front end has pending while a number below four is left.
  bool Apply(TRendererImpl& backEnd, TRendererData& state) override;
  void SaveTo(RuZadidIzu::Effect* message) const override;
  void LoadFrom(const TString& fileName, const RuZadidIzu::Effect& message) override;

  // No change flag: the shade mode travels with every Apply.
  void SetShadeMode(int32_t mode) { shadeMode = mode; }

  TMaterial material;
  TTextureStage stages[kStageCount];
  TColor color{0.0f, 0.0f, 0.0f, 0.0f};
  bool hasColor = false;
  int32_t shadeMode = kShadingSmooth;  // -1 leaves the device's as it is
};

// Toon shading: the texture modulated by a ramp (the shading texture) looked
// up by the light's angle, with a material and an optional ambient colour.
class TToonShadingEffect : public TEffect {
 public:
  RE50_CLASS_IDENTITY(TToonShadingEffect, TEffect)
  static constexpr int kStageCount = 3;

  TToonShadingEffect() { ResetDefaults(); }
  static std::shared_ptr<TEffect> Create() { return std::make_shared<TToonShadingEffect>(); }

  std::shared_ptr<TEffect> Clone() const override;
  bool Apply(TRendererImpl& backEnd, TRendererData& state) override;
  std::shared_ptr<TTexture> GetTexture() const override { return texture; }
  // Texture names, colour and material; no basic-effect part.
  void SaveTo(RuZadidIzu::Effect* message) const override;
  // Texture names are used as they stand, without the file's folder.
  void LoadFrom(const TString& fileName, const RuZadidIzu::Effect& message) override;

  std::shared_ptr<TTexture> texture;
  std::shared_ptr<TTexture> shadingTexture;
  TTextureStage stages[kStageCount];
  TMaterial material;
  bool hasColor = false;
  TColor color{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace RE50
