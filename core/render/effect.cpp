/*
 * Applies an effect's settings to the back end, tracks changes along its chain, and writes and
 * reads the base, basic and 2D effects. Derived effects set their own state in Apply and then call
 * the base Apply. SaveTo works the same way: each class writes its own sub-message, then the base
 * writes the abstract part and recurses into next. In LoadFrom each class reads its part first;
 * the base then builds the next effect through CreateEffectFromMessage, which calls LoadFrom
 * again, so a whole chain loads from one nested message.
 */
#include "core/render/effect.h"

#include "core/render/effect_values.h"
#include "core/render/render_state.h"
#include "proto/effect.pb.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

// The defaulted copy copies the next pointer, so a clone shares the chain behind it rather than
// duplicating it; the changed flag is copied too.
std::shared_ptr<TEffect> TEffect::Clone() const {
  return std::make_shared<TEffect>(*this);
}

// Always true, so a plain effect's vertices always go to the draw cache and DrawOwn is never
// needed for it.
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

// Clears only the first set flag it finds, so the others are reported by later calls: with this
// one clear and the next two set, three calls return true, true, false.
bool TEffect::TakeChange() {
  if (changed) {
    changed = false;
    return true;
  }
  return next ? next->TakeChange() : false;
}

// Leaves blend mode, writes and alpha test alone; cull 3 is counter-clockwise.
void TEffect::ResetDefaults() {
  cullMode = 3;
  depthTest = true;
  depthWrite = true;
}

void TEffect::SaveTo(RuZadidIzu::Effect* message) const {
  // mutable_abstract_effect creates the sub-message even when every value is a default, so a saved
  // effect never loads back as no effect.
  RuZadidIzu::AbstractEffect* settings = message->mutable_abstract_effect();
  settings->set_depth_write(depthWrite);
  settings->set_depth_test(depthTest);
  settings->set_color_write(colorWrite);
  settings->set_blend_mode(BlendModeToMessage(blendMode));
  settings->set_cull_mode(CullModeToMessage(cullMode));
  if (next) {
    next->SaveTo(message->mutable_next());
  }
}

void TEffect::LoadFrom(const TString& fileName, const RuZadidIzu::Effect& message) {
  const RuZadidIzu::AbstractEffect& settings = message.abstract_effect();
  depthWrite = settings.depth_write();
  depthTest = settings.depth_test();
  colorWrite = settings.color_write();
  blendMode = BlendModeFromMessage(settings.blend_mode());
  cullMode = CullModeFromMessage(settings.cull_mode());
  // Without a next in the message, the current next is kept; SetNext marks the effect changed only
  // when the pointer differs.
  if (message.has_next()) {
    SetNext(CreateEffectFromMessage(fileName, message.next()));
  }
}

void TEffect::SetNext(const std::shared_ptr<TEffect>& newNext) {
  // Compares pointers only: setting the same chain again does not mark a change, even if effects
  // inside it changed.
  if (newNext != next) {
    next = newNext;
    changed = true;
  }
}

std::shared_ptr<TEffect> TBasicEffect::Clone() const {
  return std::make_shared<TBasicEffect>(*this);
}

bool TBasicEffect::Apply(TRendererImpl& backEnd, TRendererData& state) {
  // Sampling state is sent before the base settings; the result comes from the base, so basic
  // effects also batch.
  backEnd.SetFilter(filter);
  backEnd.SetAddressMode(addressU, addressV, 0);
  return TEffect::Apply(backEnd, state);
}

void TBasicEffect::SaveTo(RuZadidIzu::Effect* message) const {
  RuZadidIzu::BasicEffect* sampling = message->mutable_basic_effect();
  sampling->set_filter(FilterModeToMessage(filter));
  sampling->set_address_u(AddressModeToMessage(addressU));
  sampling->set_address_v(AddressModeToMessage(addressV));
  if (texture) {
    sampling->set_texture_name(texture->GetName().CStr());
  }
  TEffect::SaveTo(message);
}

void TBasicEffect::LoadFrom(const TString& fileName, const RuZadidIzu::Effect& message) {
  const RuZadidIzu::BasicEffect& sampling = message.basic_effect();
  filter = FilterModeFromMessage(sampling.filter());
  addressU = AddressModeFromMessage(sampling.address_u());
  addressV = AddressModeFromMessage(sampling.address_v());
  if (sampling.has_texture_name()) {
    // Example: file "models/car.l3d" and name "paint" try "models/paint", then "paint"; a file
    // name without '/' gives an empty folder, so "/paint" is tried first.
    const TString name = TString::FromBytes(sampling.texture_name().data(), sampling.texture_name().size());
    const int32_t slash = fileName.Find('/', kBackward);
    const TString folder = slash >= 0 ? fileName.Substring(0, slash) : TString();
    std::shared_ptr<TTexture> found = TTexture::Get(folder + "/" + name);
    if (!found) {
      found = TTexture::Get(name);
    }
    // Replaces any earlier texture with the second lookup's result when the first finds nothing.
    texture = found;
  }
  TEffect::LoadFrom(fileName, message);
}

void TBasicEffect::ResetDefaults() {
  // Wrap addressing on both axes.
  addressU = 1;
  addressV = 1;
  TEffect::ResetDefaults();
}

std::shared_ptr<TEffect> T2dEffect::Clone() const {
  return std::make_shared<T2dEffect>(*this);
}

void T2dEffect::SaveTo(RuZadidIzu::Effect* message) const {
  TBasicEffect::SaveTo(message);
  // Without effect2d the message would carry basic_effect alone, and loading refuses that kind.
  message->mutable_effect2d();
}

void T2dEffect::SetBlendMode(int32_t mode) {
  if (mode != blendMode) {
    blendMode = mode;
    changed = true;
  }
  // Recomputed on every call, even when the mode is unchanged: mode 2 gives reference 1, mode 1
  // gives 0.
  const uint8_t reference = (mode == kBlendOpaque || mode == kBlendCopy) ? 0 : 1;
  if (reference != alphaRef) {
    alphaRef = reference;
    changed = true;
  }
}

}  // namespace RE50
