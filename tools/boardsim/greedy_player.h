#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "game/board/board_model.h"
#include "game/data/data_file.h"
#include "game/data/token_table.h"

// What one greedy play of a level came to.
struct TPlayResult {
  bool won = false;
  uint32_t ms = 0;       // board time played, up to the level's time
  int32_t moves = 0;     // swaps asked for
  int32_t shuffles = 0;  // boards without a move, shuffled as the level screen does
  int32_t colouredLeft = 0;
  // The level's component tally as the level screen keeps it: the points of
  // each scored component token, less one per component token a timebomb
  // blew away, never below 0.
  std::array<int32_t, kComponentCount> tally{};
};

// Plays a built board as a quick, greedy player would, on a hand-moved clock:
// whenever the board stands still it asks for the swap whose runs (found by
// the board's own matcher) clear the most coloured tiles, the points of the
// run breaking ties, and shuffles a board without a move. The level is won
// once no coloured tile is left within its time.
class TGreedyPlayer : public TBoardEvents {
 public:
  static constexpr uint32_t kStepMs = 16;

  // thinkMs: how long the player looks at a still board before swapping.
  TGreedyPlayer(TBoardModel& board, uint32_t thinkMs);
  ~TGreedyPlayer() override;

  TPlayResult Play(uint32_t timeMs);

  // The best swap of the still board: false when there is none.
  bool ChooseSwap(TSlot& first, TSlot& second);

  void Post(const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2,
            RE50::TPoint point) override;

 private:
  // Coloured tiles under the runs a swap of a and b would make, and their
  // points; false when it makes none.
  bool RateSwap(TSlot a, TSlot b, int32_t& coloured, int32_t& points);

  TBoardModel& m_board;
  uint32_t m_thinkMs;
  TPlayResult m_result;
};
