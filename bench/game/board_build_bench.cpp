// Building a full 15x15 board (the picker's draws and the line checks of
// every slot) against a plain loop filling 225 ints from std::mt19937 by the
// same rule: no kind equal to the two before it in its row or column.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <random>

#include "bench/game/board_bench_tables.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/sprite/sprite.h"
#include "platform/host/gfx/recording_gfx_device.h"
#include "platform/renderer/renderer_impl.h"
#include "game/board/board_model.h"
#include "game/data/level_table.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"

namespace {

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

// A full board drawn on the recording device (cells, glows and tokens, each
// with a texture of its own size), against the 16.7 ms frame.
void BM_DrawFullBoard(benchmark::State& state) {
  static RE50::TRecordingGfxDevice device{800, 600};
  static bool started = false;
  if (!started) {
    RE50::StartRendererOnDevice(device, 800, 600);
    started = true;
  }
  TBoardModel board(GameTables());
  board.SeedPicker(7);
  board.BuildBoard(FullLevel());
  const auto texture = RE50::TTexture::CreateTarget(36, 36, true, RE50::kTexturePlain);
  for (const auto& token : board.Tokens()) token->GetSprite()->SetDrawable(texture);
  for (const auto& cell : board.Cells()) cell->GetSprite()->SetDrawable(texture);
  board.TokenAt(3, 3)->SetArmed(true);  // one shaking timebomb
  RE50::TRenderer& renderer = RE50::TRenderer::Instance();
  for (auto _ : state) {
    renderer.BeginDraw();
    {
      RE50::T2dDrawScope scope;
      board.DrawLayers();
    }
    renderer.EndDraw(true);
    state.PauseTiming();
    device.Calls().clear();
    device.Draws().clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DrawFullBoard)->Unit(benchmark::kMicrosecond);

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
