/*
 * Runs the greedy player over levels and checks plans against the components it collects.
 * RunPlayReport loads the token, upgrade and level tables and hands each distinct level name once
 * to PlayLevel. PlayLevel builds and plays one board per seed and sums the wins, the upgrades used
 * and the mean tally of the winning seeds. Outcomes are kept by level name, and when every level
 * is played CheckPlan compares each plan's summed part costs with kRounds times the mean tallies
 * of its levels. An unknown level, a level with no win or an unpaid plan makes the report answer
 * 1.
 */
#include "tools/boardsim/play_report.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "game/data/level_table.h"
#include "game/data/plan_table.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "tools/boardsim/greedy_player.h"

namespace {

using RE50::TString;

// Two rounds: a player who loses may replay a plan's levels once more before
// the parts must be paid.
constexpr int32_t kRounds = 2;

TString InFolder(const char* name) { return TString("::") + name; }

struct TLevelOutcome {
  // Seeds whose board cannot be built count as neither won nor lost.
  int32_t wins = 0;
  // The level fills inventory slots, and upgrades its seeds used.
  bool hasSlots = false;
  // Summed over all built seeds, winning or not.
  int32_t upgrades = 0;
  // Mean tally of the winning seeds.
  std::array<int32_t, kComponentCount> tally{};
};

TLevelOutcome PlayLevel(const TLevelDefinition& level, const TBoardTables& tables, const TPlayOptions& options) {
  TLevelOutcome outcome;
  std::array<int64_t, kComponentCount> sum{};
  for (int32_t seed = 1; seed <= options.seeds; ++seed) {
    // Seeding both rand and the board's picker with the seed number makes each seed's play repeat
    // from run to run.
    std::srand(static_cast<unsigned>(seed));
    TBoardModel board(tables);
    board.SeedPicker(static_cast<uint32_t>(seed));
    if (!board.BuildBoard(level)) {
      std::printf("level %s seed %d: cannot be built\n", level.name.CStr(), seed);
      continue;
    }
    TGreedyPlayer player(board, options.thinkMs);
    player.Charges().Fill(level.upgradeNames, tables.upgrades, tables.relaxed);
    // Overwritten on every built seed, so the last built seed decides it.
    outcome.hasSlots = player.Charges().Upgrade(0) != nullptr;
    // Seconds become milliseconds, e.g. 90 gives 90000; a time of 0 or less gives 0, so Play runs
    // no step and wins only an already cleared board.
    const uint32_t timeMs = level.time > 0 ? static_cast<uint32_t>(level.time) * 1000u : 0u;
    const TPlayResult result = player.Play(timeMs);
    std::printf("level %s seed %d: %s at %.1f of %d s, %d moves, %d shuffles, %d coloured left, collected",
                level.name.CStr(), seed, result.won ? "won" : "lost", result.ms / 1000.0, level.time, result.moves,
                result.shuffles, result.colouredLeft);
    for (int32_t code = 0; code < kComponentCount; ++code) {
      std::printf(" %s %d", kComponentNames[static_cast<size_t>(code)], result.tally[static_cast<size_t>(code)]);
    }
    std::printf(", %d upgrades used", result.UpgradesUsed());
    const char* separator = " (";
    for (const auto& [id, used] : result.upgradesUsed) {
      std::printf("%s%s %d", separator, id.c_str(), used);
      separator = ", ";
    }
    std::printf("%s\n", result.upgradesUsed.empty() ? "" : ")");
    outcome.upgrades += result.UpgradesUsed();
    // Losing seeds count toward upgrades but not toward the tally mean.
    if (!result.won) continue;
    ++outcome.wins;
    for (size_t code = 0; code < sum.size(); ++code) sum[code] += result.tally[code];
  }
  // Integer mean over winning seeds only: sums of 7 over 2 wins give 3. With no win the tally
  // stays all zero.
  for (size_t code = 0; code < sum.size() && outcome.wins > 0; ++code) {
    outcome.tally[code] = static_cast<int32_t>(sum[code] / outcome.wins);
  }
  std::printf("level %s: won %d of %d\n", level.name.CStr(), outcome.wins, options.seeds);
  return outcome;
}

bool CheckPlan(const TPlanDefinition& plan, const std::map<TString, TLevelOutcome>& outcomes) {
  std::array<int64_t, kComponentCount> cost{};
  for (const TPlanPart& part : plan.parts) {
    for (int32_t code = 0; code < kComponentCount; ++code) cost[static_cast<size_t>(code)] += part.cost[code];
  }
  std::array<int64_t, kComponentCount> collected{};
  for (const TString& name : plan.levels) {
    const auto found = outcomes.find(name);
    // A level missing from outcomes, such as one that failed to load, adds nothing.
    if (found == outcomes.end()) continue;
    for (size_t code = 0; code < collected.size(); ++code) collected[code] += kRounds * found->second.tally[code];
  }
  bool paid = true;
  std::printf("plan %s: parts cost", plan.name.CStr());
  for (size_t code = 0; code < cost.size(); ++code)
    std::printf(" %s %lld", kComponentNames[code], static_cast<long long>(cost[code]));
  std::printf("; %d rounds collect", kRounds);
  for (size_t code = 0; code < collected.size(); ++code) {
    std::printf(" %s %lld", kComponentNames[code], static_cast<long long>(collected[code]));
    // Every component must be covered: a cost of 10 against a mean tally of 4 collects 8 and is
    // not paid.
    paid = paid && collected[code] >= cost[code];
  }
  std::printf(": %s\n", paid ? "paid" : "not paid");
  if (!paid)
    std::printf("FAILED: plan %s: its parts are not paid within %d rounds of its levels\n", plan.name.CStr(), kRounds);
  return paid;
}

}  // namespace

int RunPlayReport(const TPlayOptions& options) {
  TBoardTables tables;
  tables.tokens = TTokenTable::Load(InFolder("data/tokens.xml"));
  tables.upgrades = TUpgradeTable::Load(InFolder("data/upgradedata.xml"));
  const TLevelTable* levels = TLevelTable::Create(InFolder("data/leveldata.xml"));
  std::vector<TString> names;
  if (options.levelName.empty()) {
    names = levels->LevelNames();
  } else {
    names.push_back(options.levelName.c_str());
  }
  if (names.empty()) {
    std::printf("FAILED: no level to play\n");
    return 1;
  }
  bool ok = true;
  std::map<TString, TLevelOutcome> outcomes;
  for (const TString& name : names) {
    // A name listed twice is played only once.
    if (outcomes.count(name) != 0) continue;
    const std::unique_ptr<TLevelDefinition> level = levels->GetLevel(name);
    if (!level) {
      std::printf("FAILED: no level '%s'\n", name.CStr());
      ok = false;
      continue;
    }
    const TLevelOutcome outcome = PlayLevel(*level, tables, options);
    // The outcome is still stored, so its plans are checked with its zero tally.
    if (outcome.wins == 0) {
      std::printf("FAILED: level %s: the greedy player won no seed\n", name.CStr());
      ok = false;
    }
    outcomes[name] = outcome;
  }
  // Plans span many levels, so they are only checked when every level was played.
  if (options.levelName.empty()) {
    // Told, not required: how often slots fill is a matter of the levels'
    // charge tokens, which a quick player may well never fill.
    int32_t withSlots = 0;
    int32_t upgrades = 0;
    for (const auto& [name, outcome] : outcomes) {
      // Counts levels whose last built seed had an upgrade in slot 0.
      withSlots += outcome.hasSlots ? 1 : 0;
      upgrades += outcome.upgrades;
    }
    std::printf("upgrades used %d over %d levels with upgrade slots\n", upgrades, withSlots);
    const TPlanTable* plans = TPlanTable::Load(InFolder("data/plandata.xml"), nullptr);
    for (int32_t i = 0; plans && i < plans->Size(); ++i) {
      const TPlanDefinition& plan = *plans->At(i);
      if (plan.name.IsEmpty()) continue;
      // CheckPlan comes first so every plan is checked and printed even after an earlier failure.
      ok = CheckPlan(plan, outcomes) && ok;
    }
  }
  std::printf("%s\n", ok ? "play ok" : "play failed");
  return ok ? 0 : 1;
}
