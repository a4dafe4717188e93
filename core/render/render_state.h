#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/base/math_types.h"
#include "core/render/texture.h"

namespace RE50 {

// Blend modes, shared by effects, sprites and particles.
enum TBlendMode : int32_t {
  kBlendNormal = 0,
  kBlendOpaque = 1,
  kBlendAdditiveAlpha = 2,
  kBlendSubtractive = 3,
  kBlendMultiplicative = 4,
  kBlendCopy = 5,
  kBlendAlphaAccumulate = 6,
};

// Shading modes (state slot 0).
enum TShadingMode : int32_t {
  kShadingWireframe = 0,
  kShadingFlat = 1,
  kShadingSmooth = 2,
  kShadingToon = 3,
  kShadingWireframeOnce = 4,
};

// The slots of a render state.
enum TRenderSlot : int32_t {
  kSlotShading = 0,
  kSlotBlend = 1,
  kSlotFilter = 2,
  kSlotAddress = 3,  // stage s: kSlotAddress + 2 s (U), + 1 (V)
  kSlotCull = 19,
  kSlotCount = 20,
};

// One light of the lit 3D path.
struct TLightState {
  int32_t type = 0;  // 0 directional, 1 point, 2 spot
  TColor diffuse{1.0f, 1.0f, 1.0f, 0.0f};
  TColor specular;
  TColor ambient;
  TVec3 position;
  TVec3 direction{0.0f, 0.0f, 1.0f};
  float range = std::sqrt(std::numeric_limits<float>::max());
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
  bool enabled = true;

  bool operator==(const TLightState& o) const;
};

// The device's lights and texture stages; light and stage numbers at or
// above these are refused.
constexpr int32_t kMaxLights = 8;
constexpr int32_t kMaxTextureStages = 8;

// One fixed-function texture stage as the 3D effects hand it on. Only the
// used flag has a meaning: the effects number their used stages, and the
// device receives nothing from the records.
struct TTextureStage {
  bool used = false;

  bool operator==(const TTextureStage& o) const { return used == o.used; }
};

// The material of the lit 3D path.
struct TMaterial {
  TColor diffuse;
  TColor ambient;
  TColor specular;
  TColor emissive;
  float power = 0.0f;

  bool operator==(const TMaterial& o) const {
    return diffuse.Equals(o.diffuse) && ambient.Equals(o.ambient) &&
           specular.Equals(o.specular) && emissive.Equals(o.emissive) && power == o.power;
  }
};

// A render-state record: what callers ask for (pending) or what the device
// holds (applied). -1 (slots, alpha reference) and 2 (switches) mean unset.
struct TRenderState {
  int32_t slots[kSlotCount];
  std::shared_ptr<TTexture> texture;
  std::shared_ptr<TTexture> deviceTexture;  // what stage 0 holds (an atlas page)
  int32_t depthWrite = 2;
  int32_t depthTest = 2;
  int32_t colorWrite = 2;
  int32_t alphaWrite = 2;
  int32_t alphaRef = -1;
  std::shared_ptr<TTexture> secondTexture;  // the toon path's ramp (shading texture)
  std::vector<TLightState> lights;
  std::vector<TTextureStage> stages;
  TColor ambient;
  TMaterial material;

  TRenderState() { Reset(); }
  void Reset();
};

}  // namespace RE50
