// The board step: swaps, the slide-in, timebombs, runs, refill and gravity.
#include <cstdlib>
#include <vector>

#include "core/render/draw_spec.h"
#include "core/sprite/sprite.h"
#include "game/board/board_model.h"
#include "game/board/board_speeds.h"

using RE50::TString;

namespace {

// The screen x from which the board slides in; at the start of the entry, left is 1 and the board
// stands here.
constexpr int32_t kEntryStartX = 800;

// Assigns a fresh draw spec built from the position alone, replacing whatever spec the glow had.
void PlaceGlow(RE50::TAnimatedSprite& glow, TSlot position) {
  glow.GetDrawSpec() = RE50::TDrawSpec(RE50::TVec2(static_cast<float>(position.x), static_cast<float>(position.y)));
}

RE50::TPoint ToPoint(TSlot slot) { return RE50::TPoint(slot.x, slot.y); }

}  // namespace

void TBoardModel::UnidleBoard() {
  // Every swap and every strike of the player comes through here.
  EndOpening();
  m_events->Post("unidle-board", 0, 0, TString(), RE50::TPoint());
}

void TBoardModel::PlayUpgradeSound(const TString& id) {
  const TString alias = TString("UPGRADEDO-") + id;
  m_events->PlaySound(m_events->HasSound(alias) ? alias : TString("UPGRADEDO"));
}

void TBoardModel::Step(uint32_t now) {
  if (IsStopped()) return;
  // A state change requested in the last step takes effect at the start of this one and resets the
  // timer to 0, which StepSelection's first-step branches test for.
  if (m_nextSelectState != -1) {
    m_selectState = m_nextSelectState;
    m_nextSelectState = -1;
    m_timeInSelectState = 0;
  }
  StepSelection();

  // On the first step, elapsed becomes 0 rather than the whole time since the clock started.
  if (m_lastFrameTime == 0) m_lastFrameTime = now;
  // Unsigned subtraction keeps elapsed correct across a wrap of now.
  const uint32_t elapsed = now - m_lastFrameTime;
  m_timeInSelectState += static_cast<int32_t>(elapsed);
  UpdateEntryAnimation(elapsed);
  m_lastFrameTime = now;

  // The lists never change after a build, whatever the handlers of the
  // messages below do.
  bool bonusExpired = false;
  for (const auto& token : m_tokenList) {
    // A token reports expiry through a bit of UpdateToken's result; several expiring in one step
    // give a single sound and message.
    if ((token->UpdateToken(elapsed) & TGameToken::kBonusExpired) != 0) bonusExpired = true;
  }
  if (bonusExpired) {
    m_events->PlaySound("MISSED-BONUS");
    m_events->Post("event-missed-bonus", 0, 0, TString(), RE50::TPoint());
  }
  for (const auto& cell : m_cellList) cell->Update(elapsed);
  // Within the step, bombs go first, then matches of tokens that landed, then refill unless
  // frozen, and gravity last, moving tokens into the gaps just made.
  ExplodeTimebombs();
  TRunList runs;
  ScanLandedTokens(runs);
  if (!runs.empty()) {
    // ScoreRuns runs before RemoveRuns changes the tokens' flags.
    ScoreRuns(runs);
    RemoveRuns(runs);
  }
  if (!IsFrozen()) Refill();
  ApplyGravity();
}

void TBoardModel::StepSelection() {
  // Until both glows exist, the selection is not advanced, and m_nextSelectState stays as it was
  // set.
  if (!m_firstGlow || !m_secondGlow) return;
  // The branches that test for a timer of 0 act on the first step of a state only, since Step
  // resets the timer only when the state changes.
  if (m_selectState == kSelectNone && m_timeInSelectState == 0) {
    m_firstGlow->SetVisible(false);
    m_secondGlow->SetVisible(false);
  } else if (m_selectState == kSelectFirst && m_timeInSelectState == 0) {
    PlaceGlow(*m_firstGlow, SlotToScreen(m_firstSelected));
    m_firstGlow->SetVisible(true);
    m_secondGlow->SetVisible(false);
  } else if (m_selectState == kSelectSwap && m_timeInSelectState > 0) {
    m_nextSelectState = kSelectNone;
  } else if (m_selectState == kSelectSwap) {
    PlaceGlow(*m_firstGlow, SlotToScreen(m_firstSelected));
    PlaceGlow(*m_secondGlow, SlotToScreen(m_secondSelected));
    const TGameToken* a = TokenAt(m_firstSelected);
    const TGameToken* b = TokenAt(m_secondSelected);
    if (a && b) {
      // Both tokens must be settled; otherwise the selection is cleared without a swap.
      if (a->GetState() == kTokenSettled && b->GetState() == kTokenSettled) Swap();
      m_nextSelectState = kSelectNone;
    }
  }
}

void TBoardModel::Swap() {
  const TSlot first = m_firstSelected;
  const TSlot second = m_secondSelected;
  UnidleBoard();
  // The tokens are read again: a handler of "unidle-board" may have moved
  // them.
  if (!TokenAt(first) || !TokenAt(second)) return;
  // The slots are swapped before matching, so FindMatchesAt sees the new layout; after the swap, a
  // is the token now in second and b the one now in first.
  SwapSlots(first, second);
  TGameToken* a = TokenAt(second);
  TGameToken* b = TokenAt(first);
  TRunList runs;
  FindMatchesAt(runs, first.x, first.y);
  FindMatchesAt(runs, second.x, second.y);
  // An armed claw upgrade makes even a swap without a match stay in place.
  if (!runs.empty() || IsClawArmed()) {
    a->SetNextState(kTokenSwapping);
    a->SetTarget(ToPoint(SlotToScreen(second)));
    b->SetNextState(kTokenSwapping);
    b->SetTarget(ToPoint(SlotToScreen(first)));
    m_events->PlaySound("SWAPTOKENS");
  } else {
    // No match: the slots go back at once, and the tokens only animate out to the other slot and
    // then back to their return points.
    SwapSlots(first, second);
    a->SetNextState(kTokenSwapOut);
    a->SetTarget(ToPoint(SlotToScreen(second)));
    a->SetReturnPoint(ToPoint(SlotToScreen(first)));
    b->SetNextState(kTokenSwapOut);
    b->SetTarget(ToPoint(SlotToScreen(first)));
    b->SetReturnPoint(ToPoint(SlotToScreen(second)));
    m_events->PlaySound("SWAPTOKENS-NOMATCH");
  }
  // Checked after the swap, so the armed upgrade is used up whether or not the swap matched.
  if (IsClawArmed()) {
    m_events->Post("upgrade-trigger", 0, 0, m_armedUpgrade, RE50::TPoint());
    PlayUpgradeSound();
    UnidleBoard();
    ClearArmedUpgrade();
  }
}

void TBoardModel::UpdateEntryAnimation(uint32_t elapsed) {
  if (!m_entering) return;
  const int32_t entryTime = BoardSpeeds().entryTime;
  // A slide-in of no length ends at once, and still says so: the level's
  // first tips wait for it.
  if (entryTime <= 0 || static_cast<int64_t>(elapsed) >= m_entryTimeLeft) {
    m_entryTimeLeft = 0;
    m_entering = false;
    m_events->Post("gs-gameboard-entered", 0, 0, TString(), RE50::TPoint());
  } else {
    m_entryTimeLeft -= static_cast<int32_t>(elapsed);
  }
  // left runs from 1 at the start to 0 at the end. Example: entryTime 500 with 200 left gives 1 -
  // 300/500 = 0.4; with home 100, the board is at 100 + 700 * 0.4 = 380.
  const double left = entryTime > 0 ? 1.0 - static_cast<double>(entryTime - m_entryTimeLeft) / entryTime : 0.0;
  // In doubles: the way from a far-off home to the start need not fit 32
  // bits, while every point on it does.
  const double home = m_home.x;
  // This also runs on the final step, where left is 0, so the board ends exactly at m_home.x.
  m_events->MoveBoard(static_cast<int32_t>(home + (kEntryStartX - home) * left), m_home.y);
}

void TBoardModel::ExplodeTimebombs() {
  // Due bombs are collected first and exploded after the scan, so a blast cannot change tokens the
  // scan has yet to read.
  std::vector<TSlot> due;
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const TGameToken* t = TokenAt(x, y);
      if (!t || !t->IsMatchable() || !t->IsTimebomb()) continue;
      // A due bomb is recorded even when not settled; only settled bombs go on to arm neighbours.
      if (t->IsDue()) due.push_back({x, y});
      if (t->GetState() != kTokenSettled) continue;
      // Only the right or lower bomb of a touching pair is armed.
      for (const TSlot neighbour : {TSlot{x + 1, y}, TSlot{x, y + 1}}) {
        TGameToken* n = TokenAt(neighbour);
        if (!n || !n->IsMatchable() || !n->IsTimebomb() || n->GetState() != kTokenSettled) continue;
        // ShowTip is called for every touching settled pair on each step, not only when a bomb is
        // first armed.
        m_events->ShowTip("first-timebomb-trigger");
        if (!n->IsArmed()) n->SetArmed(true);
      }
    }
  }
  for (const TSlot& bomb : due) {
    // The blast covers the 3 by 3 square around the bomb, the bomb included; slots without a token
    // are passed over.
    for (int32_t i = bomb.x - 1; i <= bomb.x + 1; ++i) {
      for (int32_t j = bomb.y - 1; j <= bomb.y + 1; ++j) {
        TGameToken* t = TokenAt(i, j);
        if (!t) continue;
        m_events->Post("exploded-component", t->GetKind(), 1, TString(), RE50::TPoint());
        t->SetGone(true);
        t->SetTarget(ToPoint(SlotToScreen(i, j)));
        t->SetNextState(kTokenFalling);
      }
    }
    m_events->PlaySound("TIMEBOMB-EXPLODE");
    m_events->Post("event-timebomb-explode", bomb.x, bomb.y, TString(), RE50::TPoint());
    if (TGameCell* cell = CellAt(bomb.x, bomb.y)) cell->ExplodeTimebomb();
  }
}

void TBoardModel::ScanLandedTokens(TRunList& runs) {
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      TGameToken* t = TokenAt(x, y);
      // Only tokens that have landed are checked, and each is settled after its check, so it is
      // matched once.
      if (!t || t->GetState() != kTokenLanded) continue;
      // During the opening, a landing that would match is dealt again first, so no run forms from
      // it.
      if (m_opening) DealAgainInLine({x, y});
      FindMatchesAt(runs, x, y);
      t->SetNextState(kTokenSettled);
    }
  }
}

void TBoardModel::DealAgainInLine(TSlot slot) {
  // A level would otherwise open with points, charges, cleared tiles and
  // tips that the player did not earn.
  // The first fill's own check reads only settled neighbours; a landing
  // is checked as the step will match it.
  for (int draw = 0; draw < kMaxDrawsPerSlot; ++draw) {
    TRunList runs;
    FindMatchesAt(runs, slot.x, slot.y);
    if (runs.empty()) return;
    PickTokenKind(slot, false);
  }
}

void TBoardModel::RemoveRuns(const TRunList& runs) {
  const bool relaxed = m_tables.relaxed;
  bool bonusPlayed = false;
  for (const TRun& run : runs) {
    const size_t n = run.size();
    // The bonus sound and message come once per call, however many long runs there are.
    if (n >= 5 && !bonusPlayed) {
      bonusPlayed = true;
      m_events->PlaySound("BONUSMATCH");
      m_events->Post("score-bonus", 0, 0, TString(), RE50::TPoint());
    }
    for (size_t i = 0; i < n; ++i) {
      const TSlot slot = run[i];
      if (TGameToken* t = TokenAt(slot)) {
        // In a run of five or more, the middle token (index n / 2: 2 of 5, 3 of 6) becomes a bonus
        // instead of being removed; in relaxed mode none does.
        if (n >= 5 && i == n / 2 && !relaxed) {
          t->SetGone(false);
          t->SetBonus(true);
        } else if (!t->IsGone() && !t->IsBonus()) {
          // A frozen token is thawed instead of removed and stays in its slot as arrived.
          if (t->IsFrozen()) {
            t->SetFrozen(false);
            t->SetNextState(kTokenArrived);
            m_events->PlaySound("FROZEN-REMOVE");
            m_events->ShowTip("firstfrozenthaw");
          } else {
            t->SetNextState(kTokenRemoving);
            RemoveTokenAt(slot);
          }
        }
      }
      TGameCell* cell = CellAt(slot.x, slot.y);
      // The cell under every slot of the run is cleared, whether its token was removed, thawed or
      // made a bonus.
      if (!cell || !cell->IsColored()) continue;
      m_events->PlaySound("COLORED-REMOVE");
      cell->PlayClearEffect();
      cell->SetColored(false);
      // The tip of the current mode is shown and the other mode's tip is marked seen, so the
      // player gets only one of the two.
      m_events->ShowTip(relaxed ? "firstcoloredcell-relax" : "firstcoloredcell");
      m_events->SetTipSeen(relaxed ? "firstcoloredcell" : "firstcoloredcell-relax");
      const RE50::TPoint position = ScreenPosition(slot);
      // CountColoredCells runs after SetColored(false), so the count already leaves this cell out.
      m_events->Post("gs-set-tiles", CountColoredCells(), 0, TString(), RE50::TPoint());
      m_events->Post("gs-tile-remove", 0, 0, TString(), RE50::TPoint());
      m_events->Post("gs-sparkle-tiles", position.x, position.y, TString(), RE50::TPoint());
    }
  }
}

void TBoardModel::RemoveTokenAt(TSlot slot) {
  TGameToken* t = TokenAt(slot);
  // A token without a sprite is left as it is.
  if (!t || !t->GetSprite()) return;
  t->SetFrozen(false);
  t->SetGone(true);
  if (t->AnimatedSprite()) t->AnimatedSprite()->StopAnimation();
}

void TBoardModel::Refill() {
  for (int32_t x = 0; x < kSize; ++x) {
    for (int32_t y = 0; y < kSize; ++y) {
      TGameToken* t = TokenAt(x, y);
      // Only gone, settled tokens in an entry slot are reused: the same token object gets a new
      // kind and drops in from one slot above.
      if (!t || t->GetState() != kTokenSettled || !t->IsGone() || !IsEntrySlot(x, y)) continue;
      PickTokenKind({x, y}, false);
      const TSlot above = SlotToScreen(x, y - 1);
      t->SetPosition(static_cast<float>(above.x), static_cast<float>(above.y));
      t->SetTarget(ToPoint(SlotToScreen(x, y)));
      t->SetNextState(kTokenFalling);
    }
  }
}

bool TBoardModel::FallInto(TSlot s, int32_t tx, int32_t ty) {
  if (tx != s.x) {
    // A diagonal fill only where the neighbour column has nothing above the
    // gap that will fall straight into it.
    int32_t cy = s.y;
    while (TokenAt(tx, cy) && TokenAt(tx, cy)->IsGone()) --cy;
    const TGameToken* end = TokenAt(tx, cy);
    // A diagonal fill is refused when a present, unfrozen token is found above the gap; a frozen
    // one never falls, so the gap may take a diagonal token.
    if (end && !end->IsFrozen()) return false;
  }
  TGameToken* a = TokenAt(s);
  TGameToken* b = TokenAt(tx, ty);
  // The mover must be present, not gone and not frozen; the target slot must hold a gone token,
  // the placeholder the mover trades places with.
  if (!a || a->IsGone() || a->IsFrozen() || !b || !b->IsGone()) return false;
  const auto still = [](const TGameToken* t) {
    return t->GetState() == kTokenSettled || t->GetState() == kTokenArrived;
  };
  // Both tokens must be settled or arrived, so a token already moving is neither moved again nor
  // given another.
  if (!still(a) || !still(b)) return false;
  a->SetNextState(kTokenFalling);
  a->SetTarget(ToPoint(SlotToScreen(tx, ty)));
  const TSlot from = SlotToScreen(s);
  // The placeholder is put at the mover's old position before the slots swap, so it stands where
  // its new slot is.
  b->SetPosition(static_cast<float>(from.x), static_cast<float>(from.y));
  SwapSlots(s, {tx, ty});
  return true;
}

void TBoardModel::ApplyGravity() {
  // Bottom row first, so lower gaps are filled before the rows above are looked at; a token moved
  // in this pass is falling, and FallInto will not move it again.
  for (int32_t x = kSize - 1; x >= 0; --x) {
    for (int32_t y = kSize - 1; y >= 0; --y) {
      const TSlot s{x, y};
      // Straight down is tried first, then down-left, then down-right.
      if (FallInto(s, x, y + 1) || FallInto(s, x - 1, y + 1) || FallInto(s, x + 1, y + 1)) continue;
      // An arrived token comes to rest only when none of its three targets
      // took it, so that it may still slide diagonally.
      TGameToken* a = TokenAt(s);
      if (a && a->GetState() == kTokenArrived) a->SetNextState(kTokenLanded);
    }
  }
}

void TBoardModel::Shuffle() {
  std::vector<TSlot> slots;
  std::vector<TGameToken*> remaining;
  for (int32_t x = 0; x < kSize; ++x) {
    for (int32_t y = 0; y < kSize; ++y) {
      TGameToken* t = TokenAt(x, y);
      // Gone and frozen tokens keep their slots; only the others are dealt anew among themselves.
      if (!t || t->IsGone() || t->IsFrozen()) continue;
      slots.push_back({x, y});
      remaining.push_back(t);
    }
  }
  for (const TSlot& slot : slots) {
    // remaining is never empty here: it started as long as slots and shrinks by one per slot.
    const size_t pick = static_cast<size_t>(std::rand()) % remaining.size();
    TGameToken* t = remaining[pick];
    const TSlot position = SlotToScreen(slot);
    t->SetPosition(static_cast<float>(position.x), static_cast<float>(position.y));
    t->SetTarget(ToPoint(position));
    // Landed, so the next step's ScanLandedTokens checks every shuffled token for runs.
    t->SetNextState(kTokenLanded);
    m_tokens[Index(slot.x, slot.y)] = t;
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(pick));
  }
}
