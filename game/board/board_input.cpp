// The board's mouse input and the actions of armed upgrades.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/render/draw_spec.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "game/board/board_model.h"
#include "game/data/data_file.h"
#include "game/data/upgrade_table.h"

using RE50::TString;

namespace {

// A hovered token grows from 1.0 to this scale over kHoverScaleMs, and EndHoverOf shrinks it back
// over the same time when the pointer leaves.
constexpr float kHoverScale = 1.2f;
constexpr uint32_t kHoverScaleMs = 30;
// "var1" comes from a data file: a bomb wider than the grid strikes no more
// than the grid, and no upgrade buys more than an hour.
constexpr float kMaxBombRadius = 15.0f;
// UpgradeMs turns this into at most 3,600,000 milliseconds.
constexpr float kMaxUpgradeSeconds = 3600.0f;

// Builds a TString from the literal so that an id compares by its text.
bool Is(const TString& id, const char* name) { return id == TString(name); }

// Limits value to the range 0 to most; zero and negatives give 0. For example, Clamped(20, 15) is
// 15, and Clamped(-3, 15) is 0.
float Clamped(float value, float most) {
  // NaN compares false everywhere: it counts as nothing.
  if (!(value > 0.0f)) return 0.0f;
  return std::min(value, most);
}

}  // namespace

// Adjacent means a Manhattan distance of exactly 1, so only row or column neighbours count. (3,4)
// and (4,4) give 1, while the diagonal (3,4) and (4,5) give 2.
bool TBoardModel::IsSelectionAdjacent() const {
  return std::abs(m_firstSelected.x - m_secondSelected.x) + std::abs(m_firstSelected.y - m_secondSelected.y) == 1;
}

// These are the upgrades that UseArmedUpgrade carries out without a token under the pointer. While
// one is armed, OnMouseMove shows no hover glow.
bool TBoardModel::IsUntargetedUpgradeArmed() const {
  for (const char* id : {"goggles", "goggles2", "clock", "clock2", "blackhole", "freezeray", "freezeray2"}) {
    if (Is(m_armedUpgrade, id)) return true;
  }
  return false;
}

// Unlike ScreenPosition, this offsets the slot by the board window's place in its parent, not by
// its screen origin.
RE50::TPoint TBoardModel::TriggerPoint(TSlot slot) {
  const TSlot local = SlotToScreen(slot);
  const RE50::TPoint board = m_events->BoardPosition();
  return RE50::TPoint(local.x + board.x, local.y + board.y);
}

// Resetting m_hovered makes the next token the pointer reaches count as a change, so its hover
// starts afresh.
void TBoardModel::HideHoverGlow() {
  if (m_hoverGlow) m_hoverGlow->SetVisible(false);
  m_hovered = {-1, -1};
}

// Puts the token back on its main animation and scales it from the hover size to 1.0. A slot
// without a token or an animated sprite is skipped.
void TBoardModel::EndHoverOf(TSlot slot) {
  if (TGameToken* left = TokenAt(slot); left && left->AnimatedSprite()) {
    left->AnimatedSprite()->PlayAnimationByName("main");
    left->StartScale(kHoverScale, 1.0f, kHoverScaleMs);
  }
}

// The slot is read before HideHoverGlow resets m_hovered, so the token that was hovered still gets
// its hover ended.
void TBoardModel::OnPointerLeft() {
  const TSlot old = m_hovered;
  if (old == TSlot{-1, -1}) return;
  HideHoverGlow();
  EndHoverOf(old);
}

// Returns true only when the board is stopped or the game is over; every other path returns false.
// Hover sound and animation run only when the hovered slot changes.
bool TBoardModel::OnMouseMove(RE50::TPoint point, bool stillPointer) {
  if (IsStopped() || m_gameOver) return true;
  m_lastMouse = RE50::TVec2(static_cast<float>(point.x), static_cast<float>(point.y));
  const TSlot slot = ScreenToSlot(point.x, point.y);
  const TSlot old = m_hovered;
  const TGameToken* t = TokenAt(slot);
  // No hover for an empty slot, a frozen token, an armed untargeted upgrade, or a brick.
  if (!t || t->IsFrozen() || IsUntargetedUpgradeArmed() || TypeOf(t->GetKind()) == kTokenBrick) {
    HideHoverGlow();
  } else {
    m_hovered = slot;
    if (m_hoverGlow) {
      const TSlot at = SlotToScreen(slot);
      // The glow is placed at the slot's board-local position, the same coordinates the cells use.
      m_hoverGlow->GetDrawSpec() = RE50::TDrawSpec(RE50::TVec2(static_cast<float>(at.x), static_cast<float>(at.y)));
      m_hoverGlow->SetVisible(true);
    }
    // Dragging from the first choice onto a neighbour asks for the swap.
    if (m_mouseHeld && !t->IsFrozen() && !t->IsBonus() && m_selectState == kSelectFirst &&
        !(m_firstSelected == m_hovered) && m_armedUpgrade.IsEmpty()) {
      m_secondSelected = m_hovered;
      // A drag that lands on a non-adjacent or unswappable token drops the second choice back to
      // (-1,-1), so no swap is asked for.
      if (IsSelectionAdjacent() && t->IsSwappable()) {
        m_nextSelectState = kSelectSwap;
      } else {
        m_secondSelected = {-1, -1};
      }
    }
  }
  // While the pointer stays on one token, nothing is replayed.
  if (m_hovered == old) return false;
  EndHoverOf(old);
  // The pointer moved off all tokens: the old hover has ended and there is nothing new to start.
  if (m_hovered == TSlot{-1, -1}) return false;
  // A token that came under a still pointer glows without the sound, which
  // answers a move of the hand (and would draw from the random numbers that
  // fill the board).
  if (!stillPointer) m_events->PlaySound("ROLLOVER");
  if (TGameToken* entered = TokenAt(m_hovered); entered && entered->AnimatedSprite()) {
    const std::shared_ptr<RE50::TAnimatedTexture>& texture = entered->AnimatedSprite()->GetTexture();
    // Falls back to the main animation when the texture has no hover timeline.
    const bool hoverAnim = texture && texture->GetAnimation("DoHoverAnim");
    entered->AnimatedSprite()->PlayAnimationByName(hoverAnim ? "DoHoverAnim" : "main");
    entered->StartScale(1.0f, kHoverScale, kHoverScaleMs);
  }
  return false;
}

// A bonus is reaped before the stopped and game-over check, so a press takes it even then.
bool TBoardModel::OnMouseDown(RE50::TPoint point) {
  const TSlot slot = ScreenToSlot(point.x, point.y);
  TGameToken* t = TokenAt(slot);
  m_mouseHeld = true;
  const bool selectable = t && !t->IsFrozen();
  if (t && t->IsBonus()) {
    // A bonus is reaped wherever the pointer was last seen: the explosion
    // belongs to the pressed slot, which need not be the hovered one.
    t->SetBonus(false);
    t->SetGone(true);
    EndOpening();
    const RE50::TPoint at = ScreenPosition(slot);
    m_events->Post("reap-bonus", at.x, at.y, TString(), RE50::TPoint());
    if (TGameCell* cell = CellAt(slot.x, slot.y)) cell->ExplodeLife();
    m_nextSelectState = kSelectNone;
    return true;
  }
  if (IsStopped() || m_gameOver) return true;
  // The upgrade acts on the pressed slot, before the selection logic below can change state.
  if (!m_armedUpgrade.IsEmpty()) UseArmedUpgrade(slot, point);

  // The selection follows the upgrade's action, on the hovered slot.
  const TGameToken* h = TokenAt(m_hovered);
  const bool hSwappable = h && h->IsSwappable();
  // A first press selects the hovered token only when it is swappable. Either way the press counts
  // as taken.
  if (selectable && m_selectState == kSelectNone) {
    if (hSwappable) {
      m_firstSelected = m_hovered;
      m_nextSelectState = kSelectFirst;
    }
    return true;
  }
  if (selectable && m_selectState == kSelectFirst) {
    m_secondSelected = m_hovered;
    // The claw swaps any two chosen tokens. Otherwise a press on a token that is not a valid swap
    // partner makes it the new first choice, if it is swappable.
    if (IsClawArmed() || (IsSelectionAdjacent() && hSwappable)) {
      m_nextSelectState = kSelectSwap;
    } else if (hSwappable) {
      m_firstSelected = m_hovered;
      m_nextSelectState = kSelectFirst;
    }
    return true;
  }
  // A press on an empty or frozen slot cancels a pending first choice.
  if (m_selectState == kSelectFirst) m_nextSelectState = kSelectNone;
  return false;
}

bool TBoardModel::OnMouseUp(RE50::TPoint point) {
  (void)point;
  // The held flag is read and cleared in one step, so it is cleared even when the board is
  // stopped.
  const bool ownPress = std::exchange(m_mouseHeld, false);
  if (IsStopped() || m_gameOver) return true;
  // A release ends only a press the board took. One whose press began on
  // another window (a button pressed, then left while held) chose no token.
  if (!ownPress) return false;
  const TGameToken* h = TokenAt(m_hovered);
  if (h && !h->IsFrozen() && !h->IsBonus()) {
    // A release completes a choice only while a first token is chosen. A release on that same
    // token keeps it chosen for a later click.
    if (m_selectState != kSelectFirst) return true;
    m_secondSelected = m_hovered;
    if (m_secondSelected == m_firstSelected) return true;
    m_nextSelectState = IsClawArmed() || (IsSelectionAdjacent() && h->IsSwappable()) ? kSelectSwap : kSelectNone;
    return true;
  }
  // A release off any usable token cancels a choice that has not yet become a swap.
  if (m_selectState == kSelectNone || m_selectState == kSelectFirst) m_nextSelectState = kSelectNone;
  return false;
}

// Gives 0 when there is no upgrade table or the id is unknown; Clamped then treats that as
// nothing.
float TBoardModel::UpgradeVar1(const TString& id) const {
  const TUpgradeDefinition* upgrade = m_tables.upgrades ? m_tables.upgrades->Find(id) : nullptr;
  return upgrade ? upgrade->var1 : 0.0f;
}

// When used is set, the shared tail below posts upgrade-trigger, plays the sound and disarms. The
// claw never sets it, so it stays armed while the selection swaps. The laser runs its own tail in
// FireLaser. An id the table lacks counts as used, so it is disarmed.
void TBoardModel::UseArmedUpgrade(TSlot slot, RE50::TPoint point) {
  // Kept: the messages below may reach handlers that arm or disarm.
  const TString id = m_armedUpgrade;
  TGameToken* t = TokenAt(slot);
  const bool target = t && !t->IsGone();
  const RE50::TPoint origin = m_events->ScreenOrigin();
  const RE50::TPoint click(point.x + origin.x, point.y + origin.y);
  // Only the bomb sets this; every other upgrade reports a default-constructed point.
  RE50::TPoint trigger;
  bool used = false;
  if (!m_tables.upgrades || !m_tables.upgrades->Find(id)) {
    used = true;
  } else if (Is(id, "hammer")) {
    if (target) {
      StrikeToken(slot.x, slot.y);
      used = true;
    }
  } else if (Is(id, "claw")) {
    m_events->PlaySound("UPGRADECLICK-claw");
  } else if (Is(id, "laser")) {
    if (target) FireLaser(slot.x, slot.y);
  } else if (Is(id, "bomb")) {
    if (target) {
      Blast(slot, Clamped(UpgradeVar1(id), kMaxBombRadius));
      trigger = TriggerPoint(slot);
      used = true;
    }
  } else if (Is(id, "freezeray") || Is(id, "freezeray2")) {
    m_events->Post("freeze-on", UpgradeMs(id), 0, TString(), RE50::TPoint());
    used = true;
  } else if (Is(id, "blackhole")) {
    used = true;
  } else if (Is(id, "goggles") || Is(id, "goggles2")) {
    // The sparkle starts at m_hintSlot as it stands right after the set-hint post.
    m_events->Post("set-hint", 2, 0, TString(), RE50::TPoint());
    const RE50::TPoint hint = ScreenPosition(m_hintSlot);
    m_events->Post("gs-sparkle-hint", hint.x, hint.y, TString(), click);
    used = true;
  } else if (Is(id, "clock") || Is(id, "clock2")) {
    m_events->Post("add-time", UpgradeMs(id), 0, TString(), RE50::TPoint());
    m_events->Post("gs-sparkle-time", click.x, click.y, TString(), RE50::TPoint());
    used = true;
  }
  if (!used) return;
  EndOpening();
  m_events->Post("upgrade-trigger", trigger.x, trigger.y, id, RE50::TPoint());
  // Goggles are the one used upgrade that leaves the board idle.
  if (!Is(id, "goggles") && !Is(id, "goggles2")) UnidleBoard();
  PlayUpgradeSound(id);
  ClearArmedUpgrade();
}

// For example, a var1 of 2.5 gives 2500 ms, while 5000 is held to 3,600,000 ms. NaN or a negative
// value gives 0.
int32_t TBoardModel::UpgradeMs(const TString& id) const {
  // At most an hour: far inside an int32 of milliseconds.
  return static_cast<int32_t>(Clamped(UpgradeVar1(id), kMaxUpgradeSeconds) * 1000.0f);
}

// Scans the box around the centre rounded outward, then strikes only slots within the Euclidean
// radius. With radius 1.5 at (4,4), it strikes the 9 slots at distances 0, 1 and 1.41, not (6,5)
// at 2.24. Radius 0 strikes the centre alone. Off-grid slots fall to TokenAt's bounds check.
void TBoardModel::Blast(TSlot centre, float radius) {
  const int32_t firstX = static_cast<int32_t>(std::floor(static_cast<float>(centre.x) - radius));
  const int32_t lastX = static_cast<int32_t>(std::ceil(static_cast<float>(centre.x) + radius));
  const int32_t firstY = static_cast<int32_t>(std::floor(static_cast<float>(centre.y) - radius));
  const int32_t lastY = static_cast<int32_t>(std::ceil(static_cast<float>(centre.y) + radius));
  for (int32_t i = firstX; i <= lastX; ++i) {
    for (int32_t j = firstY; j <= lastY; ++j) {
      const float dx = static_cast<float>(i - centre.x);
      const float dy = static_cast<float>(j - centre.y);
      if (std::sqrt(dx * dx + dy * dy) > radius) continue;
      StrikeToken(i, j);
    }
  }
}

// Length 0 passes none of ScoreToken's run bonuses.
void TBoardModel::StrikeToken(int32_t x, int32_t y) {
  TGameToken* t = TokenAt(x, y);
  // An empty slot has nothing left to score.
  if (!t || t->IsGone()) return;
  ScoreToken(t, 0);
  t->SetGone(true);
}

// The id is copied because ClearArmedUpgrade runs last. The test i == x || j == y strikes the
// whole row and column, and reaches the crossing slot once.
void TBoardModel::FireLaser(int32_t x, int32_t y) {
  const TString id = m_armedUpgrade;
  for (int32_t i = kSize - 1; i >= 0; --i) {
    for (int32_t j = kSize - 1; j >= 0; --j) {
      if (i == x || j == y) StrikeToken(i, j);
    }
  }
  const RE50::TPoint trigger = TriggerPoint({x, y});
  m_events->Post("upgrade-trigger", trigger.x, trigger.y, id, RE50::TPoint());
  PlayUpgradeSound(id);
  UnidleBoard();
  ClearArmedUpgrade();
}
