/*
 * Implements class queries that follow delegates, the resolution of named jump targets, the
 * parsing of switch-to targets, and animation instances that measure time against a clock. A base
 * instance keeps a start time in clock milliseconds. Pausing freezes elapsed time at the pause
 * moment, and resuming shifts the start by the paused span. On each Update, T2dAnimationInstance
 * caps the time step and calls Advance, which spends that time on key frames in order.
 * ApplyKeyFrame runs each reached key's jump, switch-to or Lua command. A switch-to swaps the
 * animation and re-enters Update, bounded by a depth counter.
 */
#include "core/sprite/key_frame_animation.h"

#include "core/log/log.h"
#include "core/lua/script.h"
#include "core/render/texture.h"
#include "core/sprite/animated_texture.h"
#include "core/tasks/clock.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"

namespace RE50 {

namespace {

// Switch-to commands that start another switch-to at once would hand the
// instance back and forth for ever; past this many in one update it stops.
constexpr int32_t kMaxSwitchesPerUpdate = 16;

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// ------------------------------------------------------------ animations

bool TAnimation::IsKindOf(TClassId classId) const {
  // The instance's own class is checked first, then the delegate chain, however deep it goes.
  if (IsKindOfOwn(classId)) {
    return true;
  }
  std::shared_ptr<TAnimation> delegate = GetDelegate();
  return delegate ? delegate->IsKindOf(classId) : false;
}

std::shared_ptr<TAnimationInstance> TAnimation::CreateInstance(
    const std::shared_ptr<TAnimation>& animation, const std::shared_ptr<TClock>& clock) {
  // Every animation gets a 2D instance. For one that is not 2D, the instance's 2D pointer stays
  // null and its key frame count is 0.
  return std::make_shared<T2dAnimationInstance>(animation, clock);
}

std::shared_ptr<T2dAnimation> AsT2dAnimation(const std::shared_ptr<TAnimation>& animation) {
  if (!animation) {
    return nullptr;
  }
  // The own-class test is used here so that the static cast only ever applies to the object that
  // really is a T2dAnimation.
  if (animation->IsKindOfOwn(&T2dAnimation::ClassId)) {
    return std::static_pointer_cast<T2dAnimation>(animation);
  }
  std::shared_ptr<TAnimation> delegate = animation->GetDelegate();
  return delegate ? AsT2dAnimation(delegate) : nullptr;
}

int32_t TKeyFramedAnimation::FindKeyFrame(const TString& name) const {
  for (size_t i = 0; i < m_keyFrames.Size(); ++i) {
    // The first key frame whose name matches wins.
    if (m_keyFrames.At(i).name.Equals(name)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void TKeyFramedAnimation::ResolveJumpTargets() {
  for (size_t i = 0; i < m_keyFrames.Size(); ++i) {
    T2dKeyFrame& key = m_keyFrames.At(i);
    // A target starting with a digit is taken as already resolved. This also keeps a second call
    // from rewriting "3;name" again.
    if (key.command != kKeyFrameJumpTo || IsDigit(key.target.CharAt(0))) {
      continue;
    }
    int32_t index = FindKeyFrame(key.target);
    // An unknown name jumps to the first key frame.
    if (index == -1) {
      LogFormat("Frame name not found: %s", key.target);
      index = 0;
    }
    // Example: a jump to "loop", which names key 3, becomes "3;loop". ApplyKeyFrame later reads it
    // through ToInt.
    key.target = TString::Format("%d;%s", index, key.target.CStr());
  }
}

TString SwitchTargetTexture(const TString& target) {
  // The last '<' splits the text. Example: "walk.xml<run>" gives the texture "walk.xml". Without a
  // '<', the whole text is the texture.
  const int32_t open = target.Find('<', kBackward);
  return open < 0 ? target : target.Substring(0, open);
}

TString SwitchTargetAnimation(const TString& target) {
  const int32_t open = target.Find('<', kBackward);
  if (open < 0) {
    return TString();
  }
  const int32_t close = target.Find('>', kBackward);
  // A '<' with no later '>' takes the rest of the text as the animation name. Without a '<', the
  // name is empty.
  if (close <= open) {
    return target.Substring(open + 1);
  }
  return target.Substring(open + 1, close - open - 1);
}

// ------------------------------------------------------------- instances

TAnimationInstance::TAnimationInstance(const std::shared_ptr<TAnimation>& animation,
                                       const std::shared_ptr<TClock>& clock)
    : m_animation(animation), m_clock(clock) {
  if (!m_clock) {
    // An instance given no clock makes its own, resumed so that its time advances.
    m_clock = TClock::Create();
    m_clock->Resume();
  }
  m_startTime = m_clock->GetTime();
}

uint32_t TAnimationInstance::ClockTime() const { return m_clock ? m_clock->GetTime() : 0; }

uint32_t TAnimationInstance::ElapsedMs() const {
  // Unsigned subtraction in milliseconds. While paused, the end point is frozen at the pause time.
  return (m_paused ? m_pauseTime : ClockTime()) - m_startTime;
}

void TAnimationInstance::Update() {
  const uint32_t now = ClockTime();
  // If the clock reads earlier than the start, for example after a clock swap, the instance
  // restarts at now. This keeps the unsigned elapsed time from wrapping.
  if (now < m_startTime) {
    m_startTime = now;
  }
}

float TAnimationInstance::GetElapsed() const {
  return static_cast<float>(ElapsedMs()) / 1000.0f;
}

float TAnimationInstance::GetProgress() const {
  const uint32_t now = ClockTime();
  if (now < m_startTime) {
    return 0.0f;
  }
  // The reading comes straight from the clock, without the pause adjustment, and is capped at the
  // animation's total time.
  const float seconds = static_cast<float>(now - m_startTime) / 1000.0f;
  const float total = m_animation ? m_animation->GetTotalTime() : 0.0f;
  return seconds < total ? seconds : total;
}

void TAnimationInstance::SetAnimation(const std::shared_ptr<TAnimation>& animation) {
  m_animation = animation;
}

void TAnimationInstance::SetClock(const std::shared_ptr<TClock>& clock) { m_clock = clock; }

void TAnimationInstance::SetPaused(bool paused) {
  if (paused && !m_paused) {
    m_pauseTime = ClockTime();
    m_paused = true;
  } else if (!paused && m_paused) {
    // Example: paused at 1000 ms and resumed at 1500 ms, the start moves 500 ms later, so elapsed
    // time continues from where it stopped.
    m_startTime += ClockTime() - m_pauseTime;
    m_pauseTime = 0;
    m_paused = false;
  }
}

void TAnimationInstance::Seek(float seconds) {
  if (seconds < 0.0f) {
    seconds = 0.0f;
  }
  const uint32_t now = ClockTime();
  // The start is set back so that elapsed time equals seconds. A paused instance also moves its
  // pause time to now, so the seek shows while it stays paused.
  m_startTime = now - static_cast<uint32_t>(seconds * 1000.0f);
  if (m_paused) {
    m_pauseTime = now;
  }
}

void TAnimationInstance::Stop() {
  m_paused = false;
  m_pauseTime = 0;
  // The clock is kept; only the animation and the pause state go.
  m_animation.reset();
}

T2dAnimationInstance::T2dAnimationInstance(const std::shared_ptr<TAnimation>& animation,
                                           const std::shared_ptr<TClock>& clock)
    : TAnimationInstance(animation, clock),
      m_2dAnimation(AsT2dAnimation(animation)),
      m_lastMs(static_cast<int32_t>(ElapsedMs())) {}

std::shared_ptr<T2dAnimationInstance> AsT2dInstance(
    const std::shared_ptr<TAnimationInstance>& instance) {
  return std::dynamic_pointer_cast<T2dAnimationInstance>(instance);
}

void T2dAnimationInstance::SetAnimation(const std::shared_ptr<TAnimation>& animation) {
  m_2dAnimation = AsT2dAnimation(animation);
  TAnimationInstance::SetAnimation(animation);
}

void T2dAnimationInstance::SetClock(const std::shared_ptr<TClock>& clock) {
  // The elapsed time is carried over to the new clock by seeking on it.
  const float elapsed = GetElapsed();
  TAnimationInstance::SetClock(clock);
  Seek(elapsed);
}

void T2dAnimationInstance::Seek(float seconds) {
  TAnimationInstance::Seek(seconds);
  m_playing = true;
  // A 2D seek always restarts at the first key with playing on. It logs when a nonzero offset was
  // asked for.
  m_current = 0;
  m_timeInKey = 0;
  m_lastMs = static_cast<int32_t>(ElapsedMs());
  if (seconds != 0.0f) {
    LogWrite("Lumeris doesn't yet support arbitrary time offsets within an animation; rewinding.");
  }
}

int32_t T2dAnimationInstance::KeyFrameCount() const {
  return m_2dAnimation ? static_cast<int32_t>(m_2dAnimation->GetKeyFrames().Size()) : 0;
}

const T2dKeyFrame& T2dAnimationInstance::CurrentKeyFrame() const {
  static const T2dKeyFrame kNone;
  if (m_2dAnimation && m_current >= 0 && m_current < KeyFrameCount()) {
    return m_2dAnimation->GetKeyFrames().At(static_cast<size_t>(m_current));
  }
  return kNone;
}

int32_t T2dAnimationInstance::CurrentFrame() const {
  // -1 means the instance has not started its first key frame yet.
  return m_current == -1 ? -1 : CurrentKeyFrame().frame;
}

std::shared_ptr<TTexture> T2dAnimationInstance::TakeTexture() {
  // The pending texture is handed over once; a second call gets it empty.
  std::shared_ptr<TTexture> texture = std::move(m_pendingTexture);
  m_pendingTexture.reset();
  return texture;
}

void T2dAnimationInstance::StopBroken(const char* why) {
  const std::shared_ptr<TAnimation>& animation = GetAnimation();
  LogFormat("Animation %s stopped: %s", animation ? animation->GetName() : TString(), why);
  m_playing = false;
}

void T2dAnimationInstance::Update() {
  // A Lua command may drop the sprite's hold on this instance mid-update.
  std::shared_ptr<TAnimationInstance> keepAlive = weak_from_this().lock();
  TAnimationInstance::Update();
  if (!m_playing) {
    return;
  }
  const int32_t now = static_cast<int32_t>(ElapsedMs());
  // On the first update, and after a switch-to, play starts at key 0 and its command runs before
  // any time is spent.
  if (m_current == -1) {
    if (KeyFrameCount() == 0) {
      StopBroken("it has no key frames");
      return;
    }
    m_current = 0;
    m_timeInKey = 0;
    if (!ApplyKeyFrame()) {
      return;
    }
  }
  if (now == m_lastMs) {
    return;
  }
  // Capping the step keeps a long stall from running through many key frames at once.
  uint32_t step = static_cast<uint32_t>(now - m_lastMs);
  if (step > kMaxStepMs) {
    step = kMaxStepMs;
  }
  // When Advance stops the instance or hands it to another animation, m_lastMs is left unchanged.
  if (!Advance(step)) {
    return;
  }
  // By now step is only what is left over inside the current key frame.
  m_timeInKey += static_cast<int32_t>(step);
  m_lastMs = now;
}

bool T2dAnimationInstance::Advance(uint32_t& step) {
  // Key frames passed without using any time; more of them than the list
  // holds means a cycle of zero-time key frames that would never end.
  int32_t passedWithoutTime = 0;
  // Example: with a key time of 50, 30 ms already spent and a step of 40, the key takes 20 ms and
  // leaves 20. If the next key needs 50, the loop ends and 20 ms become its time spent.
  while (CurrentKeyFrame().time <= m_timeInKey + static_cast<int32_t>(step)) {
    const int32_t time = CurrentKeyFrame().time;
    int32_t used = 0;
    // A pause key, with time -1, always passes. It pauses the instance and moves on without using
    // any time.
    if (time == -1) {
      SetPaused(true);
    } else if (time > m_timeInKey) {
      used = time - m_timeInKey;
      step -= static_cast<uint32_t>(used);
    }
    if (used == 0) {
      if (++passedWithoutTime > KeyFrameCount()) {
        StopBroken("its key frames jump round without taking any time");
        return false;
      }
    } else {
      passedWithoutTime = 0;
    }
    ++m_current;
    m_timeInKey = 0;
    // Running past the last key stops play, with the last key kept as current.
    if (m_current >= KeyFrameCount()) {
      m_current = KeyFrameCount() - 1;
      m_playing = false;
      return false;
    }
    if (!ApplyKeyFrame()) {
      return false;
    }
  }
  return true;
}

bool T2dAnimationInstance::ApplyKeyFrame() {
  const T2dKeyFrame& key = CurrentKeyFrame();
  switch (key.command) {
    case kKeyFrameJumpTo: {
      // Reads the leading index of the "index;name" form that ResolveJumpTargets wrote.
      const int32_t target = key.target.ToInt();
      if (target < 0 || target >= KeyFrameCount()) {
        StopBroken("a jump leads outside its key frames");
        return false;
      }
      m_current = target;
      return true;
    }
    case kKeyFrameSwitchTo: {
      const TString target = key.target;
      std::shared_ptr<TAnimatedTexture> texture =
          TAnimatedTexture::Get(SwitchTargetTexture(target), false);
      std::shared_ptr<TAnimation> animation =
          texture ? texture->GetAnimation(SwitchTargetAnimation(target)) : nullptr;
      if (!animation) {
        LogFormat("Animation switch-to command has invalid target animation %s", target);
        // A target that cannot be found is logged and skipped, and play goes on.
        return true;
      }
      if (m_switchDepth >= kMaxSwitchesPerUpdate) {
        StopBroken("its switch-to commands switch back and forth without end");
        return false;
      }
      // The nested Update starts the new animation at key 0. The depth counter limits how many
      // switches can chain within one outer update.
      SetAnimation(animation);
      m_current = -1;
      ++m_switchDepth;
      Update();
      --m_switchDepth;
      // The nested update's outcome decides whether the outer Advance loop goes on.
      return m_playing;
    }
    case kKeyFrameRunLua: {
      TWindowManager* manager = TWindowManager::Instance();
      TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
      if (script != nullptr) {
        // A copy: the script may replace the animation that owns the text.
        const TString text = key.target;
        script->DoLuaString(text.CStr(), text.ByteLength(), 0);
      }
      // The script may have stopped this instance, so the answer is rechecked after it runs.
      return m_playing;
    }
    default:
      return true;
  }
}

}  // namespace RE50
