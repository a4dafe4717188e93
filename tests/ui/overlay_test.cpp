// The renderer's debug overlay through the engine's start-up: the engine
// gives the renderer its rich text, which draws the statistics as glyph
// runs (line lists) over the black box.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/render/renderer.h"
#include "tests/ui/ui_harness.h"

namespace RE50 {
namespace {

using OverlayTest = UiTest;

TEST_F(OverlayTest, StatisticsAreDrawnAsRichText) {
  TRenderer& renderer = TRenderer::Instance();
  renderer.ToggleDebugOverlay();
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(renderer.BeginDraw());
    Device().ClearCalls();
    renderer.EndDraw(false);
  }
  const auto& draws = Device().Draws();
  ASSERT_FALSE(draws.empty());
  const auto lines = std::count_if(draws.begin(), draws.end(),
                                   [](const TRecordedDraw& draw) { return draw.type == kPrimLineList; });
  uint32_t runs = 0;
  for (const TRecordedDraw& draw : draws) {
    runs += draw.type == kPrimLineList ? draw.primitiveCount : 0;
  }
  EXPECT_GE(lines, 1);
  EXPECT_GT(runs, 200u);  // four lines of red text
  EXPECT_NE(renderer.Data().overlayText.FindString("<tab pos='140'>Sprites:"), -1);
  renderer.ToggleDebugOverlay();
}

}  // namespace
}  // namespace RE50
