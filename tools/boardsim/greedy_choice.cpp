#include "tools/boardsim/greedy_choice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "game/data/data_file.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/level/upgrade_charges.h"
#include "tools/boardsim/board_fixture.h"

namespace {

using RE50::TString;

// Targets of one upgrade played through on copies; the rest are ranked by a
// cheap look at the area the upgrade strikes.
constexpr size_t kTriedTargets = 6;
constexpr uint32_t kTrialStepMs = 16;
// A trial stops here even when the copy never comes to rest.
constexpr uint32_t kTrialLimitMs = 30000;
// As the board holds a bomb's radius from the data file.
constexpr float kMaxBombRadius = 15.0f;

bool Is(const TString& id, const char* name) { return id == TString(name); }

bool Usable(const TGameToken* t) {
  return t && t->GetState() == kTokenSettled && t->IsSwappable() && t->IsMatchable();
}

int32_t TypeOf(const TBoardModel& board, const TGameToken* t) {
  const TTokenTable* tokens = board.Tables().tokens;
  const TTokenDefinition* definition = tokens && t ? tokens->At(t->GetKind()) : nullptr;
  return definition ? definition->type : -1;
}

// A slot that takes a press as an upgrade's use: a token that is not a
// bonus (a press on a bonus reaps it instead).
bool Pressable(const TGameToken* t) { return t && !t->IsGone() && !t->IsBonus(); }

// A token the pointer can pick for a swap: the board's input passes over
// frozen tokens and bricks, and a press on a bonus reaps it.
bool Pickable(const TBoardModel& board, const TGameToken* t) {
  return Usable(t) && !t->IsFrozen() && !t->IsBonus() && TypeOf(board, t) != kTokenBrick;
}

// Coloured tiles under the runs a swap of a and b would make at once, and
// their points; false when it makes none or when the pointer cannot make it.
// The board is left as it was.
bool RateSwap(TBoardModel& board, TSlot a, TSlot b, int32_t& coloured, int32_t& points) {
  if (!Pickable(board, board.TokenAt(a)) || !Pickable(board, board.TokenAt(b))) return false;
  TRunList runs;
  board.SwapSlots(a, b);
  board.FindMatchesAt(runs, a.x, a.y);
  board.FindMatchesAt(runs, b.x, b.y);
  board.SwapSlots(a, b);
  if (runs.empty()) return false;
  std::set<std::pair<int32_t, int32_t>> slots;
  for (const TRun& run : runs) {
    for (const TSlot& slot : run) slots.insert({slot.x, slot.y});
  }
  coloured = 0;
  points = 0;
  const TTokenTable* tokens = board.Tables().tokens;
  for (const auto& [x, y] : slots) {
    coloured += board.IsColored(x, y) ? 1 : 0;
    // Points of the token that would stand there after the swap.
    const TGameToken* standing = board.TokenAt((x == a.x && y == a.y)   ? b
                                               : (x == b.x && y == b.y) ? a
                                                                        : TSlot{x, y});
    const TTokenDefinition* definition = standing && tokens ? tokens->At(standing->GetKind()) : nullptr;
    if (definition) points += definition->points;
  }
  return true;
}

// The level screen's share of a trial: the board sees its messages first,
// and a black hole empties the board once its use is reported.
class TTrialEvents : public TBoardEvents {
 public:
  explicit TTrialEvents(TBoardModel& board) : m_board(board) { m_board.SetEvents(this); }
  ~TTrialEvents() override { m_board.SetEvents(nullptr); }
  TTrialEvents(const TTrialEvents&) = delete;
  TTrialEvents& operator=(const TTrialEvents&) = delete;

  void Post(const TString& text, int32_t value, int32_t value2, const TString& text2, RE50::TPoint point) override {
    (void)value2, (void)point;
    if (m_board.HandleMessage(text, value, text2)) return;
    if (text == "upgrade-trigger" && Is(text2, "blackhole")) m_blackHole = true;
  }
  // Outside the press, as the level screen answers after its effect.
  void DeliverBlackHole() {
    if (!m_blackHole) return;
    m_blackHole = false;
    m_board.HandleMessage("gb-do-blackhole", 0, TString());
  }

 private:
  TBoardModel& m_board;
  bool m_blackHole = false;
};

// An upgrade's use as the player makes it: armed, then one click, or two
// with a step between for the claw.
void UseUpgrade(TBoardModel& board, TTrialEvents& events, const TString& id, TSlot first, TSlot second,
                uint32_t& now) {
  board.HandleMessage("upgrade-on", 0, id);
  ClickBoardSlot(board, first);
  if (Is(id, "claw")) {
    now += kTrialStepMs;
    board.Step(now);
    ClickBoardSlot(board, second);
  }
  events.DeliverBlackHole();
}

// Plays a move on a copy of the board until the copy stands still again:
// the coloured tiles it cleared, -1 when no copy could be made.
int32_t Trial(const TBoardModel& board, const std::function<void(TBoardModel&, TTrialEvents&, uint32_t&)>& move) {
  TBoardModel copy(board.Tables());
  if (!CopyBoard(board, copy)) return -1;
  TTrialEvents events(copy);
  const int32_t before = copy.CountColoredCells();
  uint32_t now = 1000;
  copy.Step(now);
  move(copy, events, now);
  for (uint32_t ms = 0; ms < kTrialLimitMs; ms += kTrialStepMs) {
    now += kTrialStepMs;
    copy.Step(now);
    events.DeliverBlackHole();
    // A struck slot is still settled before the first step refills it.
    if (ms >= 2 * kTrialStepMs && (copy.GetStatus() & 1) == 0) break;
  }
  return before - copy.CountColoredCells();
}

struct TTarget {
  TSlot first{-1, -1};
  TSlot second{-1, -1};
  int32_t estimate = 0;
  int32_t tiebreak = 0;
};

// The slots a hammer, bomb or laser pressed at slot strikes, as the board's
// action picks them.
std::vector<TSlot> StruckSlots(const TBoardModel& board, const TString& id, TSlot slot) {
  std::vector<TSlot> struck;
  if (Is(id, "hammer")) {
    struck.push_back(slot);
  } else if (Is(id, "laser")) {
    for (int32_t i = 0; i < TBoardModel::kSize; ++i) {
      struck.push_back({i, slot.y});
      if (i != slot.y) struck.push_back({slot.x, i});
    }
  } else if (Is(id, "bomb")) {
    const TUpgradeTable* upgrades = board.Tables().upgrades;
    const TUpgradeDefinition* bomb = upgrades ? upgrades->Find(id) : nullptr;
    const float radius = bomb && bomb->var1 > 0.0f ? std::min(bomb->var1, kMaxBombRadius) : 0.0f;
    const int32_t reach = static_cast<int32_t>(std::ceil(radius));
    for (int32_t i = slot.x - reach; i <= slot.x + reach; ++i) {
      for (int32_t j = slot.y - reach; j <= slot.y + reach; ++j) {
        const float dx = static_cast<float>(i - slot.x);
        const float dy = static_cast<float>(j - slot.y);
        if (std::sqrt(dx * dx + dy * dy) <= radius) struck.push_back({i, j});
      }
    }
  }
  return struck;
}

// Ranks every press of a hammer, bomb or laser by the coloured tiles in the
// columns it opens, down to its lowest struck slot: tokens fall there and
// may make runs. Struck tokens break ties.
std::vector<TTarget> StrikeTargets(const TBoardModel& board, const TString& id) {
  std::vector<TTarget> targets;
  for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
    for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
      if (!Pressable(board.TokenAt(x, y))) continue;
      std::array<int32_t, TBoardModel::kSize> lowest;
      lowest.fill(-1);
      TTarget target;
      target.first = {x, y};
      for (const TSlot& s : StruckSlots(board, id, {x, y})) {
        const TGameToken* t = board.TokenAt(s.x, s.y);
        if (!t || t->IsGone()) continue;
        ++target.tiebreak;
        lowest[static_cast<size_t>(s.x)] = std::max(lowest[static_cast<size_t>(s.x)], s.y);
      }
      for (int32_t c = 0; c < TBoardModel::kSize; ++c) {
        for (int32_t r = 0; r <= lowest[static_cast<size_t>(c)]; ++r) target.estimate += board.IsColored(c, r) ? 1 : 0;
      }
      if (target.tiebreak > 0) targets.push_back(target);
    }
  }
  return targets;
}

// Every pair the claw may swap, ranked as swaps are: the coloured tiles
// under the runs it makes at once, then their points.
std::vector<TTarget> ClawTargets(TBoardModel& scratch) {
  std::vector<TSlot> usable;
  for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
    for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
      const TGameToken* t = scratch.TokenAt(x, y);
      // The claw's picks are hovered slots: never ice or a brick.
      if (Pickable(scratch, t)) usable.push_back({x, y});
    }
  }
  std::vector<TTarget> targets;
  for (size_t i = 0; i < usable.size(); ++i) {
    for (size_t j = i + 1; j < usable.size(); ++j) {
      TTarget target;
      if (!RateSwap(scratch, usable[i], usable[j], target.estimate, target.tiebreak)) continue;
      target.first = usable[i];
      target.second = usable[j];
      targets.push_back(target);
    }
  }
  return targets;
}

void KeepBest(std::vector<TTarget>& targets) {
  const auto better = [](const TTarget& a, const TTarget& b) {
    return a.estimate != b.estimate ? a.estimate > b.estimate : a.tiebreak > b.tiebreak;
  };
  std::stable_sort(targets.begin(), targets.end(), better);
  if (targets.size() > kTriedTargets) targets.resize(kTriedTargets);
}

TSlot AnyPressableSlot(const TBoardModel& board) {
  for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
    for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
      if (Pressable(board.TokenAt(x, y))) return {x, y};
    }
  }
  return {-1, -1};
}

// Untargeted upgrades worth using the moment they are full.
bool HelpsAtOnce(const TBoardModel& board, const TString& id) {
  const bool clockRuns = !board.Tables().relaxed;
  if (Is(id, "clock") || Is(id, "clock2")) return clockRuns;
  // A second freeze would cut the one running short.
  if (Is(id, "freezeray") || Is(id, "freezeray2")) return clockRuns && !board.IsFrozen();
  return Is(id, "goggles") || Is(id, "goggles2");
}

}  // namespace

bool ChooseBestSwap(TBoardModel& board, TSlot& first, TSlot& second) {
  bool found = false;
  int32_t bestColoured = -1;
  int32_t bestPoints = -1;
  for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
    for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
      for (const TSlot other : {TSlot{x + 1, y}, TSlot{x, y + 1}}) {
        int32_t coloured = 0;
        int32_t points = 0;
        if (!RateSwap(board, {x, y}, other, coloured, points)) continue;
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

TGreedyChoice ChooseSwapMove(TBoardModel& board) {
  TGreedyChoice choice;
  if (ChooseBestSwap(board, choice.first, choice.second)) {
    choice.kind = TGreedyChoice::kSwap;
    int32_t points = 0;
    RateSwap(board, choice.first, choice.second, choice.coloured, points);
  }
  return choice;
}

TGreedyChoice ChooseMove(const TBoardModel& board, const TUpgradeCharges& charges) {
  TBoardModel scratch(board.Tables());
  if (!CopyBoard(board, scratch)) return TGreedyChoice();
  TGreedyChoice choice = ChooseSwapMove(scratch);
  const TSlot anywhere = AnyPressableSlot(board);
  std::vector<int32_t> rated;
  for (int32_t slot = 0; slot < TUpgradeCharges::kSlots; ++slot) {
    if (!charges.IsFull(slot)) continue;
    const TString& id = charges.Upgrade(slot)->id;
    if (HelpsAtOnce(board, id)) {
      if (anywhere.x < 0) continue;
      TGreedyChoice use;
      use.kind = TGreedyChoice::kUpgrade;
      use.upgradeSlot = slot;
      use.upgradeId = id;
      use.first = anywhere;
      return use;
    }
    for (const char* name : {"hammer", "bomb", "laser", "claw", "blackhole"}) {
      if (Is(id, name)) rated.push_back(slot);
    }
  }
  if (rated.empty()) return choice;

  const TGreedyChoice swap = choice;
  int32_t best = 0;
  if (swap.kind == TGreedyChoice::kSwap) {
    best = std::max(0, Trial(board, [&](TBoardModel& copy, TTrialEvents&, uint32_t&) {
                      copy.SetSelectedSlots(swap.first, swap.second);
                      copy.SetNextSelectionState(kSelectSwap);
                    }));
  }
  for (const int32_t slot : rated) {
    const TString id = charges.Upgrade(slot)->id;
    std::vector<TTarget> targets;
    if (Is(id, "claw")) {
      targets = ClawTargets(scratch);
    } else if (Is(id, "blackhole")) {
      if (anywhere.x >= 0) targets.push_back({anywhere, {-1, -1}, 0, 0});
    } else {
      targets = StrikeTargets(board, id);
    }
    KeepBest(targets);
    for (const TTarget& target : targets) {
      const int32_t cleared = Trial(board, [&](TBoardModel& copy, TTrialEvents& events, uint32_t& now) {
        UseUpgrade(copy, events, id, target.first, target.second, now);
      });
      if (cleared <= best) continue;
      best = cleared;
      choice.kind = TGreedyChoice::kUpgrade;
      choice.upgradeSlot = slot;
      choice.upgradeId = id;
      choice.first = target.first;
      choice.second = target.second;
      choice.coloured = cleared;
    }
  }
  return choice;
}
