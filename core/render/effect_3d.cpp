/*
 * Applies and serialises the lit 3D and toon-shading effects. Both send their own used texture
 * stages, then the front end's pending ones, through SendStages, with the stages numbered from
 * zero. The 3D effect builds on the basic effect's Apply, so it gets filtering and addressing too,
 * then adds material, shade mode and ambient colour. The toon effect skips the basic layer: it
 * binds its textures and stages, forces toon shading, then sends the base settings.
 */
#include "core/render/effect_3d.h"

#include "core/render/effect_values.h"
#include "core/render/l3d_values.h"
#include "core/render/renderer.h"
#include "platform/renderer/renderer_impl.h"
#include "proto/effect.pb.h"

namespace RE50 {

namespace {

// The effect's used stages from 0 up, then the front end's pending used
// ones while numbers below the limit are left.
void SendStages(TRendererImpl& backEnd, const TRendererData& state, const TTextureStage* own, int ownCount,
                int limit) {
  // Counts the stages sent so far. Example with limit 4: own used flags {yes, no, yes, no} go out
  // as 0 and 1; two used pending stages go out as 2 and 3, and a third is dropped.
  int number = 0;
  for (int i = 0; i < ownCount; ++i) {
    if (own[i].used && number < limit) {
      backEnd.SetTextureStage(number++, own[i]);
    }
  }
  for (const TTextureStage& pending : state.ownState.stages) {
    // Checked before every pending stage, so none is sent once the own stages have filled the
    // limit.
    if (number >= limit) {
      break;
    }
    if (pending.used) {
      backEnd.SetTextureStage(number++, pending);
    }
  }
}

TString TextOf(const std::string& bytes) { return TString::FromBytes(bytes.data(), bytes.size()); }

}  // namespace

std::shared_ptr<TEffect> T3dEffect::Clone() const { return std::make_shared<T3dEffect>(*this); }

bool T3dEffect::Apply(TRendererImpl& backEnd, TRendererData& state) {
  // Its true result passes through unchanged, so 3D effects also go to the draw cache.
  const bool batch = TBasicEffect::Apply(backEnd, state);
  backEnd.SetMaterial(material);
  backEnd.SetShadingMode(shadeMode);
  // The default is read at every Apply: it may change after the effect was made.
  backEnd.SetAmbient(hasColor ? color : state.ownState.ambient);
  SendStages(backEnd, state, stages, kStageCount, kStageCount);
  return batch;
}

void T3dEffect::SaveTo(RuZadidIzu::Effect* message) const {
  TBasicEffect::SaveTo(message);
  RuZadidIzu::Effect3d* lit = message->mutable_effect3d();
  MaterialToMessage(material, lit->mutable_material());
  lit->set_use_color(hasColor);
  lit->set_shade_mode(ShadeModeToMessage(shadeMode));
  ColorToMessage(color, lit->mutable_color());
}

void T3dEffect::LoadFrom(const TString& fileName, const RuZadidIzu::Effect& message) {
  // Reads sampling, base settings and the chain first, then the 3D part.
  TBasicEffect::LoadFrom(fileName, message);
  const RuZadidIzu::Effect3d& lit = message.effect3d();
  material = MaterialFromMessage(lit.material());
  hasColor = lit.use_color();
  shadeMode = ShadeModeFromMessage(lit.shade_mode());
  color = ColorFromMessage(lit.color());
}

std::shared_ptr<TEffect> TToonShadingEffect::Clone() const {
  return std::make_shared<TToonShadingEffect>(*this);
}

bool TToonShadingEffect::Apply(TRendererImpl& backEnd, TRendererData& state) {
  backEnd.SetShadingTexture(shadingTexture);
  // The texture goes through the front end's binding first, and the back end binds what that
  // returns.
  backEnd.SetBoundTexture(state.SetTexture(texture));
  // The limit is three here, so own and pending stages together never pass stage 2.
  SendStages(backEnd, state, stages, kStageCount, kStageCount);
  // Without its own colour the back end keeps whatever ambient it had, unlike the 3D effect, which
  // falls back to the front end's default.
  if (hasColor) {
    backEnd.SetAmbient(color);
  }
  backEnd.SetMaterial(material);
  backEnd.SetShadingMode(kShadingToon);
  // TEffect, not TBasicEffect: no filter or addressing is sent for toon drawing.
  return TEffect::Apply(backEnd, state);
}

void TToonShadingEffect::SaveTo(RuZadidIzu::Effect* message) const {
  // No basic_effect part is written; each texture name is written only when that texture is set.
  RuZadidIzu::ToonShadingEffect* toon = message->mutable_toon_shading_effect();
  if (texture) {
    toon->set_texture_name(texture->GetName().CStr());
  }
  if (shadingTexture) {
    toon->set_shading_texture_name(shadingTexture->GetName().CStr());
  }
  toon->set_use_color(hasColor);
  ColorToMessage(color, toon->mutable_color());
  MaterialToMessage(material, toon->mutable_material());
  TEffect::SaveTo(message);
}

void TToonShadingEffect::LoadFrom(const TString& fileName, const RuZadidIzu::Effect& message) {
  const RuZadidIzu::ToonShadingEffect& toon = message.toon_shading_effect();
  if (toon.has_texture_name()) {
    texture = TTexture::Get(TextOf(toon.texture_name()));
  }
  if (toon.has_shading_texture_name()) {
    shadingTexture = TTexture::Get(TextOf(toon.shading_texture_name()));
  }
  hasColor = toon.use_color();
  color = ColorFromMessage(toon.color());
  material = MaterialFromMessage(toon.material());
  TEffect::LoadFrom(fileName, message);
}

}  // namespace RE50
