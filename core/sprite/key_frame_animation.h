#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "core/assets/asset.h"
#include "core/base/class_id.h"
#include "core/base/engine_lists.h"
#include "core/base/engine_string.h"

namespace RE50 {

class TAnimationInstance;
class TClock;

// The base of every animation (2D key frames here, skeletal animations in
// the 3D code): an asset with a name and a length that instances play.
class TAnimation : public TAsset {
 public:
  static const char* ClassId() { return "TAnimation"; }

  explicit TAnimation(const TString& name) : m_name(name) {}

  const char* GetClassName() const override { return "TAnimation"; }
  // Accepts its own classes, else asks the animation standing behind it.
  bool IsKindOf(TClassId classId) const override;
  // Answers for the animation's own classes only, never the delegate's.
  virtual bool IsKindOfOwn(TClassId classId) const {
    return classId == &TAnimation::ClassId || TAsset::IsKindOf(classId);
  }

  // Another animation that stands behind this one; 2D animations have none.
  virtual std::shared_ptr<TAnimation> GetDelegate() const { return nullptr; }
  // Seconds.
  virtual float GetTotalTime() const = 0;

  const TString& GetName() const { return m_name; }

  // A new 2D instance playing the animation against the clock (a clock of
  // its own, started, when none is given).
  static std::shared_ptr<TAnimationInstance> CreateInstance(
      const std::shared_ptr<TAnimation>& animation, const std::shared_ptr<TClock>& clock);

 private:
  TString m_name;
};

// Commands a key frame can carry.
enum TKeyFrameCommand : int32_t {
  kKeyFrameNoCommand = 0,
  kKeyFrameJumpTo = 1,
  kKeyFrameSwitchTo = 2,
  kKeyFrameRunLua = 3,
};

// One step of a 2D timeline: show a frame for a time, then maybe act.
struct T2dKeyFrame {
  int32_t time = 0;  // milliseconds; -1 pauses the instance
  int32_t frame = 0;  // frame of the animated texture; -1 shows nothing
  int32_t command = kKeyFrameNoCommand;
  TString name;    // the target of named jumps
  TString target;  // the command's argument
};

// The key frames of a timeline, read in place while an instance plays.
class TKeyFrameList : public TZtVectorList<T2dKeyFrame> {
 public:
  const T2dKeyFrame& At(size_t index) const { return items_[index]; }
  T2dKeyFrame& At(size_t index) { return items_[index]; }
};

// An animation of 2D key frames.
class T2dAnimation : public TAnimation {
 public:
  RE50_CLASS_IDENTITY_TESTED_BY(T2dAnimation, TAnimation, IsKindOfOwn)

  using TAnimation::TAnimation;

  virtual const TKeyFrameList& GetKeyFrames() const = 0;
  virtual int32_t GetFrameTime() const = 0;
};

// A timeline read from an animation definition.
class TKeyFramedAnimation : public T2dAnimation {
 public:
  RE50_CLASS_IDENTITY_TESTED_BY(TKeyFramedAnimation, T2dAnimation, IsKindOfOwn)

  // The total time is only reported; playing follows the key frames.
  TKeyFramedAnimation(const TString& name, uint32_t totalTimeMs, int32_t frameTimeMs)
      : T2dAnimation(name),
        m_totalTime(static_cast<float>(totalTimeMs) / 1000.0f),
        m_frameTime(frameTimeMs) {}

  float GetTotalTime() const override { return m_totalTime; }
  const TKeyFrameList& GetKeyFrames() const override { return m_keyFrames; }
  TKeyFrameList& KeyFrames() { return m_keyFrames; }
  int32_t GetFrameTime() const override { return m_frameTime; }

  // The first key frame of that name; -1 when none.
  int32_t FindKeyFrame(const TString& name) const;
  // Turns named jump targets into "index;name" once the key frames are read.
  void ResolveJumpTargets();

 private:
  TKeyFrameList m_keyFrames;
  float m_totalTime;
  int32_t m_frameTime;
};

// The animation as a 2D animation (through its delegate when it has one).
std::shared_ptr<T2dAnimation> AsT2dAnimation(const std::shared_ptr<TAnimation>& animation);

// The playing state of an animation against a clock, in milliseconds.
class TAnimationInstance : public std::enable_shared_from_this<TAnimationInstance> {
 public:
  TAnimationInstance(const std::shared_ptr<TAnimation>& animation,
                     const std::shared_ptr<TClock>& clock);
  virtual ~TAnimationInstance() = default;
  TAnimationInstance(const TAnimationInstance&) = delete;
  TAnimationInstance& operator=(const TAnimationInstance&) = delete;

  // A clock set back before the start moves the start with it.
  virtual void Update();
  // Seconds played, within 0 and the animation's total time.
  virtual float GetProgress() const;
  virtual void SetAnimation(const std::shared_ptr<TAnimation>& animation);
  virtual void SetClock(const std::shared_ptr<TClock>& clock);
  virtual void SetPaused(bool paused);
  // Seconds since the start, standing still while paused.
  virtual float GetElapsed() const;
  virtual void Seek(float seconds);
  // Clears the pause and lets go of the animation.
  virtual void Stop();

  bool IsPaused() const { return m_paused; }
  // Milliseconds since the start, standing still while paused.
  uint32_t ElapsedMs() const;
  const std::shared_ptr<TAnimation>& GetAnimation() const { return m_animation; }
  const std::shared_ptr<TClock>& GetClock() const { return m_clock; }

 protected:
  uint32_t ClockTime() const;

 private:
  std::shared_ptr<TAnimation> m_animation;
  uint32_t m_startTime = 0;
  uint32_t m_pauseTime = 0;
  // A separate mark, because a pause taken at clock time 0 is a pause too.
  bool m_paused = false;
  std::shared_ptr<TClock> m_clock;
};

// Walks the key frames of a 2D animation by elapsed time, at most 200 ms per
// update, running their commands as they are reached.
class T2dAnimationInstance : public TAnimationInstance {
 public:
  // The most animation time one update passes.
  static constexpr uint32_t kMaxStepMs = 200;

  T2dAnimationInstance(const std::shared_ptr<TAnimation>& animation,
                       const std::shared_ptr<TClock>& clock);

  void Update() override;
  void SetAnimation(const std::shared_ptr<TAnimation>& animation) override;
  void SetClock(const std::shared_ptr<TClock>& clock) override;
  // Only the start of the key frames can be sought; any offset restarts them.
  void Seek(float seconds) override;

  int32_t KeyFrameCount() const;
  // The current key frame, or a default one outside the list.
  const T2dKeyFrame& CurrentKeyFrame() const;
  // -1 before the first update, else the current key frame's frame.
  int32_t CurrentFrame() const;
  int32_t CurrentIndex() const { return m_current; }
  bool IsPlaying() const { return m_playing; }
  // Hands over the texture a switch left for the sprite (cleared).
  std::shared_ptr<class TTexture> TakeTexture();

 private:
  // Runs the current key frame's command; false when the instance stopped.
  bool ApplyKeyFrame();
  // Walks the key frames by a step; false when the instance stopped.
  bool Advance(uint32_t& step);
  // Stops with a log line when the key frames cannot be played on.
  void StopBroken(const char* why);

  std::shared_ptr<T2dAnimation> m_2dAnimation;
  int32_t m_lastMs = 0;
  int32_t m_timeInKey = 0;
  int32_t m_current = -1;
  bool m_playing = true;
  int32_t m_switchDepth = 0;  // switch-to commands running inside this update
  std::shared_ptr<class TTexture> m_pendingTexture;
};

std::shared_ptr<T2dAnimationInstance> AsT2dInstance(
    const std::shared_ptr<TAnimationInstance>& instance);

// Runs the text of a Lua key frame; the engine installs one that runs it in
// the root window script. Without one, Lua key frames do nothing.
using TKeyFrameLuaRunner = std::function<void(const TString& text)>;
void SetKeyFrameLuaRunner(TKeyFrameLuaRunner runner);

// The parts of a switch-to target "texture<animation>".
TString SwitchTargetTexture(const TString& target);
TString SwitchTargetAnimation(const TString& target);

}  // namespace RE50
