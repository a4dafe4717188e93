/*
 * Implements the level keeper declared in the header. The constructor records once which board
 * slots start coloured, and the three Keep methods act on the screen's current board each time
 * they run: a shuffle when the status allows it, sparkle launches to top the flying count back up,
 * and re-colouring of any recorded slot that play has cleared. Each method that reads the board
 * returns at once when the screen has no board.
 */
#include "bench/game/busy_level.h"

#include "game/board/board_model.h"
#include "game/board/game_cell.h"
#include "game/board/gameboard.h"
#include "game/level/gamescreen.h"
#include "game/ui/game_message.h"

// With no board the list stays empty, so KeepLevelUnwon later restores nothing.
TBusyLevel::TBusyLevel(TGamescreen& screen) : screen(screen) {
  TGameboard* board = screen.GetBoard();
  if (board == nullptr) return;
  for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
    for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
      if (board->Board().IsColored(x, y)) colored.emplace_back(x, y);
    }
  }
}

// Only slots recorded at construction are restored; a slot that was never coloured is left alone.
void TBusyLevel::KeepLevelUnwon() {
  TGameboard* board = screen.GetBoard();
  if (board == nullptr) return;
  for (const auto& [x, y] : colored) {
    TGameCell* cell = board->Board().CellAt(x, y);
    if (cell != nullptr && !cell->IsColored()) cell->SetColored(true);
  }
}

void TBusyLevel::KeepBoardMoving() {
  TGameboard* board = screen.GetBoard();
  // A shuffle is sent only while bit 0 of the board's status is clear, and each one sent is
  // counted.
  if (board != nullptr && (board->Board().GetStatus() & 1) == 0) {
    SendGeneralMsg(board, "shuffle");
    ++shuffles;
  }
}

void TBusyLevel::KeepSparklesFlying() {
  size_t flying = 0;
  for (int32_t kind = 0; kind < TGamescreen::kSparkleKinds; ++kind) flying += screen.FlyingSparkles(kind);
  // Tops up to kSparkles: with 45 flying, i runs 45 to 59 and slot 45 starts at (300 + 5 * 50, 150
  // + 5 * 40) = (550, 350). Kinds rotate by the running launch count across calls, not by i.
  for (size_t i = flying; i < kSparkles; ++i) {
    const int32_t kind = static_cast<int32_t>(launched++ % TGamescreen::kSparkleKinds);
    screen.LaunchSparkle(RE50::TPoint(300 + static_cast<int32_t>(i % 8) * 50, 150 + static_cast<int32_t>(i / 8) * 40),
                         RE50::TPoint(40 + kind * 120, 30), kind);
  }
}
