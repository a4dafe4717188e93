#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TGamescreen;

// Keeps a level busy between frames, as in the thick of play: the board's
// tokens moving (a shuffle whenever it settles) and sixty sparkles flying
// from the board to the HUD. The level screen is not owned.
class TBusyLevel {
 public:
  static constexpr size_t kSparkles = 60;

  // Takes note of the board's coloured tiles, which it keeps.
  explicit TBusyLevel(TGamescreen& screen);

  // The board settled: a shuffle makes its tokens move again.
  void KeepBoardMoving();
  // Sparkles launched until sixty fly.
  void KeepSparklesFlying();
  // The shuffles' matches clear coloured tiles, and with the last one
  // cleared the level is won: its end dialog, not the play, would then be
  // measured. Each tile cleared is coloured again.
  void KeepLevelUnwon();
  // All three, before a frame.
  void Keep() {
    KeepBoardMoving();
    KeepSparklesFlying();
    KeepLevelUnwon();
  }

  int64_t Shuffles() const { return shuffles; }
  int64_t SparklesLaunched() const { return launched; }

 private:
  TGamescreen& screen;
  // The coloured tiles at the start, by column and row.
  std::vector<std::pair<int32_t, int32_t>> colored;
  int64_t shuffles = 0;
  int64_t launched = 0;
};
