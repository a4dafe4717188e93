#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/base/math_types.h"
#include "game/board/lerp_sprite.h"

class TFxSprite;

// A particle effect that flies from a matched token to the level screen's
// display: its sprite is an effect sprite whose script trails particles
// behind it while it is active. The level screen owns sparkles and recycles
// them once they are no longer running.
class TGameSparkle : public CLerpSprite {
 public:
  static constexpr int32_t kKinds = 6;
  static constexpr int32_t kLayer = 100;
  // The effect script of each kind.
  static const std::array<const char*, kKinds> kScripts;

  // Makes a new effect sprite for the kind (an unknown kind gets an effect
  // without a script) and resets the sparkle.
  void Start(int32_t kind);
  // Start and end at (0, 0); the sprite hidden at (100, 100), scale 1.
  void Reset();
  void SetStart(RE50::TPoint point) { start = point; }
  void SetEnd(RE50::TPoint point) { end = point; }
  // Flies from start to end in twice the distance in milliseconds, at
  // least a second, and shows the sprite.
  void Launch();
  // The effect still shows something: it is active or has live particles,
  // and its script has not finished.
  bool IsRunning() const;
  // The script stops making particles; those alive fade on their own.
  void Deactivate();

  bool IsActive() const { return active; }
  RE50::TPoint GetStart() const { return start; }
  RE50::TPoint GetEnd() const { return end; }
  // The sparkle's sprite as an effect, or null.
  TFxSprite* GetEffect() const;

 private:
  RE50::TPoint end;
  RE50::TPoint start;
  bool active = false;
};
