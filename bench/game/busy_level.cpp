#include "bench/game/busy_level.h"

#include "game/board/gameboard.h"
#include "game/level/gamescreen.h"
#include "game/ui/game_message.h"

void TBusyLevel::KeepBoardMoving() {
  TGameboard* board = screen.GetBoard();
  if (board != nullptr && (board->Board().GetStatus() & 1) == 0) {
    SendGeneralMsg(board, "shuffle");
    ++shuffles;
  }
}

void TBusyLevel::KeepSparklesFlying() {
  size_t flying = 0;
  for (int32_t kind = 0; kind < TGamescreen::kSparkleKinds; ++kind) flying += screen.FlyingSparkles(kind);
  for (size_t i = flying; i < kSparkles; ++i) {
    const int32_t kind = static_cast<int32_t>(launched++ % TGamescreen::kSparkleKinds);
    screen.LaunchSparkle(RE50::TPoint(300 + static_cast<int32_t>(i % 8) * 50, 150 + static_cast<int32_t>(i / 8) * 40),
                         RE50::TPoint(40 + kind * 120, 30), kind);
  }
}
