#include "tools/boardsim/greedy_player.h"

#include <set>
#include <utility>

namespace {

constexpr uint32_t kClockStart = 1000;

bool Still(const TBoardModel& board) { return (board.GetStatus() & 1) == 0; }

}  // namespace

TGreedyPlayer::TGreedyPlayer(TBoardModel& board, uint32_t thinkMs) : m_board(board), m_thinkMs(thinkMs) {
  m_board.SetEvents(this);
}

TGreedyPlayer::~TGreedyPlayer() { m_board.SetEvents(nullptr); }

void TGreedyPlayer::Post(const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2,
                         RE50::TPoint point) {
  (void)text2, (void)point;
  // The board sees its own messages first, as delivery hands them to it.
  if (m_board.HandleMessage(text, value, text2)) return;
  const TTokenTable* tokens = m_board.Tables().tokens;
  const TTokenDefinition* token = tokens ? tokens->At(value) : nullptr;
  if (!token || token->type != kTokenComponent || token->component < 0 || token->component >= kComponentCount) {
    return;
  }
  int32_t& tally = m_result.tally[static_cast<size_t>(token->component)];
  if (text == "score-part") {
    tally += value2;
  } else if (text == "exploded-component") {
    tally = tally > value2 ? tally - value2 : 0;
  }
}

bool TGreedyPlayer::RateSwap(TSlot a, TSlot b, int32_t& coloured, int32_t& points) {
  const TGameToken* first = m_board.TokenAt(a);
  const TGameToken* second = m_board.TokenAt(b);
  const auto usable = [](const TGameToken* t) {
    return t && t->GetState() == kTokenSettled && t->IsSwappable() && t->IsMatchable();
  };
  if (!usable(first) || !usable(second)) return false;
  TRunList runs;
  m_board.SwapSlots(a, b);
  m_board.FindMatchesAt(runs, a.x, a.y);
  m_board.FindMatchesAt(runs, b.x, b.y);
  m_board.SwapSlots(a, b);
  if (runs.empty()) return false;
  std::set<std::pair<int32_t, int32_t>> slots;
  for (const TRun& run : runs) {
    for (const TSlot& slot : run) slots.insert({slot.x, slot.y});
  }
  coloured = 0;
  points = 0;
  const TTokenTable* tokens = m_board.Tables().tokens;
  for (const auto& [x, y] : slots) {
    coloured += m_board.IsColored(x, y) ? 1 : 0;
    // Points of the token that would stand there after the swap.
    const TGameToken* standing = m_board.TokenAt((x == a.x && y == a.y) ? b : (x == b.x && y == b.y) ? a : TSlot{x, y});
    const TTokenDefinition* definition = standing && tokens ? tokens->At(standing->GetKind()) : nullptr;
    if (definition) points += definition->points;
  }
  return true;
}

bool TGreedyPlayer::ChooseSwap(TSlot& first, TSlot& second) {
  bool found = false;
  int32_t bestColoured = -1;
  int32_t bestPoints = -1;
  for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
    for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
      for (const TSlot other : {TSlot{x + 1, y}, TSlot{x, y + 1}}) {
        int32_t coloured = 0;
        int32_t points = 0;
        if (!RateSwap({x, y}, other, coloured, points)) continue;
        if (coloured > bestColoured || (coloured == bestColoured && points > bestPoints)) {
          found = true;
          bestColoured = coloured;
          bestPoints = points;
          first = {x, y};
          second = other;
        }
      }
    }
  }
  return found;
}

TPlayResult TGreedyPlayer::Play(uint32_t timeMs) {
  m_result = TPlayResult();
  uint32_t now = kClockStart;
  uint32_t stillSince = 0;
  bool wasStill = false;
  m_board.Step(now);
  while (now - kClockStart < timeMs) {
    // The clock stops once the last coloured tile is gone: the level is won.
    if (m_board.CountColoredCells() == 0) {
      m_result.won = true;
      break;
    }
    const bool still = Still(m_board) && m_board.GetSelectionState() == kSelectNone;
    if (still && !wasStill) stillSince = now;
    wasStill = still;
    if (still && now - stillSince >= m_thinkMs) {
      TSlot first;
      TSlot second;
      if (ChooseSwap(first, second)) {
        m_board.SetSelectedSlots(first, second);
        m_board.SetNextSelectionState(kSelectSwap);
        ++m_result.moves;
      } else {
        m_board.HandleMessage("shuffle", 0, RE50::TString());
        ++m_result.shuffles;
      }
      wasStill = false;
    }
    now += kStepMs;
    m_board.Step(now);
  }
  m_result.ms = now - kClockStart;
  m_result.colouredLeft = m_board.CountColoredCells();
  if (m_result.colouredLeft == 0) m_result.won = true;
  return m_result;
}
