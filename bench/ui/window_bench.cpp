// Mouse moves through the window manager over a tree of about 1,000 windows
// (capture list, overlays, hit test, dispatch with bubbling) against a plain
// loop over the same rectangles that finds the last one containing the
// point; and drawing the whole tree (a viewport and a clip push per window)
// on the recording device.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_screen.h"
#include "core/render/renderer.h"
#include "core/ui/modal_window.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// 10 panels of 10 rows of 9 cells: 1,010 windows under the screen.
constexpr int kPanels = 10;
constexpr int kRows = 10;
constexpr int kCells = 9;

struct TTree {
  TTree() {
    TScreen* screen = bench.Screen();
    const int32_t panelWidth = kWidth / kPanels;
    const int32_t rowHeight = kHeight / kRows;
    const int32_t cellWidth = panelWidth / kCells;
    for (int p = 0; p < kPanels; ++p) {
      auto* panel = new TWindow();
      screen->AddChild(panel);
      panel->SetPosition(p * panelWidth, 0);
      panel->SetSize(panelWidth, kHeight);
      rects.push_back(panel->GetScreenRect());
      for (int r = 0; r < kRows; ++r) {
        auto* row = new TWindow();
        panel->AddChild(row);
        row->SetPosition(0, r * rowHeight);
        row->SetSize(panelWidth, rowHeight);
        rects.push_back(row->GetScreenRect());
        for (int c = 0; c < kCells; ++c) {
          auto* cell = new TWindow();
          row->AddChild(cell);
          cell->SetPosition(c * cellWidth + 1, 2);
          cell->SetSize(cellWidth - 2, rowHeight - 4);
          rects.push_back(cell->GetScreenRect());
        }
      }
    }
  }

  TBenchScreen bench{kWidth, kHeight};
  std::vector<TRect> rects;
};

TTree& Tree() {
  static TTree tree;
  return tree;
}

// The pointer's path: a diagonal sweep that crosses cells, gaps and rows.
TEvent MoveAt(int64_t step) {
  TEvent event;
  event.type = kEventMouseMove;
  event.x = static_cast<int32_t>((step * 7) % kWidth);
  event.y = static_cast<int32_t>((step * 5) % kHeight);
  return event;
}

void BM_HandleEventMouseMove(benchmark::State& state) {
  TTree& tree = Tree();
  int64_t step = 0;
  for (auto _ : state) {
    tree.bench.Manager().HandleEvent(MoveAt(step++));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleEventMouseMove);

void BM_PlainLoopOverRectangles(benchmark::State& state) {
  const std::vector<TRect>& rects = Tree().rects;
  int64_t step = 0;
  for (auto _ : state) {
    const TEvent event = MoveAt(step++);
    const TRect* found = nullptr;
    for (const TRect& rect : rects) {
      if (rect.left <= event.x && event.x < rect.right && rect.top <= event.y && event.y < rect.bottom) {
        found = &rect;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoopOverRectangles);

void BM_DrawTree(benchmark::State& state) {
  TTree& tree = Tree();
  TRenderer& renderer = TRenderer::Instance();
  for (auto _ : state) {
    renderer.BeginDraw();
    TWindow::DrawTree(tree.bench.Screen(), 0);
    renderer.EndDraw(true);
    state.PauseTiming();
    tree.bench.ClearDevice();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.rects.size() + 1));
}
BENCHMARK(BM_DrawTree);

}  // namespace
}  // namespace RE50
