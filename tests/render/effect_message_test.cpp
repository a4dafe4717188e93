// Effects written into L3D Effect messages and made again from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/render/effect.h"
#include "core/render/effect_3d.h"
#include "core/render/inking_effect.h"
#include "proto/effect.pb.h"
#include "tests/render/render_fixture.h"

namespace RE50 {
namespace {

// Saves the effect into one message, turns it into bytes and parses them into a second message,
// then rebuilds an effect from that copy through the factory, so each check covers the encoding as
// well as the saving and loading code.
std::shared_ptr<TEffect> RoundTrip(const TEffect& effect) {
  RuZadidIzu::Effect message;
  effect.SaveTo(&message);
  // Through the wire, as a file carries it.
  RuZadidIzu::Effect parsed;
  // A failed parse is recorded as a test failure, but the factory still runs on whatever was
  // parsed, so later checks may fail as well.
  EXPECT_TRUE(parsed.ParseFromString(message.SerializeAsString()));
  return CreateEffectFromMessage("models/scene", parsed);
}

TEST(EffectMessageTest, AChainOfThreeComesBackInOrderWithItsSettings) {
  auto lit = std::make_shared<T3dEffect>();
  lit->material.diffuse = TColor(1.0f, 0.0f, 0.0f, 1.0f);
  lit->material.power = 12.0f;
  lit->SetShadeMode(kShadingFlat);
  lit->filter = 0;
  auto toon = std::make_shared<TToonShadingEffect>();
  toon->hasColor = true;
  toon->color = TColor(0.0f, 0.0f, 1.0f, 1.0f);
  toon->blendMode = kBlendOpaque;
  auto ink = std::make_shared<TInkingEffect>();
  ink->inkColor = TColor(0.0f, 1.0f, 0.0f, 1.0f);
  ink->lineWidth = 2.5f;
  lit->SetNext(toon);
  toon->SetNext(ink);

  // Only the head goes in. The second and third effects can come back through GetNext only if
  // SaveTo writes the whole chain into the one message and the factory rebuilds it.
  std::shared_ptr<TEffect> first = RoundTrip(*lit);
  ASSERT_TRUE(first);
  ASSERT_STREQ(first->GetClassName(), "T3dEffect");
  // The static_cast is sound only because the ASSERT on the class name above stops the test first;
  // an EXPECT would let it cast the wrong class.
  auto* readLit = static_cast<T3dEffect*>(first.get());
  EXPECT_TRUE(readLit->material == lit->material);
  EXPECT_EQ(readLit->shadeMode, kShadingFlat);
  EXPECT_EQ(readLit->filter, 0);
  // Address, cull and the three write and test flags were never set on lit. They equal the values
  // ResetDefaults gives a TBasicEffect in EffectTest, and they must survive the round trip.
  EXPECT_EQ(readLit->addressU, 1);
  EXPECT_EQ(readLit->cullMode, 3);
  EXPECT_TRUE(readLit->depthTest && readLit->depthWrite && readLit->colorWrite);

  std::shared_ptr<TEffect> second = first->GetNext();
  ASSERT_TRUE(second);
  ASSERT_STREQ(second->GetClassName(), "TToonShadingEffect");
  auto* readToon = static_cast<TToonShadingEffect*>(second.get());
  EXPECT_TRUE(readToon->hasColor);
  EXPECT_TRUE(readToon->color.Equals(toon->color));
  EXPECT_EQ(readToon->blendMode, kBlendOpaque);
  // The toon effect had no texture when saved, so none may appear after loading.
  EXPECT_FALSE(readToon->texture);

  std::shared_ptr<TEffect> third = second->GetNext();
  ASSERT_TRUE(third);
  ASSERT_STREQ(third->GetClassName(), "TInkingEffect");
  auto* readInk = static_cast<TInkingEffect*>(third.get());
  EXPECT_TRUE(readInk->inkColor.Equals(ink->inkColor));
  EXPECT_FLOAT_EQ(readInk->lineWidth, 2.5f);
  // The ink is the tail of the chain, so nothing may follow it.
  EXPECT_FALSE(third->GetNext());
}

TEST(EffectMessageTest, TheToonEffectWritesNoBasicPart) {
  TToonShadingEffect toon;
  RuZadidIzu::Effect message;
  toon.SaveTo(&message);
  EXPECT_TRUE(message.has_toon_shading_effect());
  EXPECT_TRUE(message.has_abstract_effect());
  // The toon effect writes its own part and the abstract part but no basic part; the factory still
  // accepts the toon part next to an effect3d part.
  EXPECT_FALSE(message.has_basic_effect());
}

TEST(EffectMessageTest, ASaved2dEffectLoadsBackAsOne) {
  T2dEffect effect;
  effect.SetBlendMode(kBlendAdditiveAlpha);
  std::shared_ptr<TEffect> read = RoundTrip(effect);
  ASSERT_TRUE(read);
  EXPECT_STREQ(read->GetClassName(), "T2dEffect");
  EXPECT_EQ(read->blendMode, kBlendAdditiveAlpha);
}

TEST(EffectMessageTest, TheFactoryPicksTheClassBySubMessages) {
  TLogCapture log;
  struct TCase {
    const char* name;
    void (*fill)(RuZadidIzu::Effect&);
    const char* className;  // "" for none
  };
  // An empty message gives no effect. A basic part alone also gives none and logs an error.
  // Otherwise, the most derived part present decides the class.
  const TCase cases[] = {
      {"empty", [](RuZadidIzu::Effect&) {}, ""},
      {"abstract alone", [](RuZadidIzu::Effect& m) { m.mutable_abstract_effect(); }, "TEffect"},
      {"basic alone", [](RuZadidIzu::Effect& m) { m.mutable_basic_effect(); }, ""},
      {"basic and 2d",
       [](RuZadidIzu::Effect& m) {
         m.mutable_basic_effect();
         m.mutable_effect2d();
       },
       "T2dEffect"},
      {"3d and toon",
       [](RuZadidIzu::Effect& m) {
         m.mutable_effect3d();
         m.mutable_toon_shading_effect();
       },
       "TToonShadingEffect"},
      {"inking and 3d",
       [](RuZadidIzu::Effect& m) {
         m.mutable_effect3d();
         m.mutable_inking_effect();
       },
       "TInkingEffect"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    RuZadidIzu::Effect message;
    c.fill(message);
    std::shared_ptr<TEffect> effect = CreateEffectFromMessage("scene", message);
    // A null result is compared as "", so one check covers both "no effect" and "this class".
    EXPECT_STREQ(effect ? effect->GetClassName() : "", c.className);
  }
  // Only the "basic alone" case reaches this message, and it must do so once. A basic part with a
  // 2d part beside it loads without the error.
  EXPECT_EQ(log.Count("An un-subclassed TBasicEffect was found in the l3d file.  TBasicEffects cannot be "
                      "instantiated."),
            1);
}

TEST(EffectMessageTest, AbsentFieldsReadAsTheSchemaDefaults) {
  RuZadidIzu::Effect message;
  message.mutable_inking_effect();
  std::shared_ptr<TEffect> effect = CreateEffectFromMessage("scene", message);
  ASSERT_TRUE(effect);
  auto* ink = static_cast<TInkingEffect*>(effect.get());
  // With only an empty inking part, floats and the colour read as zero, the material as a default
  // TMaterial and depthWrite as false. The integer settings read as -1, not the 3 and 1 that
  // ResetDefaults gives, so loading sets no basic defaults for fields that are absent.
  EXPECT_EQ(ink->lineWidth, 0.0f);
  EXPECT_TRUE(ink->inkColor.Equals(TColor(0, 0, 0, 0)));
  EXPECT_EQ(ink->shadeMode, -1);
  EXPECT_TRUE(ink->material == TMaterial());
  EXPECT_FALSE(ink->depthWrite);
  EXPECT_EQ(ink->blendMode, -1);
  EXPECT_EQ(ink->cullMode, -1);
  EXPECT_EQ(ink->filter, -1);
}

TEST(EffectMessageTest, SeparateAlphaBlendModesSaveAsUnsetAndReadBackAsNone) {
  TEffect effect;
  effect.blendMode = kBlendCopy;
  RuZadidIzu::Effect message;
  effect.SaveTo(&message);
  // kBlendCopy is written as BLEND_UNSET and loads back as -1, so this blend mode does not survive
  // a save.
  EXPECT_EQ(message.abstract_effect().blend_mode(), RuZadidIzu::BLEND_UNSET);
  std::shared_ptr<TEffect> read = CreateEffectFromMessage("scene", message);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->blendMode, -1);
}

TEST(EffectMessageTest, AClonedInkSharesItsNextEffect) {
  auto ink = std::make_shared<TInkingEffect>();
  auto next = std::make_shared<T3dEffect>();
  ink->SetNext(next);
  ink->lineWidth = 5.0f;
  std::shared_ptr<TEffect> copy = ink->Clone();
  EXPECT_STREQ(copy->GetClassName(), "TInkingEffect");
  // Comparing shared_ptrs compares the objects they point to, so the clone holds the same next
  // effect rather than a copy of it.
  EXPECT_EQ(copy->GetNext(), next);
  EXPECT_FLOAT_EQ(static_cast<TInkingEffect*>(copy.get())->lineWidth, 5.0f);
}

}  // namespace
}  // namespace RE50
