// The back end's fixed-function state: what callers ask for (pending) goes
// to the device as render, texture stage and sampler states before each draw
// (blend modes, the stage-0 combiners, the alpha test, filter, cull and
// address modes, depth, lights and the material), and only where it differs
// from what the device holds (applied) or from the last value sent.
#include <algorithm>
#include <iterator>

#include "core/base/math_types.h"
#include "core/log/dx_error_text.h"
#include "core/log/log.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

namespace {

constexpr uint32_t kUnknown = 0xCDCDCDCDu;

// Alpha as the device's separate alpha factors: written (one, zero) or kept
// (zero, one).
uint32_t AlphaSource(int32_t alphaWrite) { return alphaWrite != 0 ? kBlendOne : kBlendZero; }
uint32_t AlphaDest(int32_t alphaWrite) { return alphaWrite != 0 ? kBlendZero : kBlendOne; }

uint32_t PackColor(const TColor& color) {
  TPackedColor packed;
  packed.FromColor(color);
  return packed.value;
}

// A light record as the device takes it: types 0, 1 and 2 are directional,
// point and spot; any other type is none the device accepts.
TGfxLight ToDeviceLight(const TLightState& light) {
  TGfxLight out;
  switch (light.type) {
    case 0:
      out.type = kLightDirectional;
      break;
    case 1:
      out.type = kLightPoint;
      break;
    case 2:
      out.type = kLightSpot;
      break;
    default:
      out.type = static_cast<TGfxLightType>(0);
      break;
  }
  out.diffuse = light.diffuse;
  out.specular = light.specular;
  out.ambient = light.ambient;
  out.position = light.position;
  out.direction = light.direction;
  out.range = light.range;
  out.falloff = 1.0f;
  out.attenuation0 = light.attenuation0;
  out.attenuation1 = light.attenuation1;
  out.attenuation2 = light.attenuation2;
  out.theta = light.theta;
  out.phi = light.phi;
  return out;
}

TGfxMaterial ToDeviceMaterial(const TMaterial& material) {
  TGfxMaterial out;
  out.diffuse = material.diffuse;
  out.ambient = material.ambient;
  out.specular = material.specular;
  out.emissive = material.emissive;
  out.power = material.power;
  return out;
}

// Stores a value in its cache slot; false when the slot held it already.
bool CacheChanged(uint32_t& cached, uint32_t value) {
  if (cached == value) {
    return false;
  }
  cached = value;
  return true;
}

}  // namespace

#define DEVICE_ERROR(result) ReportDeviceError((result), __LINE__)

// ------------------------------------------------- cached device states

void TRendererImpl::FillCaches() {
  renderStateCache_.fill(kUnknown);
  stageStateCache_.fill(kUnknown);
  samplerStateCache_.fill(kUnknown);
}

// The cached setters store the value before the call, also when it fails,
// so a failing state is not retried every draw.
uint32_t TRendererImpl::SetRS(TGfxRenderState state, uint32_t value) {
  if (!CacheChanged(renderStateCache_[static_cast<uint32_t>(state) & 0xFF], value)) {
    return DxResult::kOk;
  }
  return device_->SetRenderState(state, value);
}

uint32_t TRendererImpl::SetTSS(uint32_t stage, TGfxStageState type, uint32_t value) {
  if (stage < 4 &&
      !CacheChanged(stageStateCache_[stage * 64 + static_cast<uint32_t>(type)], value)) {
    return DxResult::kOk;
  }
  return device_->SetTextureStageState(stage, type, value);
}

uint32_t TRendererImpl::SetSS(uint32_t sampler, TGfxSamplerState type, uint32_t value) {
  if (sampler < 4 &&
      !CacheChanged(samplerStateCache_[sampler * 64 + static_cast<uint32_t>(type)], value)) {
    return DxResult::kOk;
  }
  return device_->SetSamplerState(sampler, type, value);
}

// -------------------------------------------------- pending and applied

void TRendererImpl::SetAddressMode(int32_t u, int32_t v, int32_t stage) {
  if (stage >= 0 && stage < 8) {
    pending_.slots[kSlotAddress + 2 * stage] = u;
    pending_.slots[kSlotAddress + 2 * stage + 1] = v;
  }
}

void TRendererImpl::SetLight(int32_t index, const TLightState& light) {
  // The device has kMaxLights lights; a larger number would only grow the
  // list with lights that can never be switched on.
  if (index < 0 || index >= kMaxLights) {
    if (!badLightLogged_) {
      badLightLogged_ = true;
      LogFormat("TRendererImpl::SetLight: light %d is not one of the device's %d lights", index,
                kMaxLights);
    }
    return;
  }
  if (pending_.lights.size() < static_cast<size_t>(index) + 1) {
    pending_.lights.resize(static_cast<size_t>(index) + 1);
  }
  pending_.lights[index] = light;
}

void TRendererImpl::SetTextureStage(int32_t index, const TTextureStage& stage) {
  if (index < 0 || index >= kMaxTextureStages) {
    return;
  }
  if (pending_.stages.size() < static_cast<size_t>(index) + 1) {
    pending_.stages.resize(static_cast<size_t>(index) + 1);
  }
  pending_.stages[index] = stage;
}

void TRendererImpl::ResetAppliedState() {
  applied_.Reset();
}

bool TRendererImpl::ApplyBlendMode(int32_t mode) {
  const int32_t alphaWrite = applied_.alphaWrite;
  SetRS(kRsSrcBlendAlpha, AlphaSource(alphaWrite));
  SetRS(kRsDestBlendAlpha, AlphaDest(alphaWrite));
  if (applied_.colorWrite == 0) {
    // The colour buffer keeps its content; alpha as just set.
    SetRS(kRsSeparateAlphaBlendEnable, 1);
    SetRS(kRsSrcBlend, kBlendZero);
    SetRS(kRsDestBlend, kBlendOne);
    SetRS(kRsAlphaBlendEnable, 1);
    return true;
  }
  switch (mode) {
    case kBlendNormal:
      SetRS(kRsSeparateAlphaBlendEnable, 0);
      SetRS(kRsSrcBlend, kBlendSrcAlpha);
      SetRS(kRsDestBlend, kBlendInvSrcAlpha);
      SetRS(kRsAlphaBlendEnable, 1);
      break;
    case kBlendOpaque:
      SetRS(kRsSeparateAlphaBlendEnable, 0);
      SetRS(kRsAlphaBlendEnable, 0);
      break;
    case kBlendAdditiveAlpha:
      SetRS(kRsSeparateAlphaBlendEnable, 0);
      SetRS(kRsSrcBlend, kBlendSrcAlpha);
      SetRS(kRsDestBlend, kBlendOne);
      SetRS(kRsAlphaBlendEnable, 1);
      break;
    case kBlendSubtractive:
      SetRS(kRsSeparateAlphaBlendEnable, 0);
      SetRS(kRsSrcBlend, kBlendZero);
      SetRS(kRsDestBlend, kBlendInvSrcColor);
      SetRS(kRsAlphaBlendEnable, 1);
      break;
    case kBlendMultiplicative:
      SetRS(kRsSeparateAlphaBlendEnable, 0);
      SetRS(kRsSrcBlend, kBlendZero);
      SetRS(kRsDestBlend, kBlendSrcColor);
      SetRS(kRsAlphaBlendEnable, 1);
      break;
    case kBlendCopy:
      SetRS(kRsSeparateAlphaBlendEnable, 1);
      SetRS(kRsSrcBlend, kBlendOne);
      SetRS(kRsDestBlend, kBlendZero);
      SetRS(kRsAlphaBlendEnable, 1);
      SetRS(kRsSrcBlendAlpha, AlphaSource(alphaWrite));
      SetRS(kRsDestBlendAlpha, AlphaDest(alphaWrite));
      break;
    case kBlendAlphaAccumulate:
      SetRS(kRsSeparateAlphaBlendEnable, 1);
      SetRS(kRsSrcBlend, kBlendSrcAlpha);
      SetRS(kRsDestBlend, kBlendInvSrcAlpha);
      SetRS(kRsAlphaBlendEnable, 1);
      SetRS(kRsSrcBlendAlpha, alphaWrite != 0 ? kBlendSrcAlphaSat : kBlendZero);
      SetRS(kRsDestBlendAlpha, alphaWrite != 0 ? kBlendDestAlpha : kBlendOne);
      break;
    default:
      LogFormat("Unknown blendMode %x", static_cast<uint32_t>(mode));
      break;
  }
  return true;
}

void TRendererImpl::ApplyCombiners() {
  SetRS(kRsTextureFactor, 0xFFFFFFFFu);
  SetTSS(0, kTssColorOp, kOpModulate);
  SetTSS(0, kTssColorArg1, kArgTexture);
  SetTSS(0, kTssColorArg2, kArgCurrent);
  const int32_t mode = applied_.slots[kSlotBlend];
  if (mode == kBlendOpaque || mode == kBlendSubtractive) {
    SetTSS(0, kTssAlphaOp, kOpSelectArg1);
    SetTSS(0, kTssAlphaArg1, kArgTFactor);
  } else if (mode == kBlendCopy) {
    SetTSS(0, kTssAlphaOp, kOpSelectArg1);
    SetTSS(0, kTssAlphaArg1, kArgTexture);
  } else {
    SetTSS(0, kTssAlphaOp, kOpModulate);
    SetTSS(0, kTssAlphaArg1, kArgTexture);
    SetTSS(0, kTssAlphaArg2, kArgCurrent);
  }
}

void TRendererImpl::ApplyRenderState() {
  if (device_ == nullptr || deviceLost_) {
    return;
  }
  bool combinersDue = false;
  // 1. Alpha write: the blend mode carries it, so send that again.
  if (pending_.alphaWrite != applied_.alphaWrite) {
    applied_.alphaWrite = pending_.alphaWrite;
    applied_.slots[kSlotBlend] = -1;
  }
  // 2. Ambient colour.
  if (pending_.ambient.Differs(applied_.ambient)) {
    applied_.ambient = pending_.ambient;
    DEVICE_ERROR(device_->SetRenderState(kRsAmbient, PackColor(applied_.ambient)));
  }
  // 3. Colour write, also through the blend mode.
  if (pending_.colorWrite != applied_.colorWrite) {
    applied_.colorWrite = pending_.colorWrite;
    applied_.slots[kSlotBlend] = -1;
  }
  // 4. Texture: an atlas image puts its page on the device, and only when
  // the page differs from what stage 0 holds. After a toon draw stage 0
  // holds the cube map, whatever the applied texture says.
  if (pending_.texture != applied_.texture || cubeOnStageZero_) {
    cubeOnStageZero_ = false;
    applied_.texture = pending_.texture;
    if (!applied_.texture) {
      DEVICE_ERROR(device_->SetTexture(0, nullptr));
      applied_.deviceTexture.reset();
    } else {
      std::shared_ptr<TTexture> page = applied_.texture->GetPageTexture();
      if (page == applied_.texture) {
        DEVICE_ERROR(device_->SetTexture(0, page->GetDeviceTexture()));
        applied_.deviceTexture = page;
      } else if (page != applied_.deviceTexture) {
        DEVICE_ERROR(device_->SetTexture(0, page ? page->GetDeviceTexture() : nullptr));
        applied_.deviceTexture = page;
      }
    }
    combinersDue = true;
  }
  // 5. Shading mode.
  if (pending_.slots[kSlotShading] != applied_.slots[kSlotShading]) {
    const int32_t mode = pending_.slots[kSlotShading];
    uint32_t result = DxResult::kOk;
    if (mode == kShadingFlat) {
      result = device_->SetRenderState(kRsShadeMode, kShadeFlat);
    } else if (mode == kShadingSmooth) {
      result = device_->SetRenderState(kRsShadeMode, kShadeGouraud);
    }
    if (!DEVICE_ERROR(result)) {
      applied_.slots[kSlotShading] = mode;
    }
    combinersDue = true;
  }
  // 6. Blend mode.
  if (pending_.slots[kSlotBlend] != applied_.slots[kSlotBlend]) {
    if (ApplyBlendMode(pending_.slots[kSlotBlend])) {
      applied_.slots[kSlotBlend] = pending_.slots[kSlotBlend];
    }
    combinersDue = true;
  }
  // 7. Alpha test.
  if (pending_.alphaRef != applied_.alphaRef) {
    const int32_t reference = pending_.alphaRef;
    if (reference == 0) {
      SetRS(kRsAlphaTestEnable, 0);
    } else {
      SetRS(kRsAlphaTestEnable, 1);
      SetRS(kRsAlphaRef, static_cast<uint32_t>(reference) & 0xFF);
      SetRS(kRsAlphaFunc, kCmpGreaterEqual);
    }
    applied_.alphaRef = reference;
  }
  // 8. Filter.
  if (pending_.slots[kSlotFilter] != applied_.slots[kSlotFilter]) {
    const int32_t filter = pending_.slots[kSlotFilter];
    if (filter == 0 || filter == 1) {
      const uint32_t value = filter == 0 ? kFilterPoint : kFilterLinear;
      SetSS(0, kSampMinFilter, value);
      SetSS(0, kSampMagFilter, value);
      SetSS(0, kSampMipFilter, value);
    }
    applied_.slots[kSlotFilter] = filter;
  }
  // 9. Cull mode.
  if (pending_.slots[kSlotCull] != applied_.slots[kSlotCull]) {
    const int32_t mode = pending_.slots[kSlotCull];
    const uint32_t value = mode == 2 ? kCullClockwise : mode == 3 ? kCullCounterClockwise : kCullNone;
    if (!DEVICE_ERROR(device_->SetRenderState(kRsCullMode, value))) {
      applied_.slots[kSlotCull] = mode;
    }
  }
  // 10. Address modes of the stages whose slots changed.
  for (int32_t stage = 0; stage < 8; ++stage) {
    for (int32_t axis = 0; axis < 2; ++axis) {
      const int32_t slot = kSlotAddress + 2 * stage + axis;
      if (pending_.slots[slot] != applied_.slots[slot]) {
        const int32_t mode = pending_.slots[slot];
        const uint32_t value = mode == 1 ? kAddressWrap : mode == 2 ? kAddressMirror : kAddressClamp;
        SetSS(static_cast<uint32_t>(stage), axis == 0 ? kSampAddressU : kSampAddressV, value);
        applied_.slots[slot] = mode;
      }
    }
  }
  // 11. Stage-0 combiners.
  if (combinersDue) {
    ApplyCombiners();
  }
  // 12. Depth.
  if (pending_.depthTest != applied_.depthTest || pending_.depthWrite != applied_.depthWrite) {
    applied_.depthTest = pending_.depthTest;
    applied_.depthWrite = pending_.depthWrite;
    const bool test = applied_.depthTest != 0;
    const bool write = applied_.depthWrite != 0;
    DEVICE_ERROR(device_->SetRenderState(kRsZEnable, test || write ? 1 : 0));
    DEVICE_ERROR(device_->SetRenderState(kRsZWriteEnable, write ? 1 : 0));
    DEVICE_ERROR(device_->SetRenderState(kRsZFunc, test ? kCmpLessEqual : kCmpAlways));
  }
  // 13. Lights.
  ApplyLights();
  // 14. Material.
  if (!(pending_.material == applied_.material)) {
    applied_.material = pending_.material;
    DEVICE_ERROR(device_->SetMaterial(ToDeviceMaterial(applied_.material)));
  }
}

void TRendererImpl::ApplyLights() {
  if (applied_.lights.size() < pending_.lights.size()) {
    // New entries differ from every light, so each pending light is sent.
    TLightState marker;
    marker.ambient.a = -1.0f;
    applied_.lights.resize(pending_.lights.size(), marker);
  }
  for (size_t i = 0; i < pending_.lights.size(); ++i) {
    if (pending_.lights[i] == applied_.lights[i]) {
      continue;
    }
    applied_.lights[i] = pending_.lights[i];
    const uint32_t index = static_cast<uint32_t>(i);
    if (!applied_.lights[i].enabled) {
      DEVICE_ERROR(device_->LightEnable(index, false));
      continue;
    }
    DEVICE_ERROR(device_->LightEnable(index, true));
    if (DEVICE_ERROR(device_->SetLight(index, ToDeviceLight(applied_.lights[i])))) {
      DEVICE_ERROR(device_->LightEnable(index, false));
    }
  }
}

// -------------------------------------------------------- draw settings

bool TRendererImpl::TDrawSettings::operator==(const TDrawSettings& o) const {
  return std::equal(std::begin(values), std::end(values), std::begin(o.values));
}

TRendererImpl::TDrawSettings TRendererImpl::GetDrawSettings() const {
  TDrawSettings settings;
  std::copy(std::begin(pending_.slots), std::end(pending_.slots), settings.values);
  int32_t* rest = settings.values + kSlotCount;
  rest[0] = pending_.depthWrite;
  rest[1] = pending_.depthTest;
  rest[2] = pending_.colorWrite;
  rest[3] = pending_.alphaWrite;
  rest[4] = pending_.alphaRef;
  return settings;
}

void TRendererImpl::SetDrawSettings(const TDrawSettings& settings) {
  std::copy(settings.values, settings.values + kSlotCount, pending_.slots);
  const int32_t* rest = settings.values + kSlotCount;
  pending_.depthWrite = rest[0];
  pending_.depthTest = rest[1];
  pending_.colorWrite = rest[2];
  pending_.alphaWrite = rest[3];
  pending_.alphaRef = rest[4];
}

}  // namespace RE50
