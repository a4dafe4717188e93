#pragma once
#include <cstdint>

#include "core/base/math_types.h"

namespace RE50 {
class TWindow;
}

// A short sideways shake of a window, the answer to a click on something
// that cannot be done yet: the window swings a few pixels left and right,
// less each swing, and ends where it stood. Its owner steps it from a tick
// of its own and forgets the window when the window goes.
class TWindowShake {
 public:
  static constexpr uint32_t kLengthMs = 420;
  static constexpr uint32_t kSwingMs = 70;
  static constexpr int32_t kSwingPx = 5;

  // Starts (or starts again) on the window; a window already shaking keeps
  // its place from before.
  void Start(RE50::TWindow* window, uint32_t now);
  // Places the window for the time; false once the shake is over (the
  // window back in its place) or when none runs.
  bool Step(uint32_t now);
  // Ends it at once, the window back in its place.
  void Stop();
  // Drops the window without touching it (it is being destroyed).
  void Forget() { window_ = nullptr; }
  bool IsRunning() const { return window_ != nullptr; }
  const RE50::TWindow* Window() const { return window_; }
  // Which half of a swing the time lies in: a flash keeps the same beat.
  bool OnOffBeat(uint32_t now) const;

 private:
  RE50::TWindow* window_ = nullptr;
  RE50::TPoint home_;
  uint32_t start_ = 0;
};
