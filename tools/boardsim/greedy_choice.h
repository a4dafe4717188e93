#pragma once
#include <cstdint>

#include "core/base/engine_string.h"
#include "game/board/board_model.h"
#include "tools/boardsim/board_printer.h"

class TUpgradeCharges;

// What a greedy player does next on a still board.
struct TGreedyChoice {
  enum TKind {
    kNoMove,   // no swap and no upgrade worth using: the level screen jumbles
    kSwap,     // swap first and second
    kUpgrade,  // arm the upgrade of inventory slot upgradeSlot, then click
  };
  TKind kind = kNoMove;
  // kSwap: the two neighbours to swap. kUpgrade: the board slot to click
  // once the upgrade is armed (for an untargeted upgrade, any slot holding a
  // token that is not a bonus); for the claw also second, clicked after the
  // board has stepped once, which swaps the two.
  TSlot first{-1, -1};
  TSlot second{-1, -1};
  // kUpgrade: the inventory bar's slot (0 to 5) and the upgrade's id.
  int32_t upgradeSlot = -1;
  RE50::TString upgradeId;
  // The coloured tiles the choice clears: for a swap, those under the runs
  // it makes at once; for a rated upgrade, those its use clears by the time
  // the board stands still again; 0 for the untargeted ones.
  int32_t coloured = 0;
};

// Decides, without changing the board, what a quick greedy player does on
// the still board with the inventory's slots and charges as the level screen
// holds them (TGamescreen::GetUpgradeCharges in the game).
//
// Without a full upgrade the answer is the swap whose runs clear the most
// coloured tiles, the runs' points breaking ties (kNoMove when no swap makes
// a run). A full clock, freeze ray (not while the freeze runs) or goggles is
// used at once, the first in slot order; clock and freeze ray only while the
// level clock runs (not relaxed). A full hammer, bomb, laser, claw or black
// hole is tried on copies of the board, at its most promising targets, and
// played through until the board stands still; the best of them is used
// when it clears more coloured tiles than the best swap played through the
// same way.
//
// To carry it out on a live board: kSwap as two clicks or a swap request;
// kUpgrade by arming (the inventory bar's "invbar-select" of upgradeSlot, or
// "upgrade-do" with upgradeId to the level screen; headless, "upgrade-on" to
// the board), then clicking first (ClickBoardSlot) and, for the claw, second
// after the next board step. A hammer, bomb or laser click leaves the struck
// slot as the board's first selection, as a press always does: deselect
// (TBoardModel::ResetSelection) before the next swap, or its first click
// may pair with the struck slot. Ask on a still board with no selection.
TGreedyChoice ChooseMove(const TBoardModel& board, const TUpgradeCharges& charges);

// The best swap of the board by the rule above; false when none makes a
// run. The board is left as it was.
bool ChooseBestSwap(TBoardModel& board, TSlot& first, TSlot& second);
// ChooseMove's answer when no upgrade is full, without copying the board:
// the best swap, or kNoMove. The board is left as it was.
TGreedyChoice ChooseSwapMove(TBoardModel& board);
