// Runs, scoring, and the search for moves and hints.
#include <array>
#include <string>

#include "game/board/board_model.h"
#include "game/data/data_file.h"
#include "game/data/token_table.h"

using RE50::TString;

namespace {

// Left, up, right, down; d and (d + 2) % 4 are opposite.
constexpr std::array<TSlot, 4> kDirections = {{{-1, 0}, {0, -1}, {1, 0}, {0, 1}}};

// Adds a run of length slots, starting at (x0, y0) and stepping by (dx, dy).
void AppendRun(TRunList& runs, int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t length) {
  TRun run;
  for (int32_t i = 0; i < length; ++i) run.push_back({x0 + dx * i, y0 + dy * i});
  runs.push_back(std::move(run));
}

}  // namespace

// Step 0 is the start token itself. Each direction walks outward until a token fails to match, and
// extent records the farthest step that matched. Opposite sides are then combined into runs
// through (x,y).
void TBoardModel::FindMatchesAt(TRunList& runs, int32_t x, int32_t y) {
  const TGameToken* start = TokenAt(x, y);
  if (!start) return;
  struct TReach {
    int32_t kind;
    bool wild;
    int32_t extent = 0;
    bool active = true;
  };
  const bool startWild = TypeOf(start->GetKind()) == kTokenWildcard;
  std::array<TReach, 4> reach;
  // Every direction starts from the start token's kind, and is wild if the start is a wildcard.
  reach.fill({start->GetKind(), startWild});
  for (int32_t step = 0; reach[0].active || reach[1].active || reach[2].active || reach[3].active; ++step) {
    for (size_t d = 0; d < kDirections.size(); ++d) {
      TReach& r = reach[d];
      if (!r.active) continue;
      const TGameToken* t = TokenAt(x + kDirections[d].x * step, y + kDirections[d].y * step);
      // Only the start token may be busy: a moving or changing token joins
      // no one else's run.
      const bool stops = !t || !t->IsMatchable() ||
                         (step > 0 && t->GetState() != kTokenSettled && t->GetState() != kTokenLanded) ||
                         !TokensMatch(r.kind, t->GetKind());
      if (stops) {
        r.active = false;
        continue;
      }
      // A reach that has seen only wildcards adopts the first real kind it meets. After that, only
      // that kind or wildcards extend it.
      if (r.wild) {
        r.kind = t->GetKind();
        r.wild = TypeOf(t->GetKind()) == kTokenWildcard;
      }
      r.extent = step;
    }
  }
  // A side that saw only wildcards takes the other side's kind.
  const auto join = [](TReach& first, TReach& second) {
    if (first.wild) second.kind = first.kind;
    if (second.wild) first.kind = second.kind;
  };
  const auto append = [&](const TReach& before, const TReach& after, int32_t dx, int32_t dy) {
    // Both sides agree: extents 1 and 1 make a run of 3 starting at x-1, and extents 2 and 0 make
    // a run of 3 starting at x-2.
    if (before.kind == after.kind && before.extent + after.extent >= 2) {
      AppendRun(runs, x - dx * before.extent, y - dy * before.extent, dx, dy, before.extent + after.extent + 1);
      return;
    }
    // A wildcard between two kinds: each side needs three of its own.
    if (before.extent >= 3) AppendRun(runs, x - dx * before.extent, y - dy * before.extent, dx, dy, before.extent + 1);
    if (after.extent >= 3) AppendRun(runs, x, y, dx, dy, after.extent + 1);
  };
  // Left joins right and up joins down, so each line is judged as a whole.
  join(reach[0], reach[2]);
  join(reach[1], reach[3]);
  append(reach[0], reach[2], 1, 0);
  append(reach[1], reach[3], 0, 1);
}

// Only component and charge tokens score. For example, 10 points on a frozen board in a relaxed
// run of 5 gives 10×2 = 20, ×2 = 40, then 40×6/5 = 48. The points are held in int64 until the
// final cast.
void TBoardModel::ScoreToken(const TGameToken* token, int32_t length) {
  if (!token || !m_tables.tokens) return;
  const TTokenDefinition* definition = m_tables.tokens->At(token->GetKind());
  if (!definition || (definition->type != kTokenComponent && definition->type != kTokenCharge)) return;
  int64_t points = definition->points;
  if (IsFrozen()) points *= 2;
  if (length >= 4) points *= 2;
  // Times 1.2, truncated toward zero, in integers so that no rounding of
  // 1.2 costs a point.
  if (length >= 5 && m_tables.relaxed) points = points * 6 / 5;
  // The token's kind travels in value and its points in value2.
  m_events->Post("score-part", token->GetKind(), static_cast<int32_t>(points), TString(), RE50::TPoint());
}

// Board-local position plus the window's screen origin, the coordinates that messages carry.
RE50::TPoint TBoardModel::ScreenPosition(TSlot slot) {
  const TSlot local = SlotToScreen(slot);
  const RE50::TPoint origin = m_events->ScreenOrigin();
  return RE50::TPoint(local.x + origin.x, local.y + origin.y);
}

// A token standing in two crossing runs is scored once per run, each time with that run's length.
// The charge sound plays once per call, and each component's sound once per call.
void TBoardModel::ScoreRuns(const TRunList& runs) {
  bool chargeSounded = false;
  std::array<bool, kComponentCount> componentSounded{};
  for (const TRun& run : runs) {
    const int32_t length = static_cast<int32_t>(run.size());
    for (const TSlot& slot : run) {
      const RE50::TPoint position = ScreenPosition(slot);
      const TGameToken* t = TokenAt(slot);
      if (!t) continue;
      const TTokenDefinition* definition = m_tables.tokens ? m_tables.tokens->At(t->GetKind()) : nullptr;
      if (definition && definition->type == kTokenCharge) {
        if (!chargeSounded) m_events->PlaySound("CHARGE");
        chargeSounded = true;
        m_events->Post("add-charge", definition->chargepoints, 0, definition->chargetype, RE50::TPoint());
      }
      if (definition && definition->type == kTokenComponent && definition->component >= 0 &&
          definition->component < kComponentCount && !componentSounded[definition->component]) {
        componentSounded[definition->component] = true;
        const TString alias = TString("MATCH-") + kComponentNames[definition->component];
        // Falls back to the plain MATCH sound when the component has no sound of its own.
        m_events->PlaySound(m_events->HasSound(alias) ? alias : TString("MATCH"));
      }
      ScoreToken(t, length);
      m_events->Post("add-sparkle", t->GetKind(), 0, TString(), position);
    }
  }
}

// True when none of the three slots above-left, above or above-right exists.
bool TBoardModel::IsEntrySlot(int32_t x, int32_t y) const {
  return IsSlot(x, y) && !IsSlot(x - 1, y - 1) && !IsSlot(x, y - 1) && !IsSlot(x + 1, y - 1);
}

// scores[d] sums the definition points over the slots of the runs found after a swap toward
// direction d; a slot in several runs counts each time. Returns whether any run was found.
bool TBoardModel::ScoreSwapsAt(int32_t x, int32_t y, std::array<int32_t, 4>& scores) {
  scores.fill(0);
  bool found = false;
  const TGameToken* t = TokenAt(x, y);
  if (!t || t->GetState() != kTokenSettled || !t->IsSwappable() || !t->IsMatchable()) return false;
  for (size_t d = 0; d < kDirections.size(); ++d) {
    const TSlot other{x + kDirections[d].x, y + kDirections[d].y};
    const TGameToken* n = TokenAt(other);
    // The pointer never picks a brick, so a swap with one is no move the
    // player can make: counting it would keep a stuck board from its shuffle
    // and point the hint at it.
    if (!n || n->GetState() != kTokenSettled || !n->IsSwappable() || TypeOf(n->GetKind()) == kTokenBrick) continue;
    TRunList runs;
    // Only the grid pointers are exchanged, so no sprite moves. The second swap restores the grid
    // before the slots are read.
    SwapSlots({x, y}, other);
    FindMatchesAt(runs, other.x, other.y);
    SwapSlots({x, y}, other);
    for (const TRun& run : runs) {
      for (const TSlot& slot : run) {
        found = true;
        const TGameToken* standing = TokenAt(slot);
        const TTokenDefinition* definition =
            standing && m_tables.tokens ? m_tables.tokens->At(standing->GetKind()) : nullptr;
        if (definition) scores[d] += definition->points;
      }
    }
  }
  return found;
}

// The table first holds, for each slot and direction, the score of moving that token. A move's
// total adds the neighbour's score for moving back the opposite way. With best, the highest total
// wins, and a later tie replaces an earlier one. Otherwise the lowest positive total wins, and the
// first found keeps a tie. When there is no move, the slot stays (-1,-1).
void TBoardModel::FindMove(bool best, int32_t& score, int32_t& direction, TSlot& slot) {
  score = 0;
  direction = 0;
  slot = {-1, -1};
  std::array<std::array<int32_t, 4>, kSize * kSize> table;
  for (int32_t x = 0; x < kSize; ++x) {
    for (int32_t y = 0; y < kSize; ++y) ScoreSwapsAt(x, y, table[Index(x, y)]);
  }
  bool taken = false;
  for (int32_t d = 0; d < 4; ++d) {
    for (int32_t y = 0; y < kSize; ++y) {
      for (int32_t x = 0; x < kSize; ++x) {
        const int32_t nx = x + kDirections[d].x;
        const int32_t ny = y + kDirections[d].y;
        if (nx < 0 || nx >= kSize || ny < 0 || ny >= kSize) continue;
        int32_t s = table[Index(x, y)][d];
        if (s == 0) continue;
        s += table[Index(nx, ny)][(d + 2) % 4];
        const bool take = best ? s >= score : s > 0 && (!taken || s < score);
        if (!take) continue;
        taken = true;
        score = s;
        direction = d;
        slot = {x, y};
      }
    }
  }
}

// The move's token plays its move animation toward direction. The returned slot is (-1,-1) when
// FindMove found nothing.
TSlot TBoardModel::MarkMove(bool best) {
  int32_t score = 0;
  int32_t direction = 0;
  TSlot slot;
  FindMove(best, score, direction, slot);
  if (TGameToken* token = TokenAt(slot)) token->PlayMoveAnimation(true, direction);
  return slot;
}

TSlot TBoardModel::ShowHint() { return MarkMove(false); }

TSlot TBoardModel::ShowBestHint() { return MarkMove(true); }

// Stops the move animation on every token, hinted or not.
void TBoardModel::ClearHint() {
  for (const auto& token : m_tokenList) token->PlayMoveAnimation(false, 0);
}

// An empty entry slot counts as a possible move before any swap is tried.
bool TBoardModel::HasPossibleMove() {
  std::array<int32_t, 4> scores;
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const TGameToken* t = TokenAt(x, y);
      if (!t) continue;
      if (t->IsGone() && IsEntrySlot(x, y)) return true;
      if (ScoreSwapsAt(x, y, scores)) return true;
    }
  }
  return false;
}
