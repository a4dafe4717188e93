#pragma once
#include "game/board/board_model.h"
#include "game/data/data_file.h"
#include "game/data/token_table.h"

namespace RE50 {

// A line of three as the game scores it: no brick, no gone or bonus token,
// and every kind that is not a wildcard the same. Two wildcards side by side
// match whatever comes next, so no draw can avoid that line: those are left out.
inline bool HasLineOfThree(const TBoardModel& board, const TTokenTable& table) {
  const auto run = [&](int32_t x, int32_t y, int32_t dx, int32_t dy) {
    int32_t kind = -1;
    int32_t wildcards = 0;
    for (int32_t i = 0; i < 3; ++i) {
      const TGameToken* token = board.TokenAt(x + dx * i, y + dy * i);
      if (!token || !token->IsMatchable()) return false;
      const int32_t type = table.At(token->GetKind())->type;
      if (type == kTokenBrick) return false;
      if (type == kTokenWildcard) {
        ++wildcards;
        continue;
      }
      if (kind != -1 && kind != token->GetKind()) return false;
      kind = token->GetKind();
    }
    return wildcards < 2;
  };
  for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
    for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
      if (run(x, y, 1, 0) || run(x, y, 0, 1)) return true;
    }
  }
  return false;
}

}  // namespace RE50
