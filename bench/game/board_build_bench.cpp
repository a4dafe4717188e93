// Building a full 15x15 board (the picker's draws and the line checks of
// every slot) against a plain loop filling 225 ints from std::mt19937 by the
// same rule: no kind equal to the two before it in its row or column.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <random>

#include "core/files/name_map.h"
#include "game/board/board_model.h"
#include "game/data/level_table.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"

namespace {

TBoardTables GameTables() {
  static bool loaded = false;
  if (!loaded) {
    std::filesystem::current_path(RE50_ASSETS_DIR);
    RE50::InitFileSystemLocks();
    loaded = true;
  }
  TBoardTables tables;
  tables.tokens = TTokenTable::Load("::data/tokens.xml");
  tables.upgrades = TUpgradeTable::Load("::data/upgradedata.xml");
  return tables;
}

TLevelDefinition FullLevel() {
  TLevelDefinition level;
  level.name = "full";
  level.blocksize = 36;
  for (auto& column : level.cells) {
    for (int32_t& cell : column) cell = kCellExists;
  }
  level.tokenNames = {"chemical", "monster", "mechanical", "coins", "wildcard"};
  level.tokenOdds = {30, 30, 30, 20, 2};
  return level;
}

void BM_BuildBoard(benchmark::State& state) {
  const TBoardTables tables = GameTables();
  const TLevelDefinition level = FullLevel();
  TBoardModel board(tables);
  board.SeedPicker(7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(board.BuildBoard(level));
  }
}
BENCHMARK(BM_BuildBoard);

void BM_PlainFill(benchmark::State& state) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> kinds(0, 3);
  std::array<int, 225> grid{};
  for (auto _ : state) {
    for (int x = 0; x < 15; ++x) {
      for (int y = 0; y < 15; ++y) {
        int kind = 0;
        do {
          kind = kinds(random);
        } while ((x >= 2 && grid[(x - 1) * 15 + y] == kind && grid[(x - 2) * 15 + y] == kind) ||
                 (y >= 2 && grid[x * 15 + y - 1] == kind && grid[x * 15 + y - 2] == kind));
        grid[x * 15 + y] = kind;
      }
    }
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_PlainFill);

}  // namespace
