// Batching: what the draw cache hands the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/render/draw_cache.h"
#include "core/render/effect.h"
#include "platform/host/gfx/recording_gfx_device.h"
#include "platform/renderer/pixel_texture.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/render/render_fixture.h"

namespace RE50 {
namespace {

// Each test starts inside an open frame in 2D mode with the recording device's call list emptied,
// so device.Draws() and device.Calls() hold only what the test itself caused.
class DrawCacheTest : public RecordingRendererTest {
 protected:
  void SetUp() override {
    RecordingRendererTest::SetUp();
    ASSERT_TRUE(Renderer().BeginDraw());
    ASSERT_TRUE(Renderer().Begin2d());
    // Clearing after Begin2d matters where a test searches the call list from index 0, as the
    // filter test does: calls made while opening the frame would otherwise be found first.
    device.ClearCalls();
  }
  // The renderer's own draw cache, reached so tests can flush it, ask whether a batch is open,
  // read its capacity or count its batch textures without ending the frame.
  TDrawCache& Cache() { return *Renderer().Data().cache; }
  // A white 10 by 10 quad from (x, 0) to (x + 10, 10) as a four-vertex fan of kind 2, the kind the
  // cache batches; tests pass x values 20 apart so each quad's vertices can be told apart inside a
  // batch.
  void DrawQuad(float x) {
    TColorVertex quad[4];
    MakeTestQuad(quad, x, 0, x + 10, 10, 0xFFFFFFFFu);
    Renderer().DrawVertices(kPrimTriangleFan, TVertexSet::MakeKind2(quad, 4));
  }
};

// Both quads stay in the cache until the frame ends; each four-vertex fan becomes two list
// triangles of six vertices, so two quads reach the device as one triangle list of 12 vertices
// bound to the shared texture.
TEST_F(DrawCacheTest, TwoQuadsWithTheSameTextureReachTheDeviceAsOneDraw) {
  std::shared_ptr<TPixelTexture> texture = TPixelTexture::Create(4, 4, true, false);
  Renderer().GetDefaultEffect()->SetTexture(texture);
  DrawQuad(0);
  DrawQuad(20);
  EXPECT_TRUE(device.Draws().empty());
  Renderer().End2d();
  Renderer().EndDraw(false);
  ASSERT_EQ(device.Draws().size(), 1u);
  const TRecordedDraw& draw = device.Draws()[0];
  EXPECT_EQ(draw.type, kPrimTriangleList);
  EXPECT_EQ(draw.vertexCount, 12u);
  EXPECT_EQ(draw.texture, texture->GetDeviceTexture());
  // The second quad's fan 0, 1, 2, 0, 2, 3 as list triangles.
  TColorVertex vertices[12];
  std::memcpy(vertices, draw.vertices.data(), sizeof vertices);
  // Vertices 6 to 11 are the second quad: 6 and 9 are its fan vertex 0 at x = 20, 7 is vertex 1 at
  // x = 30, and 11 is vertex 3, the corner at (20, 10).
  EXPECT_FLOAT_EQ(vertices[6].x, 20.0f);
  EXPECT_FLOAT_EQ(vertices[7].x, 30.0f);
  EXPECT_FLOAT_EQ(vertices[9].x, 20.0f);
  EXPECT_FLOAT_EQ(vertices[11].x, 20.0f);
  EXPECT_FLOAT_EQ(vertices[11].y, 10.0f);
}

// The second SetTexture makes the first quad's batch go out when the next quad arrives, so one
// draw exists before any flush; the first Flush sends the second batch, and a Flush with nothing
// open adds no draw.
TEST_F(DrawCacheTest, ChangingTheTextureFlushes) {
  Renderer().GetDefaultEffect()->SetTexture(TPixelTexture::Create(4, 4, true, false));
  DrawQuad(0);
  Renderer().GetDefaultEffect()->SetTexture(TPixelTexture::Create(4, 4, true, false));
  DrawQuad(20);
  EXPECT_EQ(device.Draws().size(), 1u);
  Cache().Flush();
  EXPECT_EQ(device.Draws().size(), 2u);
  EXPECT_FALSE(Cache().IsBatchOpen());
  Cache().Flush();
  EXPECT_EQ(device.Draws().size(), 2u);
}

// A strip cannot join a list batch: the open quad batch goes out first as a triangle list, then
// the strip is drawn on its own with its type unchanged, and no batch stays open.
TEST_F(DrawCacheTest, StripFlushesTheBatchAndDrawsAloneWithItsType) {
  DrawQuad(0);
  TColorVertex strip[4];
  MakeTestQuad(strip, 0, 0, 5, 5, 0xFFFFFFFFu);
  Renderer().DrawVertices(kPrimTriangleStrip, TVertexSet::MakeKind2(strip, 4));
  ASSERT_EQ(device.Draws().size(), 2u);
  EXPECT_EQ(device.Draws()[0].type, kPrimTriangleList);
  EXPECT_EQ(device.Draws()[1].type, kPrimTriangleStrip);
  EXPECT_FALSE(Cache().IsBatchOpen());
}

// A fan of kind 1 reaches the device at once, before any flush, and keeps its fan type instead of
// being split into list triangles.
TEST_F(DrawCacheTest, FanOfKindOneIsNotRewritten) {
  TColorVertex fan[4];
  MakeTestQuad(fan, 0, 0, 5, 5, 0xFFFFFFFFu);
  Renderer().DrawVertices(kPrimTriangleFan, TVertexSet::MakeKind1(fan, 4));
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].type, kPrimTriangleFan);
}

// Kind 3 vertices close the kind 2 batch once; the second kind 3 list joins the first, so the
// flush sends one draw of 6 vertices in the transformed format.
TEST_F(DrawCacheTest, KindChangeFlushesOnceAndTheSameKindDoesNot) {
  DrawQuad(0);
  TTransformedVertex vertices[3];
  Renderer().DrawVertices(kPrimTriangleList, TVertexSet::MakeKind3(vertices, 3));
  EXPECT_EQ(device.Draws().size(), 1u);
  Renderer().DrawVertices(kPrimTriangleList, TVertexSet::MakeKind3(vertices, 3));
  EXPECT_EQ(device.Draws().size(), 1u);
  Cache().Flush();
  ASSERT_EQ(device.Draws().size(), 2u);
  EXPECT_EQ(device.Draws()[1].vertexCount, 6u);
  EXPECT_EQ(device.Draws()[1].format, kFormatTransformed);
}

// The plain quad batch goes out when the indexed draw arrives; inside the new indexed batch the
// second set's indices are shifted by the first set's 4 vertices, 0 to 3 becoming 4 to 7, for 8
// vertices in all.
TEST_F(DrawCacheTest, IndexedAfterPlainFlushesAndRebasesOnlyWithinItsBatch) {
  DrawQuad(0);
  TColorVertex vertices[4];
  MakeTestQuad(vertices, 0, 0, 5, 5, 0xFFFFFFFFu);
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  Renderer().DrawIndexedVertices(kPrimTriangleList, TVertexSet::MakeKind2(vertices, 4), indices, 6);
  EXPECT_EQ(device.Draws().size(), 1u);  // the plain batch
  Renderer().DrawIndexedVertices(kPrimTriangleList, TVertexSet::MakeKind2(vertices, 4), indices, 6);
  Cache().Flush();
  ASSERT_EQ(device.Draws().size(), 2u);
  const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  EXPECT_EQ(device.Draws()[1].indices, expected);
  EXPECT_EQ(device.Draws()[1].vertexCount, 8u);
}

// The quad sets the cache's current kind so that GetCapacity is read for kind 2; a set 3 vertices
// over that capacity is dropped on both calls, nothing reaches the device, and the log holds one
// line for the two drops.
TEST_F(DrawCacheTest, OversizedSetIsDroppedAndLoggedOnce) {
  DrawQuad(0);  // the capacity is the current kind's
  Cache().Flush();
  device.ClearCalls();
  std::vector<TColorVertex> many(Cache().GetCapacity() + 3);
  const TVertexSet set = TVertexSet::MakeKind2(many.data(), static_cast<int32_t>(many.size()));
  Renderer().DrawVertices(kPrimTriangleList, set);
  Renderer().DrawVertices(kPrimTriangleList, set);
  Cache().Flush();
  EXPECT_TRUE(device.Draws().empty());
  int logged = 0;
  for (const std::string& line : log.Lines()) {
    logged += line.find("is larger than the cache") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(logged, 1);
}

// The padded texture reports a rectangle that the cache applies as an offset of 0.25 in u and 0 in
// v and a scale of 0.5 in u and 0.75 in v, as the expected coordinates below show.
TEST_F(DrawCacheTest, TextureCoordinatesAreRemappedForAPaddedTexture) {
  class TPadded : public TPixelTexture {
   public:
    TPadded() : TPixelTexture(4, 4, true, false) {}
    bool GetTexCoordRect(TTexCoordRect& rect, bool& rotated) override {
      rect = TTexCoordRect{0.25f, 0.0f, 0.5f, 0.75f};
      rotated = false;
      return true;
    }
  };
  Renderer().GetDefaultEffect()->SetTexture(std::make_shared<TPadded>());
  DrawQuad(0);
  Cache().Flush();
  ASSERT_EQ(device.Draws().size(), 1u);
  TColorVertex vertices[6];
  std::memcpy(vertices, device.Draws()[0].vertices.data(), sizeof vertices);
  EXPECT_FLOAT_EQ(vertices[2].u, 0.75f);  // bottom right: 1 * 0.5 + 0.25
  // v comes out as 1 * 0.75 + 0, and vertex 0's u of 0 becomes just the offset 0.25.
  EXPECT_FLOAT_EQ(vertices[2].v, 0.75f);
  EXPECT_FLOAT_EQ(vertices[0].u, 0.25f);
}

// Without the fixture the renderer instance gets only a device and a target size and its cache is
// never initialised, so a quad drawn in a full frame never reaches the device; DestroyInstance
// leaves no instance behind for later tests.
TEST(DrawCacheInitTest, NothingIsDrawnBeforeTheCacheIsInitialised) {
  TRecordingGfxDevice device;
  TRenderer& renderer = TRenderer::Instance();
  renderer.BackEnd().SetDevice(&device);
  renderer.BackEnd().SetTargetSize(640, 480);
  ASSERT_TRUE(renderer.BeginDraw());
  ASSERT_TRUE(renderer.Begin2d());
  TColorVertex quad[4];
  MakeTestQuad(quad, 0, 0, 10, 10, 0xFFFFFFFFu);
  renderer.DrawVertices(kPrimTriangleFan, TVertexSet::MakeKind2(quad, 4));
  renderer.End2d();
  renderer.EndDraw(false);
  EXPECT_TRUE(device.Draws().empty());
  TRenderer::DestroyInstance();
}

// The cache on a device that draws up to four textures at once.
class SlottedDrawCacheTest : public DrawCacheTest {
 protected:
  // The slot limit is set on the device before the base SetUp opens the frame, so it is in place
  // from the frame's start.
  void SetUp() override {
    device.SetMaxTextureSlots(4);
    DrawCacheTest::SetUp();
  }
  // Each call makes a new texture, so two calls give two distinct device textures.
  std::shared_ptr<TPixelTexture> Texture() { return TPixelTexture::Create(4, 4, true, false); }
  void DrawQuadWith(const std::shared_ptr<TTexture>& texture, float x) {
    Renderer().GetDefaultEffect()->SetTexture(texture);
    DrawQuad(x);
  }
  // Ending 2D mode and the frame sends whatever batch is still open, which is how these tests read
  // the last draw.
  void EndFrame() {
    Renderer().End2d();
    Renderer().EndDraw(false);
  }
};

// Three quads with a, b, a share one batch of 18 vertices: a takes stage 0 and b stage 1, each
// vertex carries its quad's stage, and the third quad reuses stage 0 rather than taking a new one;
// the device gets a single slotted draw call.
TEST_F(SlottedDrawCacheTest, AlternatingTexturesShareOneDrawWithEachVertexsStage) {
  const std::shared_ptr<TPixelTexture> a = Texture();
  const std::shared_ptr<TPixelTexture> b = Texture();
  DrawQuadWith(a, 0);
  DrawQuadWith(b, 20);
  DrawQuadWith(a, 40);
  EXPECT_TRUE(device.Draws().empty());
  EXPECT_EQ(Cache().GetBatchTextures(), 2u);
  EndFrame();
  ASSERT_EQ(device.Draws().size(), 1u);
  const TRecordedDraw& draw = device.Draws()[0];
  EXPECT_EQ(draw.vertexCount, 18u);
  EXPECT_EQ(draw.slotCount, 2u);
  EXPECT_EQ(draw.textures[0], a->GetDeviceTexture());
  EXPECT_EQ(draw.textures[1], b->GetDeviceTexture());
  const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(draw.slots, expected);
  EXPECT_EQ(device.CallsStartingWith("DrawSlotted").size(), 1u);
}

// With one texture the batch uses no slots and goes to the device through the plain draw.
TEST_F(SlottedDrawCacheTest, OneTextureStaysAPlainDraw) {
  const std::shared_ptr<TPixelTexture> a = Texture();
  DrawQuadWith(a, 0);
  DrawQuadWith(a, 20);
  EndFrame();
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].slotCount, 0u);
  EXPECT_TRUE(device.CallsStartingWith("DrawSlotted").empty());
}

// Four slots hold the first four textures; the fifth quad sends that batch of 4 quads of 6
// vertices and starts its own, which EndFrame sends as a plain draw of 6 vertices.
TEST_F(SlottedDrawCacheTest, AFifthTextureStartsTheNextBatch) {
  std::vector<std::shared_ptr<TPixelTexture>> textures;
  for (int i = 0; i < 5; ++i) {
    textures.push_back(Texture());
    DrawQuadWith(textures.back(), 10.0f * static_cast<float>(i));
  }
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].slotCount, 4u);
  EXPECT_EQ(device.Draws()[0].vertexCount, 24u);
  for (uint32_t stage = 0; stage < 4; ++stage) {
    EXPECT_EQ(device.Draws()[0].textures[stage], textures[stage]->GetDeviceTexture());
  }
  EndFrame();
  ASSERT_EQ(device.Draws().size(), 2u);
  EXPECT_EQ(device.Draws()[1].texture, textures[4]->GetDeviceTexture());
  EXPECT_EQ(device.Draws()[1].vertexCount, 6u);
}

// A setting that changes with the texture, without the effect saying so:
// the batch is drawn as it was made, then the new draw with its own.
TEST_F(SlottedDrawCacheTest, ADifferentFilterEndsTheBatchWithTheOldOne) {
  const std::shared_ptr<TPixelTexture> a = Texture();
  const std::shared_ptr<TPixelTexture> b = Texture();
  std::shared_ptr<T2dEffect> effect = Renderer().GetDefaultEffect();
  // The filter is set on the effect directly, so only the change of texture brings the cache to
  // compare settings; the first batch keeps filter 0 and the next starts with 1.
  effect->filter = 0;
  DrawQuadWith(a, 0);
  effect->filter = 1;
  DrawQuadWith(b, 20);
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].texture, a->GetDeviceTexture());
  EXPECT_EQ(device.Draws()[0].slotCount, 0u);
  // Point filtering went to the device before the first draw, linear only after it.
  const auto position = [this](const std::string& call, size_t from) {
    // The index of the first call equal to call at or after from, or the call count when none
    // matches, so a result equal to Calls().size() means the call was never sent.
    const std::vector<std::string>& calls = device.Calls();
    return static_cast<size_t>(std::find(calls.begin() + static_cast<std::ptrdiff_t>(from),
                                         calls.end(), call) -
                               calls.begin());
  };
  const std::string point =
      "SS 0 " + std::to_string(kSampMagFilter) + "=" + std::to_string(kFilterPoint);
  const std::string linear =
      "SS 0 " + std::to_string(kSampMagFilter) + "=" + std::to_string(kFilterLinear);
  // The record of the first quad's draw call; it must exist before the filter checks below mean
  // anything.
  const size_t firstDraw = position("Draw 4 prims=2", 0);
  ASSERT_LT(firstDraw, device.Calls().size());
  EXPECT_LT(position(point, 0), firstDraw);
  // After the first draw linear filtering is only pending, filter slot 1 with b bound, and has not
  // been sent; EndFrame sends it ahead of b's draw.
  EXPECT_EQ(position(linear, firstDraw), device.Calls().size());
  EXPECT_EQ(BackEnd().GetPendingState().slots[kSlotFilter], 1);
  EXPECT_EQ(BackEnd().GetBoundTexture(), b);
  EndFrame();
  ASSERT_EQ(device.Draws().size(), 2u);
  EXPECT_EQ(device.Draws()[1].texture, b->GetDeviceTexture());
  EXPECT_LT(position(linear, firstDraw), device.Calls().size());
}

// A large draw would make all its pixels sample every texture of the batch.
TEST_F(SlottedDrawCacheTest, OnlySmallDrawsShareABatch) {
  const std::shared_ptr<TPixelTexture> a = Texture();
  const std::shared_ptr<TPixelTexture> b = Texture();
  // Binds the texture and draws a side by side quad at the origin, so its area decides whether it
  // may share a batch.
  const auto draw = [this](const std::shared_ptr<TTexture>& texture, float side) {
    Renderer().GetDefaultEffect()->SetTexture(texture);
    TColorVertex quad[4];
    MakeTestQuad(quad, 0, 0, side, side, 0xFFFFFFFFu);
    Renderer().DrawVertices(kPrimTriangleFan, TVertexSet::MakeKind2(quad, 4));
  };
  draw(a, 64);   // 4096 pixels: still small
  draw(b, 10);
  EXPECT_EQ(Cache().GetBatchTextures(), 2u);
  // A 64 by 64 quad of 4096 pixels still joins, while this 65 by 65 quad of 4225 pixels does not,
  // so the a and b batch goes out as one slotted draw with 2 slots before it.
  draw(b, 65);   // the same texture, but large: the shared batch ends first
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].slotCount, 2u);
  draw(a, 10);   // after a large draw the batch keeps one texture
  // b's large quad went out alone as a plain draw once a arrived, and a starts the next batch.
  ASSERT_EQ(device.Draws().size(), 2u);
  EXPECT_EQ(device.Draws()[1].slotCount, 0u);
  EXPECT_EQ(device.Draws()[1].texture, b->GetDeviceTexture());
  draw(b, 100);  // a large draw does not join either
  EndFrame();
  // a's batch and b's 100 by 100 quad go out as separate plain draws, leaving the earlier one as
  // the only slotted draw.
  ASSERT_EQ(device.Draws().size(), 4u);
  EXPECT_EQ(device.Draws()[2].texture, a->GetDeviceTexture());
  EXPECT_EQ(device.Draws()[3].texture, b->GetDeviceTexture());
  EXPECT_TRUE(device.CallsStartingWith("DrawSlotted").size() == 1u);
}

// The indexed draw with b does not join a's open batch: a's quad goes out first, and b's indexed
// quad is drawn at the frame's end with its indices kept.
TEST_F(SlottedDrawCacheTest, ATextureChangeBeforeAnIndexedDrawEndsTheBatch) {
  const std::shared_ptr<TPixelTexture> a = Texture();
  const std::shared_ptr<TPixelTexture> b = Texture();
  DrawQuadWith(a, 0);
  Renderer().GetDefaultEffect()->SetTexture(b);
  TColorVertex quad[4];
  MakeTestQuad(quad, 0, 0, 10, 10, 0xFFFFFFFFu);
  static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  Renderer().DrawIndexedVertices(kPrimTriangleList, TVertexSet::MakeKind2(quad, 4), kIndices, 6);
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].texture, a->GetDeviceTexture());
  EndFrame();
  ASSERT_EQ(device.Draws().size(), 2u);
  EXPECT_EQ(device.Draws()[1].texture, b->GetDeviceTexture());
  EXPECT_FALSE(device.Draws()[1].indices.empty());
}

// A quad without a texture closes the textured batch and is drawn after it with no texture bound.
TEST_F(SlottedDrawCacheTest, NoTextureAfterATexturedBatchEndsIt) {
  const std::shared_ptr<TPixelTexture> a = Texture();
  DrawQuadWith(a, 0);
  DrawQuadWith(nullptr, 20);
  EndFrame();
  ASSERT_EQ(device.Draws().size(), 2u);
  EXPECT_EQ(device.Draws()[0].texture, a->GetDeviceTexture());
  EXPECT_EQ(device.Draws()[1].texture, nullptr);
}

// Channels above 1 or below 0 clamp to 255 and 0 rather than wrapping and 0.5 gives 0x7F, so (1.5,
// -0.5, 0.5, 1) packs as 0xFFFF007F with alpha in the top byte; corner 1 takes u from the second
// uv pair and v from the first, corner 3 the reverse.
TEST(QuadTest, ColoursClampInsteadOfWrapping) {
  TColorVertex quad[4];
  const TVec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const TVec2 uv[2] = {{0.1f, 0.2f}, {0.3f, 0.4f}};
  MakeQuad(quad, corners, uv, 2.0f, TColor(1.5f, -0.5f, 0.5f, 1.0f));
  EXPECT_EQ(quad[0].color, 0xFFFF007Fu);
  EXPECT_FLOAT_EQ(quad[1].u, 0.3f);
  EXPECT_FLOAT_EQ(quad[1].v, 0.2f);
  EXPECT_FLOAT_EQ(quad[3].u, 0.1f);
  EXPECT_FLOAT_EQ(quad[3].v, 0.4f);
  EXPECT_FLOAT_EQ(quad[2].z, 0.1f);
}

// The corners are transformed in place by the matrix, (2, 2) scaled by 2 becoming (4, 4), and the
// offset (10, 20) is added only to the vertex, giving (14, 24).
TEST(QuadTest, TransformedQuadWritesTheCornersBackAndAddsTheOffset) {
  TColorVertex quad[4];
  TVec2 corners[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  const TVec2 uv[2] = {{0, 0}, {1, 1}};
  TMat3 matrix;
  matrix.Scale(2.0f);
  MakeQuadTransformed(TVec2(10, 20), quad, corners, uv, matrix, 1.0f, TColor(1, 1, 1, 1));
  EXPECT_FLOAT_EQ(corners[2].x, 4.0f);
  EXPECT_FLOAT_EQ(quad[2].x, 14.0f);
  EXPECT_FLOAT_EQ(quad[2].y, 24.0f);
}

}  // namespace
}  // namespace RE50
