// Frame discipline of the front end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/render/effect.h"
#include "core/services/manual_timer.h"
#include "platform/host/gfx/recording_gfx_device.h"
#include "platform/renderer/pixel_texture.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/render/render_fixture.h"

namespace RE50 {
namespace {

using RendererTest = RecordingRendererTest;

// Each misuse: what the caller does, the line it logs, what the call answers.
TEST_F(RendererTest, MisuseIsLoggedWithItsLine) {
  struct Case {
    const char* line;
    std::function<bool(TRenderer&)> misuse;  // answers what the misused call answered
  };
  const Case cases[] = {
      {"Begin2d called when already in Begin2d state",
       [](TRenderer& r) { r.BeginDraw(); r.Begin2d(); return r.Begin2d(); }},
      {"Begin2d called when already in Begin3d state",
       [](TRenderer& r) { r.BeginDraw(); r.Begin3d(); return r.Begin2d(); }},
      {"ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!",
       [](TRenderer& r) { return r.Begin2d(); }},
      {"Begin3d called when already in Begin2d state",
       [](TRenderer& r) { r.BeginDraw(); r.Begin2d(); return r.Begin3d(); }},
      {"Begin3d called when already in Begin3d state",
       [](TRenderer& r) { r.BeginDraw(); r.Begin3d(); return r.Begin3d(); }},
      {"ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!",
       [](TRenderer& r) { return r.Begin3d(); }},
      {"End2d called when not in Begin2d state",
       [](TRenderer& r) { r.BeginDraw(); r.End2d(); return false; }},
      {"ERROR: Calling End2d after EndDraw or EndRenderTarget!",
       [](TRenderer& r) { r.End2d(); return false; }},
      {"End3d called when not in Begin3d state",
       [](TRenderer& r) { r.BeginDraw(); r.End3d(); return false; }},
      {"Calling End3d after EndDraw or EndRenderTarget!",
       [](TRenderer& r) { r.End3d(); return false; }},
      {"DrawVertices called when not in Begin2d or Begin3d state",
       [](TRenderer& r) {
         TColorVertex v[3];
         r.BeginDraw();
         r.DrawVertices(kPrimTriangleList, TVertexSet::MakeKind2(v, 3));
         return false;
       }},
      {"DrawIndexedVertices called when not in Begin2d or Begin3d state",
       [](TRenderer& r) {
         TColorVertex v[3];
         const uint16_t i[3] = {0, 1, 2};
         r.DrawIndexedVertices(kPrimTriangleList, TVertexSet::MakeKind2(v, 3), i, 3);
         return false;
       }},
      {"BeginDraw called inside an open BeginDraw or BeginRenderTarget block",
       [](TRenderer& r) { r.BeginDraw(); return r.BeginDraw(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TRenderer::DestroyInstance();
    StartRenderer(device, 640, 480);
    TLogCapture caseLog;
    EXPECT_FALSE(c.misuse(Renderer()));
    EXPECT_EQ(caseLog.Count(c.line), 1);
    // Whatever the misuse, the frame can still be closed and the mutex is free.
    if (Renderer().In2d()) Renderer().End2d();
    if (Renderer().In3d()) Renderer().End3d();
    if (Renderer().IsDrawing()) Renderer().EndDraw(false);
    EXPECT_EQ(Renderer().Data().mutex.GetLockCount(), 0);
  }
}

TEST_F(RendererTest, SecondBegin2dFailsButEnd2dStillEnds) {
  ASSERT_TRUE(Renderer().BeginDraw());
  EXPECT_TRUE(Renderer().Begin2d());
  EXPECT_FALSE(Renderer().Begin2d());
  Renderer().End2d();
  EXPECT_FALSE(Renderer().In2d());
  Renderer().EndDraw(false);
}

TEST_F(RendererTest, RenderTargetCannotBeginInsideADrawBlock) {
  auto target = TPixelTexture::Create(16, 16, true, true);
  ASSERT_TRUE(Renderer().BeginDraw());
  device.ClearCalls();
  EXPECT_FALSE(Renderer().BeginRenderTarget(target));
  EXPECT_TRUE(device.CallsStartingWith("Target").empty());
  EXPECT_TRUE(Renderer().IsScreenTarget());
  Renderer().EndDraw(false);
  EXPECT_EQ(Renderer().Data().mutex.GetLockCount(), 0);
}

TEST_F(RendererTest, FailedRenderTargetStillClearsDepthAndLeavesTheScreen) {
  auto notATarget = TPixelTexture::Create(16, 16, true, false);
  device.ClearCalls();
  EXPECT_FALSE(Renderer().BeginRenderTarget(notATarget));
  EXPECT_EQ(device.CallsStartingWith("Clear").size(), 1u);
  EXPECT_TRUE(Renderer().IsScreenTarget());
  EXPECT_EQ(Renderer().Data().mutex.GetLockCount(), 0);
}

TEST_F(RendererTest, SetEffectInside2dIsIgnored) {
  ASSERT_TRUE(Renderer().BeginDraw());
  ASSERT_TRUE(Renderer().Begin2d());
  Renderer().SetEffect(std::make_shared<TEffect>());
  EXPECT_EQ(Renderer().GetEffect(), Renderer().GetDefaultEffect());
  Renderer().End2d();
  Renderer().EndDraw(false);
}

TEST_F(RendererTest, PopWithOneEntryDoesNothing) {
  const TRect clip = Renderer().GetClipRect();
  Renderer().PopClipRect();
  Renderer().PopViewport();
  EXPECT_EQ(Renderer().GetClipRect(), clip);
  EXPECT_EQ(Renderer().GetViewport(), TRect(0, 0, 640, 480));
}

TEST_F(RendererTest, ViewportAndClipStacksRestoreWhatWasBelow) {
  Renderer().PushViewport(TRect(10, 10, 50, 50));
  Renderer().PushClipRect(TRect(5, 5, 20, 20));
  EXPECT_EQ(Renderer().GetViewport(), TRect(10, 10, 50, 50));
  EXPECT_EQ(Renderer().GetClipRect(), TRect(5, 5, 20, 20));
  device.ClearCalls();
  Renderer().PopClipRect();
  Renderer().PopViewport();
  EXPECT_EQ(Renderer().GetViewport(), TRect(0, 0, 640, 480));
  EXPECT_EQ(Renderer().GetClipRect(), TRect(0, 0, 640, 480));
  EXPECT_EQ(device.CallsStartingWith("Scissor"), std::vector<std::string>{"Scissor 0 0 640 480"});
  EXPECT_EQ(device.CallsStartingWith("Viewport"),
            std::vector<std::string>{"Viewport 0 0 640 480"});
}

TEST_F(RendererTest, FillRectOutsideTheViewportDrawsNothingAndPartlyOutsideIsClipped) {
  ASSERT_TRUE(Renderer().BeginDraw());
  Renderer().PushViewport(TRect(100, 100, 200, 200));
  device.ClearCalls();
  Renderer().FillRect(TRect(-300, 0, -150, 50), TColor(1, 0, 0, 1), nullptr);
  EXPECT_TRUE(device.Draws().empty());
  Renderer().FillRect(TRect(50, 50, 500, 500), TColor(1, 0, 0, 1), nullptr);
  ASSERT_EQ(device.Draws().size(), 1u);
  TColorVertex vertices[4];
  std::memcpy(vertices, device.Draws()[0].vertices.data(), sizeof vertices);
  // Clipped to the viewport (150..200) and drawn in its own coordinates.
  EXPECT_FLOAT_EQ(vertices[0].x, 50.0f);
  EXPECT_FLOAT_EQ(vertices[2].x, 100.0f);
  EXPECT_FLOAT_EQ(vertices[2].y, 100.0f);
  EXPECT_EQ(vertices[0].color, 0xFFFF0000u);
  Renderer().PopViewport();
  Renderer().EndDraw(false);
}

TEST_F(RendererTest, FrameRateNeverDividesByZero) {
  TManualTimer timer(1000);
  for (int frame = 0; frame < 120; ++frame) {
    ASSERT_TRUE(Renderer().BeginDraw());
    Renderer().EndDraw(false);
  }
  EXPECT_TRUE(std::isfinite(Renderer().Data().framesPerSecond));
  for (int frame = 0; frame < 60; ++frame) {
    timer.Advance(20);
    ASSERT_TRUE(Renderer().BeginDraw());
    Renderer().EndDraw(false);
  }
  EXPECT_NEAR(Renderer().Data().framesPerSecond, 50.8f, 0.1f);  // 60 frames over 59 steps
  EXPECT_EQ(Renderer().Data().lastFrameMs, 20);
}

TEST_F(RendererTest, FpsReportIsWrittenOnWrappingFramesAtMostOnceASecond) {
  TManualTimer timer(5000);
  Renderer().SetOption("fps", "1");
  int reports = 0;
  for (int frame = 0; frame < 480; ++frame) {
    timer.Advance(5);
    ASSERT_TRUE(Renderer().BeginDraw());
    Renderer().EndDraw(false);
  }
  for (const std::string& line : log.Lines()) {
    reports += line.rfind("fps: ", 0) == 0 ? 1 : 0;
  }
  // Eight wraps 300 ms apart (5300 ... 7400): reports at 5300 and 6500.
  EXPECT_EQ(reports, 2);
}

TEST_F(RendererTest, DebugOverlayDrawsTheBlackBox) {
  Renderer().ToggleDebugOverlay();
  ASSERT_TRUE(Renderer().BeginDraw());
  device.ClearCalls();
  Renderer().EndDraw(false);
  ASSERT_EQ(device.Draws().size(), 1u);
  TColorVertex vertices[4];
  std::memcpy(vertices, device.Draws()[0].vertices.data(), sizeof vertices);
  EXPECT_FLOAT_EQ(vertices[2].x, 320.0f);
  EXPECT_FLOAT_EQ(vertices[2].y, 64.0f);
  EXPECT_EQ(vertices[0].color, 0u);
  EXPECT_NE(Renderer().Data().overlayText.FindString("FPS"), -1);
}

}  // namespace
}  // namespace RE50
