// The renderer plugged into the platform and unplugged again.
#include <gtest/gtest.h>

#include <vector>

#include <GL/gl.h>

#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "platform/host/framework/host_framework.h"
#include "platform/host/gfx/replay_gfx_device.h"
#include "platform/platform.h"
#include "platform/renderer/renderer_impl.h"
#include "platform/renderer/renderer_platform.h"
#include "tests/support/platform_hook_cases.h"

namespace RE50 {
namespace {

// The renderer on the platform's 320x240 window, ready to draw 2D as the
// game does; the caller disconnects it.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

void StartRendererOn(TPlatform& platform) {
  TRenderer& renderer = TRenderer::Instance();
  ConnectRendererToPlatform(platform);
  platform.RegisterFrameworkCallbacks();
  platform.SetDisplayMode(kWidth, kHeight, false, false, 0);
  renderer.SetOption("width", "320");
  renderer.SetOption("height", "240");
  renderer.PushClipRect(TRect(0, 0, kWidth, kHeight));
  renderer.SetViewport(TRect(0, 0, kWidth, kHeight));
}

// Where the game's draw callback below puts its white 20x20 square, and
// whether it is drawn testing depth.
float squareLeft = 0.0f;
bool squareTestsDepth = false;

void DrawSquare() {
  TRenderer& renderer = TRenderer::Instance();
  if (!renderer.BeginDraw()) {
    return;
  }
  renderer.Begin2d();
  if (squareTestsDepth) {
    renderer.GetDefaultEffect()->depthTest = true;
    renderer.GetDefaultEffect()->changed = true;
  }
  const TVec2 corners[4] = {{squareLeft, 10},
                            {squareLeft + 20, 10},
                            {squareLeft + 20, 30},
                            {squareLeft, 30}};
  const TVec2 uv[2] = {{0, 0}, {1, 1}};
  TColorVertex quad[4];
  MakeQuad(quad, corners, uv, 1.0f, TColor(1.0f, 1.0f, 1.0f, 1.0f));
  TColorVertex triangles[6];
  int at = 0;
  for (int corner : {0, 1, 2, 0, 2, 3}) {
    triangles[at++] = quad[corner];
  }
  renderer.DrawVertices(kPrimTriangleList, TVertexSet::MakeKind2(triangles, 6));
  renderer.End2d();
  renderer.EndDraw(false);
}

TEST(RendererPlatformTest, DisconnectEmptiesTheRendererHooksAndKeepsTheOthers) {
  TPlatform platform("", 1, true);
  TPlatformHooks& hooks = platform.Hooks();
  hooks.engineReady = [] { return true; };
  hooks.abortLoads = [] {};

  TRenderer::Instance();
  ConnectRendererToPlatform(platform);
  for (const THookCase& hook : RendererHookCases()) {
    EXPECT_TRUE(hook.isSet(hooks)) << hook.name << " after connecting";
  }
  EXPECT_TRUE(platform.Framework().PauseHotKey()) << "Pause is the framework's hot key";

  DisconnectRendererFromPlatform(platform);
  for (const THookCase& hook : RendererHookCases()) {
    EXPECT_FALSE(hook.isSet(hooks)) << hook.name << " after disconnecting";
  }
  EXPECT_FALSE(platform.Framework().PauseHotKey()) << "the renderer's hot key set-up goes too";
  EXPECT_TRUE(hooks.engineReady) << "another party's hook";
  EXPECT_TRUE(hooks.abortLoads) << "another party's hook";
  TRenderer::DestroyInstance();
}

// The device the platform's device callbacks make for the renderer, drawn
// into as the game draws: the figures the renderer gets from it are those of
// the device players have.
TEST(RendererPlatformTest, TriangleListOf2004VerticesIsDrawnWholeInOneCall) {
  TPlatform platform("", 1, true);
  ASSERT_TRUE(platform.Framework().IsInitialised()) << "no display: run under xvfb-run -a";
  TRenderer& renderer = TRenderer::Instance();
  StartRendererOn(platform);
  TGfxDevice* device = renderer.BackEnd().GetDevice();
  ASSERT_NE(device, nullptr) << "no OpenGL device";

  // 334 quads of 4 by 4 pixels, 40 to a row, as one list of triangles.
  constexpr int kQuads = 334;
  std::vector<TColorVertex> vertices;
  for (int i = 0; i < kQuads; ++i) {
    const float x = static_cast<float>((i % 40) * 8);
    const float y = static_cast<float>((i / 40) * 8);
    const TVec2 corners[4] = {{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}};
    const TVec2 uv[2] = {{0, 0}, {1, 1}};
    TColorVertex quad[4];
    MakeQuad(quad, corners, uv, 1.0f, TColor(1.0f, 1.0f, 1.0f, 1.0f));
    for (int corner : {0, 1, 2, 0, 2, 3}) {
      vertices.push_back(quad[corner]);
    }
  }
  ASSERT_EQ(vertices.size(), 2004u);
  platform.Framework().Device().BindBackBuffer();
  device->Clear(true, true, 0xFF000000u, 1.0f);
  ASSERT_TRUE(renderer.BeginDraw());
  ASSERT_TRUE(renderer.Begin2d());
  renderer.DrawVertices(kPrimTriangleList,
                        TVertexSet::MakeKind2(vertices.data(), static_cast<int32_t>(vertices.size())));
  renderer.End2d();
  renderer.EndDraw(false);
  std::vector<uint32_t> pixels;
  ASSERT_EQ(device->ReadPixels(TRect(0, 0, kWidth, kHeight), pixels), 0u);
  for (int i : {0, 1, 167, kQuads - 1}) {
    const int32_t x = (i % 40) * 8 + 1;
    const int32_t y = (i / 40) * 8 + 1;
    EXPECT_EQ(pixels[static_cast<size_t>(y) * kWidth + x], 0xFFFFFFFFu) << "quad " << i;
  }
  EXPECT_EQ(pixels[static_cast<size_t>(5) * kWidth + 5], 0xFF000000u) << "between the quads";
  DisconnectRendererFromPlatform(platform);
  TRenderer::DestroyInstance();
}

// The game's back buffer gets its depth and stencil planes from the
// graphics device the platform makes, with the first draw that tests depth;
// the game's 2D frames make none.
TEST(RendererPlatformTest, TheBackBufferGetsDepthPlanesWithTheFirstDrawTestingDepth) {
  TPlatform platform("", 1, true);
  ASSERT_TRUE(platform.Framework().IsInitialised()) << "no display: run under xvfb-run -a";
  TRenderer& renderer = TRenderer::Instance();
  StartRendererOn(platform);
  ASSERT_NE(renderer.BackEnd().GetDevice(), nullptr) << "no OpenGL device";
  const auto depthBits = [&platform] {
    platform.Framework().Device().BindBackBuffer();
    GLint bits = -1;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits;
  };
  squareLeft = 10.0f;
  DrawSquare();
  EXPECT_EQ(depthBits(), 0) << "after a 2D frame";
  squareTestsDepth = true;
  DrawSquare();
  squareTestsDepth = false;
  EXPECT_GE(depthBits(), 24) << "after a draw testing depth";
  DisconnectRendererFromPlatform(platform);
  TRenderer::DestroyInstance();
}

// The normalisation cube map follows the device's life as the framework
// reports it: made when the platform makes the device, made again after a
// loss and reset, and given back with the device.
TEST(RendererPlatformTest, CubeMapFollowsTheDeviceThroughTheFramework) {
  TPlatform platform("", 1, true);
  ASSERT_TRUE(platform.Framework().IsInitialised()) << "no display: run under xvfb-run -a";
  TRenderer& renderer = TRenderer::Instance();
  ConnectRendererToPlatform(platform);
  platform.RegisterFrameworkCallbacks();
  platform.SetDisplayMode(320, 240, false, false, 0);
  ASSERT_NE(renderer.BackEnd().GetDevice(), nullptr) << "no OpenGL device";
  TGfxTexture* cube = renderer.BackEnd().GetCubeMap();
  ASSERT_NE(cube, nullptr);
  EXPECT_TRUE(cube->IsCube());
  std::vector<uint32_t> made;
  cube->ReadPixels(made);
  ASSERT_EQ(made.size(), 6u * 128 * 128);
  EXPECT_EQ(made[64 * 128 + 64] & 0xFFFFFFu, 0xFF7F7Fu) << "+x face, near its centre";

  std::vector<int32_t> events;
  auto forward = platform.Hooks().deviceEvent;
  platform.Hooks().deviceEvent = [&events, forward](int32_t kind) {
    events.push_back(kind);
    forward(kind);
  };
  platform.Framework().SetDeviceLost();
  platform.Framework().FrameStep();
  EXPECT_EQ(events, (std::vector<int32_t>{4, 1, 0}));
  ASSERT_NE(renderer.BackEnd().GetCubeMap(), nullptr);
  std::vector<uint32_t> remade;
  renderer.BackEnd().GetCubeMap()->ReadPixels(remade);
  EXPECT_EQ(remade, made);

  platform.Framework().Shutdown(0);
  EXPECT_EQ(renderer.BackEnd().GetCubeMap(), nullptr);
  platform.Hooks().deviceEvent = forward;
  DisconnectRendererFromPlatform(platform);
  TRenderer::DestroyInstance();
}

// The game draws through the platform's frames: a frame that draws what the
// back buffer already holds is not drawn again, and a change is drawn at once.
TEST(RendererPlatformTest, AScreenAtRestIsNotDrawnAgainAndAChangeIsDrawn) {
  TPlatform platform("", 1, true);
  ASSERT_TRUE(platform.Framework().IsInitialised()) << "no display: run under xvfb-run -a";
  TRenderer& renderer = TRenderer::Instance();
  StartRendererOn(platform);
  auto* replay = dynamic_cast<TReplayGfxDevice*>(renderer.BackEnd().GetDevice());
  ASSERT_NE(replay, nullptr) << "the platform's device draws through the replaying device";
  platform.draw = &DrawSquare;
  const auto pixelAt = [replay](int32_t x, int32_t y) {
    std::vector<uint32_t> pixel;
    replay->ReadPixels(TRect(x, y, x + 1, y + 1), pixel);
    return pixel.empty() ? 0u : pixel[0] & 0xFFFFFFu;
  };

  squareLeft = 0.0f;
  // The first frames differ (the renderer sends every state at first, then
  // only changes); once one is drawn twice, the rest are left out.
  for (int frame = 0; frame < 10; ++frame) {
    platform.Framework().FrameStep();
  }
  const uint64_t leftOut = replay->FramesLeftOut();
  EXPECT_GE(leftOut, 6u);
  EXPECT_EQ(pixelAt(10, 20), 0xFFFFFFu) << "the square stays in the back buffer";
  EXPECT_EQ(pixelAt(50, 20), 0u);

  squareLeft = 40.0f;
  platform.Framework().FrameStep();
  EXPECT_EQ(pixelAt(10, 20), 0u) << "the frame is cleared before the moved square";
  EXPECT_EQ(pixelAt(50, 20), 0xFFFFFFu);
  EXPECT_EQ(replay->FramesLeftOut(), leftOut);

  platform.draw = nullptr;
  DisconnectRendererFromPlatform(platform);
  TRenderer::DestroyInstance();
}

}  // namespace
}  // namespace RE50
