/*
 * Provides keyframed bone animation. The constructor keeps only channels whose key arrays fit, and
 * takes the key rate from the first channel with two or more keys. GetBoneTransform finds a bone's
 * channel and interpolates between the two keys around the clamped time. SaveTo and
 * CreateSkeletalAnimation carry the channels to and from a message, and CreateSkeletalAnimation
 * also registers the result under the file base.
 */
#include "core/model3d/skeletal_animation.h"

#include <cmath>

#include "core/log/log.h"
#include "core/model3d/file_objects.h"
#include "core/render/l3d_values.h"
#include "proto/skeletalanimation.pb.h"

namespace RE50 {

namespace {

TVec3 Blend(const TVec3& from, const TVec3& to, float f) { return from * (1.0f - f) + to * f; }

}  // namespace

TSkeletalAnimation::TSkeletalAnimation(const TString& name, const std::vector<TAnimationChannel>& channels,
                                       float duration)
    : T3dAnimation(name), m_duration(duration) {
  m_channels.reserve(channels.size());
  for (const TAnimationChannel& channel : channels) {
    const size_t keys = channel.rotations.size();
    // Sampling reads key i of all three arrays for every rotation key i.
    if (keys == 0 || channel.translations.size() < keys || channel.scales.size() < keys) {
      LogFormat("ERROR: TSkeletalAnimation : animation %s leaves out the channel of node %s: "
                "%d rotation, %d translation and %d scale keys",
                name, channel.nodeId, static_cast<int32_t>(keys), static_cast<int32_t>(channel.translations.size()),
                static_cast<int32_t>(channel.scales.size()));
      continue;
    }
    m_channels.push_back(channel);
    // Later channels do not change the rate, so a channel with a different key count is sampled at
    // this one's spacing; if no channel has two keys, the rate stays 0.
    if (m_rateKeys == 0 && keys >= 2) m_rateKeys = keys;
  }
  SetLoadState(kAssetLoaded);
}

float TSkeletalAnimation::GetKeyRate() const {
  // A duration of 0 or less (or NaN) would make key numbers infinite or NaN.
  const float duration = GetTotalTime();
  if (!(duration > 0.0f)) return 0.0f;
  // A duration near zero makes the rate infinite: then every time reads key 0.
  const float rate = static_cast<float>(m_rateKeys) / duration;
  return std::isfinite(rate) ? rate : 0.0f;
}

bool TSkeletalAnimation::GetBoneTransform(const TString& nodeId, float time, TVec4& rotation,
                                          TVec3& translation, TVec3& scale) const {
  const float duration = GetTotalTime();
  // Time is clamped to the range 0 to duration, so past the end the last reachable key is held and
  // never wraps.
  float t = time < duration ? time : duration;
  if (!(t > 0.0f)) t = 0.0f;

  const TAnimationChannel* channel = nullptr;
  for (const TAnimationChannel& candidate : m_channels) {
    if (candidate.nodeId.Compare(nodeId) == 0) {
      channel = &candidate;
      break;
    }
  }
  if (channel == nullptr) return false;

  const size_t n = channel->rotations.size();
  float x = GetKeyRate() * t;
  if (!(x >= 0.0f)) x = 0.0f;  // not a number: key 0
  // Compared as floats first: a huge rate would overflow the conversion.
  const size_t i0 = x >= static_cast<float>(n - 1) ? n - 1 : static_cast<size_t>(x);
  // For a one-key channel, n - 1 is 0, so i0 and i1 are both 0 and that key is returned as is.
  const size_t i1 = i0 + 1 < n ? i0 + 1 : n - 1;
  if (i0 == i1) {
    rotation = channel->rotations[i0];
    translation = channel->translations[i0];
    scale = channel->scales[i0];
    return true;
  }
  const float f = x - static_cast<float>(i0);
  rotation = QuatSlerp(channel->rotations[i0], channel->rotations[i1], f);
  translation = Blend(channel->translations[i0], channel->translations[i1], f);
  scale = Blend(channel->scales[i0], channel->scales[i1], f);
  return true;
}

void TSkeletalAnimation::SaveTo(RuZadidIzu::SkeletalAnimation* message) const {
  message->set_name(GetName().CStr());
  message->set_duration(GetDuration());
  for (const TAnimationChannel& channel : m_channels) {
    RuZadidIzu::SkeletalAnimation::AnimationChannel* out = message->add_channels();
    out->set_node_id(channel.nodeId.CStr());
    for (size_t i = 0; i < channel.rotations.size(); ++i) {
      Vec4ToMessage(channel.rotations[i], out->add_rotations()->mutable_value());
      // The constructor kept only channels with at least as many translations and scales as
      // rotations, so index i is in range for all three arrays.
      Vec3ToMessage(channel.translations[i], out->add_translations());
      Vec3ToMessage(channel.scales[i], out->add_scales());
    }
  }
}

std::shared_ptr<TSkeletalAnimation> CreateSkeletalAnimation(const TString& fileBase,
                                                            const RuZadidIzu::SkeletalAnimation& message) {
  // Key arrays are copied as they stand; the constructor drops and logs any channel whose counts
  // do not fit.
  std::vector<TAnimationChannel> channels(static_cast<size_t>(message.channels_size()));
  for (int c = 0; c < message.channels_size(); ++c) {
    const RuZadidIzu::SkeletalAnimation::AnimationChannel& source = message.channels(c);
    TAnimationChannel& channel = channels[c];
    channel.nodeId = NameFromMessage(source.node_id());
    for (const RuZadidIzu::Quat& rotation : source.rotations()) channel.rotations.push_back(Vec4FromMessage(rotation.value()));
    for (const RuZadidIzu::Vec3& translation : source.translations()) channel.translations.push_back(Vec3FromMessage(translation));
    for (const RuZadidIzu::Vec3& scale : source.scales()) channel.scales.push_back(Vec3FromMessage(scale));
  }
  const TString name = NameFromMessage(message.name());
  auto animation = std::make_shared<TSkeletalAnimation>(name, channels, message.duration());
  RegisterFileObject(fileBase, name, animation);
  return animation;
}

}  // namespace RE50
