#include "core/render/effect.h"

#include "core/render/render_state.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

std::shared_ptr<TEffect> TEffect::Clone() const {
  return std::make_shared<TEffect>(*this);
}

bool TEffect::Apply(TRendererImpl& backEnd, TRendererData&) {
  backEnd.SetBlendMode(blendMode);
  backEnd.SetColorWrite(colorWrite);
  backEnd.SetAlphaWrite(alphaWrite);
  backEnd.SetAlphaRef(alphaRef);
  backEnd.SetCullMode(cullMode);
  backEnd.SetDepthTest(depthTest);
  backEnd.SetDepthWrite(depthWrite);
  return true;
}

void TEffect::DrawOwn(TRendererData&, int32_t, const TVertexSet&, const uint16_t*, int32_t) {}

bool TEffect::TakeChange() {
  if (changed) {
    changed = false;
    return true;
  }
  return next ? next->TakeChange() : false;
}

void TEffect::ResetDefaults() {
  cullMode = 3;
  depthTest = true;
  depthWrite = true;
}

void TEffect::SetNext(const std::shared_ptr<TEffect>& newNext) {
  if (newNext != next) {
    next = newNext;
    changed = true;
  }
}

std::shared_ptr<TEffect> TBasicEffect::Clone() const {
  return std::make_shared<TBasicEffect>(*this);
}

bool TBasicEffect::Apply(TRendererImpl& backEnd, TRendererData& state) {
  backEnd.SetFilter(filter);
  backEnd.SetAddressMode(addressU, addressV, 0);
  return TEffect::Apply(backEnd, state);
}

void TBasicEffect::ResetDefaults() {
  addressU = 1;
  addressV = 1;
  TEffect::ResetDefaults();
}

std::shared_ptr<TEffect> T2dEffect::Clone() const {
  return std::make_shared<T2dEffect>(*this);
}

void T2dEffect::SetBlendMode(int32_t mode) {
  if (mode != blendMode) {
    blendMode = mode;
    changed = true;
  }
  const uint8_t reference = (mode == kBlendOpaque || mode == kBlendCopy) ? 0 : 1;
  if (reference != alphaRef) {
    alphaRef = reference;
    changed = true;
  }
}

}  // namespace RE50
