#include "tools/boardsim/greedy_player.h"

#include <algorithm>

#include "tools/boardsim/greedy_choice.h"

namespace {

constexpr uint32_t kClockStart = 1000;

bool Still(const TBoardModel& board) { return (board.GetStatus() & 1) == 0; }

}  // namespace

int32_t TPlayResult::UpgradesUsed() const {
  int32_t count = 0;
  for (const auto& [id, used] : upgradesUsed) count += used;
  return count;
}

TGreedyPlayer::TGreedyPlayer(TBoardModel& board, uint32_t thinkMs) : m_board(board), m_thinkMs(thinkMs) {
  m_board.SetEvents(this);
}

TGreedyPlayer::~TGreedyPlayer() { m_board.SetEvents(nullptr); }

void TGreedyPlayer::Post(const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2,
                         RE50::TPoint point) {
  (void)point;
  // The board sees its own messages first, as delivery hands them to it.
  if (m_board.HandleMessage(text, value, text2)) return;
  if (text == "add-charge") {
    m_charges.Add(value, text2);
    return;
  }
  if (text == "upgrade-trigger") {
    m_charges.Spend(text2);
    ++m_result.upgradesUsed[text2.CStr()];
    if (text2 == RE50::TString("blackhole")) m_blackHole = true;
    return;
  }
  if (text == "add-time") {
    m_timeLeft += value;
    return;
  }
  if (text == "freeze-on") {
    m_freezeLeft = value;
    return;
  }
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

bool TGreedyPlayer::ChooseSwap(TSlot& first, TSlot& second) { return ChooseBestSwap(m_board, first, second); }

void TGreedyPlayer::Step() {
  int64_t counted = kStepMs;
  // While a freeze runs the level clock stands still; its end thaws the
  // board, as the level screen's clock does.
  if (m_freezeLeft > 0) {
    const int64_t held = std::min<int64_t>(m_freezeLeft, counted);
    m_freezeLeft -= held;
    counted -= held;
    if (m_freezeLeft == 0) m_board.HandleMessage("freeze-off", 0, RE50::TString());
  }
  m_timeLeft -= counted;
  m_now += kStepMs;
  m_board.Step(m_now);
  if (m_blackHole) {
    m_blackHole = false;
    m_board.HandleMessage("gb-do-blackhole", 0, RE50::TString());
  }
}

TPlayResult TGreedyPlayer::Play(uint32_t timeMs) {
  m_result = TPlayResult();
  m_now = kClockStart;
  m_timeLeft = timeMs;
  m_freezeLeft = 0;
  m_blackHole = false;
  uint32_t stillSince = 0;
  bool wasStill = false;
  m_board.Step(m_now);
  while (m_timeLeft > 0) {
    // The clock stops once the last coloured tile is gone: the level is won.
    if (m_board.CountColoredCells() == 0) {
      m_result.won = true;
      break;
    }
    const bool still = Still(m_board) && m_board.GetSelectionState() == kSelectNone;
    if (still && !wasStill) stillSince = m_now;
    wasStill = still;
    if (still && m_now - stillSince >= m_thinkMs) {
      bool anyFull = false;
      for (int32_t slot = 0; slot < TUpgradeCharges::kSlots; ++slot) anyFull = anyFull || m_charges.IsFull(slot);
      // Without a full upgrade the choice is the swap alone, found on the
      // board itself rather than on a copy.
      const TGreedyChoice choice = anyFull ? ChooseMove(m_board, m_charges) : ChooseSwapMove(m_board);
      if (choice.kind == TGreedyChoice::kSwap) {
        m_board.SetSelectedSlots(choice.first, choice.second);
        m_board.SetNextSelectionState(kSelectSwap);
        ++m_result.moves;
      } else if (choice.kind == TGreedyChoice::kUpgrade) {
        // Armed as the level screen arms it, then clicked on the board.
        m_board.HandleMessage("upgrade-on", 0, choice.upgradeId);
        ClickBoardSlot(m_board, choice.first);
        if (choice.upgradeId == RE50::TString("claw")) {
          Step();
          ClickBoardSlot(m_board, choice.second);
        } else {
          // A struck slot stays the first choice of a press; the player
          // lets it go before the next swap.
          m_board.ResetSelection();
          // A press that found nothing to strike leaves it armed.
          if (!m_board.ArmedUpgrade().IsEmpty()) m_board.HandleMessage("upgrade-off", 0, choice.upgradeId);
        }
      } else {
        m_board.HandleMessage("shuffle", 0, RE50::TString());
        ++m_result.shuffles;
      }
      wasStill = false;
    }
    Step();
  }
  m_result.ms = m_now - kClockStart;
  m_result.colouredLeft = m_board.CountColoredCells();
  if (m_result.colouredLeft == 0) m_result.won = true;
  return m_result;
}
