/*
 * Builds an effect object from an Effect message. The class is chosen by EffectMessageKind, then
 * LoadFrom fills it in. Each LoadFrom calls back here for its next message, so one call builds the
 * whole chain.
 */
#include "core/log/log.h"
#include "core/render/effect.h"
#include "core/render/effect_3d.h"
#include "core/render/effect_values.h"
#include "core/render/inking_effect.h"
#include "proto/effect.pb.h"

namespace RE50 {

std::shared_ptr<TEffect> CreateEffectFromMessage(const TString& fileName, const RuZadidIzu::Effect& message) {
  std::shared_ptr<TEffect> effect;
  switch (EffectMessageKind(message)) {
    case TEffectMessageKind::kInking: effect = TInkingEffect::Create(); break;
    case TEffectMessageKind::kToonShading: effect = TToonShadingEffect::Create(); break;
    case TEffectMessageKind::k3d: effect = T3dEffect::Create(); break;
    case TEffectMessageKind::k2d: effect = T2dEffect::Create(); break;
    case TEffectMessageKind::kPlain: effect = std::make_shared<TEffect>(); break;
    case TEffectMessageKind::kRefusedBasic:
      LogWrite("An un-subclassed TBasicEffect was found in the l3d file.  TBasicEffects cannot be instantiated.");
      // Returning here also ends the chain: the effect before it gets an empty next.
      return nullptr;
    case TEffectMessageKind::kNone: return nullptr;
  }
  // Only reached for the kinds that created an effect, because both refused cases return early.
  effect->LoadFrom(fileName, message);
  return effect;
}

}  // namespace RE50
