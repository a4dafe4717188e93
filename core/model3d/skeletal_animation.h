#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/sprite/key_frame_animation.h"

namespace RuZadidIzu {
class SkeletalAnimation;
}

namespace RE50 {

// An animation that moves the bones of a skeleton: asked bone by bone, by
// node id, for a rotation, translation and scale at a time.
class T3dAnimation : public TAnimation {
 public:
  RE50_CLASS_IDENTITY_TESTED_BY(T3dAnimation, TAnimation, IsKindOfOwn)

  using TAnimation::TAnimation;

  // True with all three outputs written when the animation moves the bone;
  // false with the outputs untouched otherwise.
  virtual bool GetBoneTransform(const TString& nodeId, float time, TVec4& rotation, TVec3& translation,
                                TVec3& scale) const = 0;
  // Keys per second.
  virtual float GetKeyRate() const = 0;
};

// The keys of one bone. Key i of the three arrays belongs to one instant.
struct TAnimationChannel {
  TAnimationChannel() = default;
  explicit TAnimationChannel(const TString& channelNodeId) : nodeId(channelNodeId) {}

  TString nodeId;
  std::vector<TVec4> rotations;  // quaternions; their number is the key count
  std::vector<TVec3> translations;
  std::vector<TVec3> scales;
};

// Channels of keys spread evenly over the duration, all at the rate that the
// first channel with two or more keys gives (its key count over the
// duration); a channel holds its last key from there to the end, with no
// wrap back.
class TSkeletalAnimation : public T3dAnimation {
 public:
  RE50_CLASS_IDENTITY_TESTED_BY(TSkeletalAnimation, T3dAnimation, IsKindOfOwn)

  // Keeps a channel only when it has a rotation key and at least as many
  // translations and scales as rotations; each one left out is logged.
  TSkeletalAnimation(const TString& name, const std::vector<TAnimationChannel>& channels, float duration);

  bool Load() override { return GetLoadState() == kAssetLoaded; }

  float GetTotalTime() const override { return m_duration; }
  float GetDuration() const { return GetTotalTime(); }
  // The first channel of the node is sampled; later ones for it never are.
  bool GetBoneTransform(const TString& nodeId, float time, TVec4& rotation, TVec3& translation,
                        TVec3& scale) const override;
  // 0 when the duration is not above 0, so every time reads key 0.
  float GetKeyRate() const override;
  // Appends to the message; keys past a channel's rotation count are not written.
  void SaveTo(RuZadidIzu::SkeletalAnimation* message) const;

  const std::vector<TAnimationChannel>& GetChannels() const { return m_channels; }

 private:
  std::vector<TAnimationChannel> m_channels;
  float m_duration;
  size_t m_rateKeys = 0;  // rotation keys of the first channel with two or more
};

// From a SkeletalAnimation message of a model file, registered as
// fileBase<name>.
std::shared_ptr<TSkeletalAnimation> CreateSkeletalAnimation(const TString& fileBase,
                                                            const RuZadidIzu::SkeletalAnimation& message);

}  // namespace RE50
