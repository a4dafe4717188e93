#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "game/board/board_model.h"
#include "game/data/data_file.h"
#include "game/data/token_table.h"
#include "game/level/upgrade_charges.h"

// What one greedy play of a level came to.
struct TPlayResult {
  bool won = false;
  uint32_t ms = 0;       // board time played: the level's time, with what clocks added and freezes held
  int32_t moves = 0;     // swaps asked for
  int32_t shuffles = 0;  // boards without a move, shuffled as the level screen does
  int32_t colouredLeft = 0;
  // The level's component tally as the level screen keeps it: the points of
  // each scored component token, less one per component token a timebomb
  // blew away, never below 0.
  std::array<int32_t, kComponentCount> tally{};
  // Upgrades the board reported used, by id.
  std::map<std::string, int32_t> upgradesUsed;
  int32_t UpgradesUsed() const;
};

// Plays a built board as a quick, greedy player would, on a hand-moved clock:
// whenever the board has stood still for the think time it does what
// ChooseMove (greedy_choice.h) answers for the board and the charges: a
// swap, an upgrade armed and clicked as the level screen and the board
// window do it, or, without a move, the shuffle the level screen's jumble
// ends in. It keeps the level clock and the charges as the level screen
// does: matched charge tokens charge the slots (TUpgradeCharges), a used
// upgrade empties its slot, a clock adds time, a freeze ray holds the clock
// and a black hole empties the board. The level is won once no coloured
// tile is left within its time.
class TGreedyPlayer : public TBoardEvents {
 public:
  static constexpr uint32_t kStepMs = 16;

  // thinkMs: how long the player looks at a still board before moving.
  TGreedyPlayer(TBoardModel& board, uint32_t thinkMs);
  ~TGreedyPlayer() override;

  // The inventory's slots: empty until filled (TUpgradeCharges::Fill with the
  // level's upgrade list), so a player without them only swaps.
  TUpgradeCharges& Charges() { return m_charges; }

  TPlayResult Play(uint32_t timeMs);

  // The best swap of the still board: false when there is none.
  bool ChooseSwap(TSlot& first, TSlot& second);

  void Post(const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2,
            RE50::TPoint point) override;

 private:
  // One step of the level clock and the board.
  void Step();

  TBoardModel& m_board;
  uint32_t m_thinkMs;
  TUpgradeCharges m_charges;
  TPlayResult m_result;
  uint32_t m_now = 0;
  int64_t m_timeLeft = 0;
  int64_t m_freezeLeft = 0;
  // The level screen answers a black hole once its effect is shown: after
  // the press, never inside it.
  bool m_blackHole = false;
};
