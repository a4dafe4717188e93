#pragma once
#include <cstddef>
#include <cstdint>

class TGamescreen;

// Keeps a level busy between frames, as in the thick of play: the board's
// tokens moving (a shuffle whenever it settles) and sixty sparkles flying
// from the board to the HUD. The level screen is not owned.
class TBusyLevel {
 public:
  static constexpr size_t kSparkles = 60;

  explicit TBusyLevel(TGamescreen& screen) : screen(screen) {}

  // The board settled: a shuffle makes its tokens move again.
  void KeepBoardMoving();
  // Sparkles launched until sixty fly.
  void KeepSparklesFlying();
  // Both, before a frame.
  void Keep() {
    KeepBoardMoving();
    KeepSparklesFlying();
  }

  int64_t Shuffles() const { return shuffles; }
  int64_t SparklesLaunched() const { return launched; }

 private:
  TGamescreen& screen;
  int64_t shuffles = 0;
  int64_t launched = 0;
};
