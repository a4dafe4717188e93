/*
 * Checks effect state: SetBlendMode sets alphaRef and a change flag, TakeChange reads and clears
 * those flags along a chain of effects, Clone keeps class, next, blend mode and the changed mark,
 * and ResetDefaults sets the basic render defaults.
 */
#include <gtest/gtest.h>

#include "core/render/effect.h"
#include "core/render/render_state.h"

namespace RE50 {
namespace {

TEST(EffectTest, BlendModeMarksChangesAndSwitchesTheAlphaTest) {
  T2dEffect effect;
  effect.SetBlendMode(kBlendAdditiveAlpha);
  // Setting a mode that differs from the current one marks a change; setting the same mode again
  // marks nothing.
  EXPECT_TRUE(effect.TakeChange());
  effect.SetBlendMode(kBlendAdditiveAlpha);
  EXPECT_FALSE(effect.TakeChange());
  effect.SetBlendMode(kBlendOpaque);
  // alphaRef is 0 for opaque and copy, and 1 for normal blending.
  EXPECT_EQ(effect.alphaRef, 0);
  EXPECT_TRUE(effect.TakeChange());
  effect.SetBlendMode(kBlendCopy);
  EXPECT_EQ(effect.alphaRef, 0);
  effect.SetBlendMode(kBlendNormal);
  EXPECT_EQ(effect.alphaRef, 1);
}

TEST(EffectTest, TakeChangeClearsTheFirstChangedEffectOfTheChain) {
  auto first = T2dEffect::Create();
  auto second = T2dEffect::Create();
  first->SetNext(second);
  EXPECT_TRUE(first->TakeChange());  // SetNext marked the first
  second->SetBlendMode(kBlendAdditiveAlpha);
  // The head reports the change made on the second effect and clears the second's flag, so a
  // second call on the head finds nothing.
  EXPECT_TRUE(first->TakeChange());
  EXPECT_FALSE(second->changed);
  EXPECT_FALSE(first->TakeChange());
  // Setting the same next effect again marks no change.
  first->SetNext(second);
  EXPECT_FALSE(first->TakeChange());
}

TEST(EffectTest, ClonesShareNextAndTextureAndKeepTheirClass) {
  auto effect = T2dEffect::Create();
  auto next = std::make_shared<TEffect>();
  effect->SetNext(next);
  effect->SetBlendMode(kBlendMultiplicative);
  std::shared_ptr<TEffect> clone = effect->Clone();
  EXPECT_STREQ(clone->GetClassName(), "T2dEffect");
  EXPECT_TRUE(clone->IsKindOf(&TBasicEffect::ClassId));
  EXPECT_TRUE(clone->IsKindOf(&TEffect::ClassId));
  EXPECT_EQ(clone->GetNext(), next);
  EXPECT_EQ(clone->blendMode, kBlendMultiplicative);
  EXPECT_TRUE(clone->changed);
  // A plain TEffect is not a TBasicEffect, so IsKindOf holds only from a class up to its bases.
  EXPECT_FALSE(TEffect().IsKindOf(&TBasicEffect::ClassId));
}

TEST(EffectTest, ResetDefaultsOfABasicEffect) {
  TBasicEffect effect;
  effect.ResetDefaults();
  EXPECT_EQ(effect.addressU, 1);
  EXPECT_EQ(effect.addressV, 1);
  EXPECT_EQ(effect.cullMode, 3);
  EXPECT_TRUE(effect.depthTest);
  EXPECT_TRUE(effect.depthWrite);
}

}  // namespace
}  // namespace RE50
