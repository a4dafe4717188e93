// The board's per-step costs against the 16 ms step: the move search asked
// on every still board (a full 15x15 board without a move), a step that
// scores and removes three runs, and the run finder over all 225 slots
// against a plain loop finding runs in a 15x15 array of ints.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>

#include "bench/game/board_bench_tables.h"
#include "game/board/board_model.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "tools/boardsim/board_fixture.h"

namespace {

// Four kinds in diagonal stripes: no swap makes a line of three.
std::string StripedBoard() {
  std::string text = "A=chemical B=monster C=mechanical D=coins\n";
  for (int32_t y = 0; y < 15; ++y) {
    for (int32_t x = 0; x < 15; ++x) text += static_cast<char>('A' + (x + 2 * y) % 4);
    text += "\n";
  }
  return text;
}

// The stripes with a 3 x 3 block of one kind in the bottom left corner:
// three runs across and three down.
std::string ThreeRunBoard() {
  std::string text = StripedBoard();
  const size_t lastRows = text.size() - 3 * 16;
  for (size_t row = 0; row < 3; ++row) text.replace(lastRows + row * 16, 3, "AAA");
  return text;
}

void BM_HasPossibleMoveWithoutAMove(benchmark::State& state) {
  TBoardModel board(GameTables());
  std::string error;
  if (!LoadBoardFixture(StripedBoard(), board, error) || board.HasPossibleMove()) {
    state.SkipWithError("the striped board has a move");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(board.HasPossibleMove());
}
BENCHMARK(BM_HasPossibleMoveWithoutAMove)->Unit(benchmark::kMicrosecond);

void BM_StepScoringThreeRuns(benchmark::State& state) {
  const TBoardTables tables = GameTables();
  const std::string text = ThreeRunBoard();
  uint32_t now = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    TBoardModel board(tables);
    std::string error;
    LoadBoardFixture(text, board, error);
    board.SetFlag(kBoardFrozen, true);
    board.Step(now);
    for (int32_t y = 12; y < 15; ++y) {
      for (int32_t x = 0; x < 3; ++x) board.TokenAt(x, y)->SetNextState(kTokenLanded);
    }
    state.ResumeTiming();
    board.Step(now + 16);
    state.PauseTiming();
    if (board.TokenAt(1, 13) == nullptr || !board.TokenAt(1, 13)->IsGone()) state.SkipWithError("no run was removed");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StepScoringThreeRuns)->Unit(benchmark::kMicrosecond);

void BM_FindMatchesAtEverySlot(benchmark::State& state) {
  TBoardModel board(GameTables());
  std::string error;
  LoadBoardFixture(ThreeRunBoard(), board, error);
  for (auto _ : state) {
    TRunList runs;
    for (int32_t x = 0; x < 15; ++x) {
      for (int32_t y = 0; y < 15; ++y) board.FindMatchesAt(runs, x, y);
    }
    benchmark::DoNotOptimize(runs.data());
  }
}
BENCHMARK(BM_FindMatchesAtEverySlot)->Unit(benchmark::kMicrosecond);

void BM_PlainRunsInAnIntArray(benchmark::State& state) {
  std::array<int, 225> grid{};
  for (int x = 0; x < 15; ++x) {
    for (int y = 0; y < 15; ++y) grid[x * 15 + y] = (x + 2 * y) % 4;
  }
  for (int x = 0; x < 3; ++x) {
    for (int y = 12; y < 15; ++y) grid[x * 15 + y] = 0;
  }
  for (auto _ : state) {
    int found = 0;
    for (int x = 0; x < 15; ++x) {
      for (int y = 0; y < 15; ++y) {
        const int kind = grid[x * 15 + y];
        int left = x, right = x, up = y, down = y;
        while (left > 0 && grid[(left - 1) * 15 + y] == kind) --left;
        while (right < 14 && grid[(right + 1) * 15 + y] == kind) ++right;
        while (up > 0 && grid[x * 15 + up - 1] == kind) --up;
        while (down < 14 && grid[x * 15 + down + 1] == kind) ++down;
        found += (right - left >= 2) + (down - up >= 2);
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PlainRunsInAnIntArray)->Unit(benchmark::kMicrosecond);

}  // namespace
