// Skeletal animations: key timing, sampling, refused channels, saving and
// reading back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/model3d/skeletal_animation.h"
#include "proto/skeletalanimation.pb.h"
#include "tests/model3d/geometry_fixture.h"

namespace RE50 {
namespace {

// Keys whose translation x is the key's number, so a sample's x tells
// which keys it came from and how far between them.
TAnimationChannel Numbered(const char* nodeId, int keys) {
  TAnimationChannel channel(nodeId);
  for (int i = 0; i < keys; ++i) {
    channel.rotations.emplace_back(0, 0, 0, 1);
    channel.translations.emplace_back(static_cast<float>(i), 0, 0);
    channel.scales.emplace_back(1, 1, static_cast<float>(i));
  }
  return channel;
}

float KeyAt(const TSkeletalAnimation& animation, const char* nodeId, float time) {
  TVec4 rotation;
  TVec3 translation;
  TVec3 scale;
  EXPECT_TRUE(animation.GetBoneTransform(nodeId, time, rotation, translation, scale));
  EXPECT_EQ(translation.x, scale.z);
  return translation.x;
}

TEST(SkeletalAnimationTest, KeysAreSpacedByTheRateOfTheFirstChannelWithTwoKeys) {
  // 2 s, first channel with two or more keys has 5: 2.5 keys a second.
  const TSkeletalAnimation animation(
      "walk", {Numbered("single", 1), Numbered("five", 5), Numbered("three", 3)}, 2.0f);
  EXPECT_FLOAT_EQ(animation.GetKeyRate(), 2.5f);
  const struct {
    const char* node;
    float time;
    float key;
  } cases[] = {
      {"five", 1.0f, 2.5f},   // keys 2 and 3, half way
      {"five", 1.6f, 4.0f},   // the last key from 1.6 s
      {"five", 1.8f, 4.0f},
      {"five", 3.0f, 4.0f},   // past the end: the duration
      {"five", -1.0f, 0.0f},  // before the start: key 0
      {"three", 0.4f, 1.0f},
      {"three", 0.8f, 2.0f},  // its last key at 0.8 s, held
      {"three", 1.9f, 2.0f},
      {"single", 0.0f, 0.0f},
      {"single", 1.3f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " at " + std::to_string(c.time));
    EXPECT_NEAR(KeyAt(animation, c.node, c.time), c.key, 1e-5f);
  }
}

// A duration so small that the rate is infinite (1e-40 s) would make the key
// number at time 0 infinity times zero: not a number.
TEST(SkeletalAnimationTest, ADurationOfZeroOrLessOrTooSmallForAFiniteRateReadsKeyZero) {
  for (float duration : {0.0f, -2.0f, std::nanf(""), 1e-40f, 1e-45f}) {
    SCOPED_TRACE(duration);
    const TSkeletalAnimation animation("still", {Numbered("n", 4)}, duration);
    EXPECT_EQ(animation.GetKeyRate(), 0.0f);
    for (float time : {-1.0f, 0.0f, 0.5f, 10.0f}) EXPECT_EQ(KeyAt(animation, "n", time), 0.0f);
  }
}

TEST(SkeletalAnimationTest, RotationsTakeTheShorterArcBetweenKeys) {
  TAnimationChannel channel("n");
  channel.rotations = {TVec4(0, 0, 0, 1), TVec4(0, 0, -0.7071068f, -0.7071068f)};
  channel.translations = {TVec3(), TVec3()};
  channel.scales = {TVec3(1, 1, 1), TVec3(3, 3, 3)};
  const TSkeletalAnimation animation("turn", {channel}, 1.0f);
  TVec4 rotation;
  TVec3 translation;
  TVec3 scale;
  ASSERT_TRUE(animation.GetBoneTransform("n", 0.25f, rotation, translation, scale));
  // Rate 2: half way between the keys, a 45 degree turn about z.
  ExpectNear(rotation, TVec4(0, 0, 0.3826834f, 0.9238795f));
  ExpectNear(scale, TVec3(2, 2, 2));
}

TEST(SkeletalAnimationTest, OnlyTheFirstChannelOfANodeIsSampledAndMissingNodesLeaveTheOutputs) {
  TAnimationChannel second = Numbered("n", 2);
  second.translations = {TVec3(50, 0, 0), TVec3(60, 0, 0)};
  const TSkeletalAnimation animation("twice", {Numbered("n", 2), second}, 1.0f);
  EXPECT_EQ(KeyAt(animation, "n", 0.0f), 0.0f);

  TVec4 rotation(7, 7, 7, 7);
  TVec3 translation(8, 8, 8);
  TVec3 scale(9, 9, 9);
  EXPECT_FALSE(animation.GetBoneTransform("absent", 0.5f, rotation, translation, scale));
  ExpectNear(rotation, TVec4(7, 7, 7, 7));
  ExpectNear(translation, TVec3(8, 8, 8));
  ExpectNear(scale, TVec3(9, 9, 9));
}

TEST_F(GeometryTest, ChannelsTheSamplerCannotReadAreLeftOutAndLogged) {
  TAnimationChannel noRotations = Numbered("none", 2);
  noRotations.rotations.clear();
  TAnimationChannel fewTranslations = Numbered("few_t", 3);
  fewTranslations.translations.pop_back();
  TAnimationChannel fewScales = Numbered("few_s", 3);
  fewScales.scales.resize(1);
  TAnimationChannel extra = Numbered("extra", 2);
  extra.translations.emplace_back(99, 0, 0);

  const TSkeletalAnimation animation("mixed", {noRotations, fewTranslations, fewScales, Numbered("ok", 4), extra},
                                     2.0f);
  ASSERT_EQ(animation.GetChannels().size(), 2u);
  EXPECT_EQ(animation.GetChannels()[0].nodeId, TString("ok"));
  EXPECT_FLOAT_EQ(animation.GetKeyRate(), 2.0f) << "the rate comes from the kept channels";
  for (const char* line :
       {"ERROR: TSkeletalAnimation : animation mixed leaves out the channel of node none: 0 rotation, 2 translation "
        "and 2 scale keys",
        "ERROR: TSkeletalAnimation : animation mixed leaves out the channel of node few_t: 3 rotation, 2 translation "
        "and 3 scale keys",
        "ERROR: TSkeletalAnimation : animation mixed leaves out the channel of node few_s: 3 rotation, 3 translation "
        "and 1 scale keys"}) {
    EXPECT_TRUE(log.Contains(line)) << line;
  }
}

TEST_F(GeometryTest, AnimationsSaveTheirKeysAndReadBackRegistered) {
  TAnimationChannel extra = Numbered("arm", 3);
  extra.translations.emplace_back(99, 0, 0);
  const TSkeletalAnimation animation("wave", {Numbered("hand", 2), extra}, 1.5f);
  RuZadidIzu::SkeletalAnimation saved;
  animation.SaveTo(&saved);
  EXPECT_EQ(saved.name(), "wave");
  EXPECT_EQ(saved.duration(), 1.5f);
  ASSERT_EQ(saved.channels_size(), 2);
  EXPECT_EQ(saved.channels(1).translations_size(), 3) << "keys past the rotation count are not written";

  std::shared_ptr<TSkeletalAnimation> again = CreateSkeletalAnimation("scene", saved);
  ASSERT_TRUE(again);
  EXPECT_EQ(assets.FindAsset("scene<wave>"), again);
  EXPECT_TRUE(again->Load());
  EXPECT_STREQ(again->GetClassName(), "TSkeletalAnimation");
  for (TClassId id : {&TSkeletalAnimation::ClassId, &T3dAnimation::ClassId, &TAnimation::ClassId, &TAsset::ClassId}) {
    EXPECT_TRUE(again->IsKindOf(id));
  }
  EXPECT_EQ(again->GetDuration(), 1.5f);
  // The first channel has 2 keys over 1.5 s.
  EXPECT_FLOAT_EQ(KeyAt(*again, "arm", 0.75f), 1.0f);
  RuZadidIzu::SkeletalAnimation savedAgain;
  again->SaveTo(&savedAgain);
  EXPECT_EQ(savedAgain.SerializeAsString(), saved.SerializeAsString());

  // A quaternion entry without its vector reads as the message default.
  RuZadidIzu::SkeletalAnimation bare;
  bare.set_name("bare");
  RuZadidIzu::SkeletalAnimation::AnimationChannel* channel = bare.add_channels();
  channel->add_rotations();
  channel->add_translations();
  channel->add_scales();
  ASSERT_EQ(CreateSkeletalAnimation("scene", bare)->GetChannels().size(), 1u);
}

}  // namespace
}  // namespace RE50
