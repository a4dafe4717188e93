// The back end's state record and diff, seen through the recording device.
#include <gtest/gtest.h>

#include <utility>

#include "core/log/dx_error_text.h"
#include "core/render/effect.h"
#include "core/settings/settings.h"
#include "platform/host/gfx/recording_gfx_device.h"
#include "platform/renderer/pixel_texture.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/render/render_fixture.h"

namespace RE50 {
namespace {

// Works on the back end directly and reads what it sent through the recording device; the tests
// below use OnDeviceEvent 4 for a loss, 1 for reset begins and 0 for reset done.
class BackEndTest : public RecordingRendererTest {
 protected:
  // One triangle straight to the back end, so every pending value is applied.
  void DrawTriangle() {
    // Only the state the draw applies is checked, so the vertex values are never looked at.
    TColorVertex vertices[3];
    BackEnd().DrawVertices(kPrimTriangleList, TVertexSet::MakeKind2(vertices, 3));
  }
  std::vector<std::string> BlendCalls() {
    std::vector<std::string> result;
    for (const std::string& call : device.Calls()) {
      // rfind with position 0 is a starts-with test; matching calls keep the device's order, so
      // the expectations also check the order of the blend states.
      for (const char* state : {"RS 19=", "RS 20=", "RS 27=", "RS 206=", "RS 207=", "RS 208="}) {
        if (call.rfind(state, 0) == 0) result.push_back(call);
      }
    }
    return result;
  }
};

// The draw compares pending state with applied state, so an unchanged blend mode sends no render
// state while the draw itself still goes out.
TEST_F(BackEndTest, SameBlendModeTwiceSendsNothingTheSecondTime) {
  BackEnd().SetColorWrite(true);
  BackEnd().SetAlphaWrite(true);
  BackEnd().SetBlendMode(kBlendAdditiveAlpha);
  DrawTriangle();
  EXPECT_FALSE(BlendCalls().empty());
  device.ClearCalls();
  BackEnd().SetBlendMode(kBlendAdditiveAlpha);
  DrawTriangle();
  EXPECT_TRUE(BlendCalls().empty());
  EXPECT_EQ(device.CallsStartingWith("Draw").size(), 1u);
}

// Alpha write has no slot of its own: turning it off re-sends only the alpha factors of the
// current mode, while the applied blend slot still reads kBlendNormal.
TEST_F(BackEndTest, TogglingAlphaWriteSendsTheBlendModeAgain) {
  BackEnd().SetColorWrite(true);
  BackEnd().SetAlphaWrite(true);
  BackEnd().SetBlendMode(kBlendNormal);
  DrawTriangle();
  device.ClearCalls();
  BackEnd().SetAlphaWrite(false);
  DrawTriangle();
  // Alpha kept: source zero, destination one for the alpha channel.
  const std::vector<std::string> expected = {"RS 207=1", "RS 208=2"};
  EXPECT_EQ(BlendCalls(), expected);
  EXPECT_EQ(BackEnd().GetAppliedState().slots[kSlotBlend], kBlendNormal);
}

TEST_F(BackEndTest, BlendModesSetTheFactorsOfTheirTable) {
  struct Case {
    int32_t mode;
    std::vector<std::string> calls;
  };
  // States: 19 source, 20 destination, 27 blending, 206 separate alpha,
  // 207/208 alpha source/destination. Factors: 1 zero, 2 one, 3 source
  // colour, 4 inverse source colour, 5 source alpha, 6 inverse source alpha,
  // 7 destination alpha, 11 saturated source alpha.
  const Case cases[] = {
      {kBlendNormal, {"RS 207=2", "RS 208=1", "RS 206=0", "RS 19=5", "RS 20=6", "RS 27=1"}},
      {kBlendOpaque, {"RS 207=2", "RS 208=1", "RS 206=0", "RS 27=0"}},
      {kBlendAdditiveAlpha, {"RS 207=2", "RS 208=1", "RS 206=0", "RS 19=5", "RS 20=2", "RS 27=1"}},
      {kBlendSubtractive, {"RS 207=2", "RS 208=1", "RS 206=0", "RS 19=1", "RS 20=4", "RS 27=1"}},
      {kBlendMultiplicative,
       {"RS 207=2", "RS 208=1", "RS 206=0", "RS 19=1", "RS 20=3", "RS 27=1"}},
      {kBlendCopy, {"RS 207=2", "RS 208=1", "RS 206=1", "RS 19=2", "RS 20=1", "RS 27=1"}},
      {kBlendAlphaAccumulate,
       {"RS 207=2", "RS 208=1", "RS 206=1", "RS 19=5", "RS 20=6", "RS 27=1", "RS 207=11",
        "RS 208=7"}},
  };
  // kBlendAlphaAccumulate sends the alpha factors twice, first the defaults 2 and 1 and then 11
  // and 7, and its expected list keeps both in that order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case starts from nothing applied, so every factor of the mode is sent, not just its
    // difference from the previous case.
    BackEnd().ResetAppliedState();
    BackEnd().OnDeviceEvent(1);  // forget the cached values too
    BackEnd().OnDeviceEvent(0);
    BackEnd().SetColorWrite(true);
    BackEnd().SetAlphaWrite(true);
    BackEnd().SetBlendMode(c.mode);
    device.ClearCalls();
    DrawTriangle();
    EXPECT_EQ(BlendCalls(), c.calls);
  }
}

// Two draws with the same unknown mode: storing it as applied keeps the second draw from logging
// it again.
TEST_F(BackEndTest, UnknownBlendModeLogsOnceAndCountsAsApplied) {
  BackEnd().SetBlendMode(7);
  DrawTriangle();
  DrawTriangle();
  EXPECT_EQ(log.Count("Unknown blendMode 7"), 1);
  EXPECT_EQ(BackEnd().GetAppliedState().slots[kSlotBlend], 7);
}

// Filter 2 and shading 5 reach the applied slots, so they are not retried on each draw, but they
// cause no sampler or RS 9 call.
TEST_F(BackEndTest, FilterAndShadingValuesWithoutMeaningAreStoredWithoutDeviceWork) {
  BackEnd().SetFilter(2);
  BackEnd().SetShadingMode(5);
  device.ClearCalls();
  DrawTriangle();
  EXPECT_TRUE(device.CallsStartingWith("SS 0 5=").empty());
  EXPECT_TRUE(device.CallsStartingWith("RS 9=").empty());
  EXPECT_EQ(BackEnd().GetAppliedState().slots[kSlotFilter], 2);
  EXPECT_EQ(BackEnd().GetAppliedState().slots[kSlotShading], 5);
}

// A nonzero reference switches the alpha test on and sends the reference and comparison with it;
// zero sends only the switch-off.
TEST_F(BackEndTest, AlphaReferenceZeroSwitchesTheTestOff) {
  BackEnd().SetAlphaRef(128);
  DrawTriangle();
  EXPECT_EQ(device.CallsStartingWith("RS 15="), std::vector<std::string>{"RS 15=1"});
  EXPECT_EQ(device.CallsStartingWith("RS 24="), std::vector<std::string>{"RS 24=128"});
  EXPECT_EQ(device.CallsStartingWith("RS 25="), std::vector<std::string>{"RS 25=7"});
  device.ClearCalls();
  BackEnd().SetAlphaRef(0);
  DrawTriangle();
  EXPECT_EQ(device.CallsStartingWith("RS 15="), std::vector<std::string>{"RS 15=0"});
}

// After BeginScene reports a lost device, BeginDraw refuses at once, without calling BeginScene,
// even though the device would now succeed.
TEST_F(BackEndTest, DeviceLossStopsDrawingUntilTheResetIsDone) {
  device.SetBeginSceneResult(DxResult::kDeviceLost);
  EXPECT_FALSE(BackEnd().BeginDraw());
  EXPECT_TRUE(log.Contains("TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene"));
  device.SetBeginSceneResult(DxResult::kOk);
  device.ClearCalls();
  EXPECT_FALSE(BackEnd().BeginDraw());
  EXPECT_TRUE(device.CallsStartingWith("BeginScene").empty());
  // Only a loss followed by reset begins and reset done makes the device count as usable again.
  BackEnd().OnDeviceEvent(4);
  BackEnd().OnDeviceEvent(1);
  BackEnd().OnDeviceEvent(0);
  EXPECT_TRUE(BackEnd().IsDeviceOk());
  EXPECT_TRUE(BackEnd().BeginDraw());
  BackEnd().EndDraw(false);
}

TEST_F(BackEndTest, LossPausesTheLoaderOnceAndResetResumesIt) {
  int pauses = 0;
  int resumes = 0;
  BackEnd().Hooks().pauseLoader = [&pauses] { ++pauses; };
  BackEnd().Hooks().resumeLoader = [&resumes] { ++resumes; };
  BackEnd().OnDeviceEvent(4);
  // A second loss while already lost must not pause the loader twice.
  BackEnd().OnDeviceEvent(4);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(resumes, 0);
  BackEnd().OnDeviceEvent(1);
  EXPECT_EQ(resumes, 1);
  BackEnd().OnDeviceEvent(0);
  // Reset begins resumes the loader only after a loss, so this second one after a finished reset
  // does nothing.
  BackEnd().OnDeviceEvent(1);
  EXPECT_EQ(resumes, 1);
}

// A viewport starting at x -10 is moved to x 0, and its height of 600 from y 5 is cut to 475 on
// the 480-high target.
TEST_F(BackEndTest, ViewportLeftOfTheTargetIsClippedAndTheProjectionKeepsThePicture) {
  device.ClearCalls();
  BackEnd().SetViewport(-10, 5, 100, 600);
  EXPECT_EQ(device.CallsStartingWith("Viewport"),
            std::vector<std::string>{"Viewport 0 5 100 475"});
  BackEnd().SetOrthoProjection(0.0f, 1.0f);
  // The ortho bounds are shifted by the 10 clipped pixels plus a half-pixel offset, so the picture
  // stays where the unclipped viewport would have put it.
  const TMat4 expected = TMat4::Ortho(10.5f, 110.5f, 475.5f, 0.5f, 0.0f, 1.0f);
  const TMat4 actual = BackEnd().GetProjectionMatrix();
  // The z column is not compared; only x, y and w are checked.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(actual.rows[i].x, expected.rows[i].x);
    EXPECT_FLOAT_EQ(actual.rows[i].y, expected.rows[i].y);
    EXPECT_FLOAT_EQ(actual.rows[i].w, expected.rows[i].w);
  }
}

// The target is 640 by 480: a scissor covering all of it switches the test off, and one pixel less
// switches it on.
TEST_F(BackEndTest, ScissorTestIsOnOnlyForARectangleInsideTheTarget) {
  BackEnd().SetScissorRect(TRect(0, 0, 640, 480));
  EXPECT_EQ(device.CallsStartingWith("RS 174="), std::vector<std::string>{"RS 174=0"});
  device.ClearCalls();
  BackEnd().SetScissorRect(TRect(0, 0, 639, 480));
  EXPECT_EQ(device.CallsStartingWith("RS 174="), std::vector<std::string>{"RS 174=1"});
}

// The shutdown setting is put back to 0 before the end, and an option name the back end does not
// know reads as an empty string.
TEST_F(BackEndTest, GfxNullFollowsTheShutdownSetting) {
  EXPECT_EQ(BackEnd().GetOption("gfxnull"), TString("0"));
  SetConfig("shutdown", "1");
  EXPECT_EQ(BackEnd().GetOption("gfxnull"), TString("1"));
  SetConfig("shutdown", "0");
  EXPECT_EQ(BackEnd().GetOption("other"), TString());
}

TEST_F(BackEndTest, FailureOptionIsLogged) {
  BackEnd().SetOption("failure", "CreateTexture");
  EXPECT_TRUE(log.Contains("DirectX Failure: CreateTexture"));
}

TEST_F(BackEndTest, CursorPositionReadsWithoutMovingForMinusOne) {
  int moves = 0;
  BackEnd().Hooks().cursorPosition = [] { return TPoint(50, 60); };
  BackEnd().Hooks().letterboxOffset = [] { return TPoint(10, 0); };
  BackEnd().Hooks().moveCursor = [&moves](int32_t, int32_t) { ++moves; };
  // An x of -1 only reads the position: the host cursor less the letterbox offset gives 50 - 10 =
  // 40 and 60 - 0 = 60, and the y of 7 is ignored.
  const TPoint position = BackEnd().SetCursorPosition(-1, 7);
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(position.x, 40);
  EXPECT_EQ(position.y, 60);
  BackEnd().SetCursorPosition(3, 4);
  EXPECT_EQ(moves, 1);
}

TEST_F(BackEndTest, FillTextureRectWritesOnlyThePixelsOnTheSurface) {
  std::shared_ptr<TPixelTexture> texture = TPixelTexture::Create(8, 8, true, false);
  BackEnd().FillTextureRect(2, 3, 2, 9, TColor(1, 1, 1, 1), texture);  // empty: nothing
  // This rectangle runs past the 8 by 8 surface, so it is cut to x 6..7 and y 5..7, which is 2 x 3
  // = 6 pixels of opaque red, 0xFFFF0000.
  BackEnd().FillTextureRect(6, 5, 20, 30, TColor(1.0f, 0.0f, 0.0f, 1.0f), texture);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(texture->Lock(pixels, pitch, 1));
  int written = 0;
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 6 && y >= 5;
      // The test indexes rows by pitch, so it takes the pitch as a count of pixels.
      EXPECT_EQ(pixels[y * pitch + x], inside ? 0xFFFF0000u : 0u) << x << "," << y;
      written += inside ? 1 : 0;
    }
  }
  texture->Unlock();
  EXPECT_EQ(written, 6);
}

// The fill may change the viewport scale while it draws into the target; afterwards the hook must
// hold 0.75 again.
TEST_F(BackEndTest, FillOnARenderTargetPutsTheViewportScaleBack) {
  float scale = 0.75f;
  BackEnd().Hooks().getViewportScale = [&scale] { return scale; };
  BackEnd().Hooks().setViewportScale = [&scale](float value) { scale = value; };
  std::shared_ptr<TPixelTexture> target = TPixelTexture::Create(16, 16, true, true);
  TRenderer::Instance().FillRect(TRect(0, 0, 4, 4), TColor(1, 0, 0, 1), target);
  EXPECT_EQ(device.CallsStartingWith("Draw").size(), 1u);
  EXPECT_FLOAT_EQ(scale, 0.75f);
}

// What text and other screen-placed drawing ask the renderer: the letterbox
// offset on the screen only, and the viewport scale only when embedded.
TEST_F(BackEndTest, LetterboxOffsetAndViewportScaleComeFromTheHostHooks) {
  TRenderer& renderer = TRenderer::Instance();
  const auto letterbox = [&renderer] {
    const TPoint offset = renderer.GetLetterboxOffset();
    return std::make_pair(offset.x, offset.y);
  };
  float scale = 0.0f;
  // Without hooks there is no letterbox, and GetViewportScale returns false while still setting
  // the scale to 1.
  EXPECT_EQ(letterbox(), std::make_pair(0, 0)) << "no hooks: no letterbox";
  EXPECT_FALSE(renderer.GetViewportScale(scale));
  EXPECT_FLOAT_EQ(scale, 1.0f);

  bool embedded = false;
  BackEnd().Hooks().letterboxOffset = [] { return TPoint(80, 30); };
  BackEnd().Hooks().embedded = [&embedded] { return embedded; };
  BackEnd().Hooks().getViewportScale = [] { return 1.5f; };
  // The letterbox offset does not depend on embedding; the scale is filled in both cases but
  // reported as valid only when embedded.
  for (const bool c : {false, true}) {
    SCOPED_TRACE(c ? "embedded" : "not embedded");
    embedded = c;
    EXPECT_EQ(letterbox(), std::make_pair(80, 30));
    EXPECT_EQ(renderer.GetViewportScale(scale), c);
    EXPECT_FLOAT_EQ(scale, 1.5f);
  }

  std::shared_ptr<TPixelTexture> target = TPixelTexture::Create(16, 16, true, true);
  // While drawing into a render target the offset is 0, 0, and ending the target brings back the
  // screen's offset.
  ASSERT_TRUE(renderer.BeginRenderTarget(target));
  EXPECT_EQ(letterbox(), std::make_pair(0, 0)) << "a render target has no letterbox";
  renderer.EndRenderTarget();
  EXPECT_EQ(letterbox(), std::make_pair(80, 30));
}

TEST_F(BackEndTest, TextureBytesNeverGoBelowZero) {
  // The total is clamped, so 100 - 300 gives 0, not -200.
  EXPECT_EQ(BackEnd().AddTextureBytes(100), 100);
  EXPECT_EQ(BackEnd().AddTextureBytes(-300), 0);
}

TEST_F(BackEndTest, CursorComesFromTheTexturePixels) {
  // A null texture sets no cursor at all.
  BackEnd().SetCursor(nullptr, 1, 1);
  EXPECT_TRUE(device.CallsStartingWith("Cursor").empty());
  std::shared_ptr<TPixelTexture> texture = TPixelTexture::Create(16, 24, true, false);
  BackEnd().SetCursor(texture, 3, 4);
  EXPECT_EQ(device.CallsStartingWith("Cursor"),
            std::vector<std::string>{"Cursor image 16x24 hot 3 4"});
}

// A 2D fill inside 3D drawing must leave 3D mode, the view matrix and the pending blend and alpha
// reference as they were.
TEST_F(BackEndTest, FillInside3dRestoresTheMatricesAndThePendingState) {
  TRenderer& renderer = TRenderer::Instance();
  ASSERT_TRUE(renderer.BeginDraw());
  ASSERT_TRUE(renderer.Begin3d());
  TMat4 view;
  view.rows[3] = TVec4(1.0f, 2.0f, 3.0f, 1.0f);
  renderer.SetViewMatrix(view);
  BackEnd().SetBlendMode(kBlendAdditiveAlpha);
  BackEnd().SetAlphaRef(77);
  renderer.FillRect(TRect(0, 0, 10, 10), TColor(1, 1, 1, 1), nullptr);
  EXPECT_TRUE(renderer.In3d());
  EXPECT_FALSE(renderer.In2d());
  EXPECT_FLOAT_EQ(renderer.GetViewMatrix().rows[3].y, 2.0f);
  EXPECT_EQ(BackEnd().GetPendingState().slots[kSlotBlend], kBlendAdditiveAlpha);
  EXPECT_EQ(BackEnd().GetPendingState().alphaRef, 77);
  // The fill's own kBlendCopy is what the device last got, so the next 3D draw will send
  // kBlendAdditiveAlpha again.
  EXPECT_EQ(BackEnd().GetAppliedState().slots[kSlotBlend], kBlendCopy);
  EXPECT_EQ(device.Draws().size(), 1u);
  renderer.End3d();
  renderer.EndDraw(false);
}

TEST_F(BackEndTest, ResetBeginsForgetsWhatTheDeviceHolds) {
  BackEnd().SetBlendMode(kBlendNormal);
  DrawTriangle();
  BackEnd().SetViewport(5, 5, 50, 50);
  device.ClearCalls();
  BackEnd().OnDeviceEvent(4);
  BackEnd().OnDeviceEvent(1);
  // After reset begins the applied blend slot is -1, which matches no mode, and the viewport is
  // set back to the whole 640 by 480 target.
  EXPECT_EQ(BackEnd().GetAppliedState().slots[kSlotBlend], -1);
  EXPECT_EQ(device.CallsStartingWith("Viewport"),
            std::vector<std::string>{"Viewport 0 0 640 480"});
  BackEnd().OnDeviceEvent(0);
  device.ClearCalls();
  DrawTriangle();
  EXPECT_FALSE(BlendCalls().empty());  // the caches were emptied too
}

// With no device, BeginDraw and BeginRenderTarget fail, the render target calls are logged, and a
// draw reaches nothing.
TEST_F(BackEndTest, WithoutADeviceNothingStartsAndNothingIsDrawn) {
  BackEnd().SetDevice(nullptr);
  EXPECT_FALSE(BackEnd().BeginDraw());
  EXPECT_FALSE(BackEnd().BeginRenderTarget(TPixelTexture::Create(4, 4, true, true)));
  EXPECT_TRUE(log.Contains("BeginRenderTarget called with no D3D device active."));
  BackEnd().EndRenderTarget();
  EXPECT_TRUE(log.Contains("EndRenderTarget called with no D3D device active."));
  DrawTriangle();
  // The recording device is put back before it is checked, and it shows that no Draw reached it
  // while it was detached.
  BackEnd().SetDevice(&device);
  EXPECT_TRUE(device.CallsStartingWith("Draw").empty());
}

}  // namespace
}  // namespace RE50
