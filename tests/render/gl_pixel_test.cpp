// The OpenGL device drawn through the whole renderer and read back: these
// pixels must be the ones Direct3D 9 gives. Runs under Xvfb with Mesa.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/render/draw_cache.h"
#include "core/render/effect.h"
#include "platform/host/window/gl_device.h"
#include "platform/renderer/pixel_texture.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/render/gl_pixel_fixture.h"

namespace RE50 {
namespace {

TEST_F(GlPixelTest, BlendModesGiveTheTableColours) {
  // Destination (64, 128, 192) alpha 128; source (200, 100, 50) alpha 128.
  const float d[4] = {64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 128 / 255.0f};
  const float s[3] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f};
  const float sa = 128 / 255.0f;
  struct Case {
    int32_t mode;
    float rgb[3];
    float alpha;
  };
  auto each = [&](auto f) { return std::array<float, 3>{f(0), f(1), f(2)}; };
  std::vector<Case> cases;
  auto add = [&cases](int32_t mode, std::array<float, 3> rgb, float alpha) {
    cases.push_back(Case{mode, {rgb[0], rgb[1], rgb[2]}, alpha});
  };
  add(kBlendNormal, each([&](int i) { return s[i] * sa + d[i] * (1 - sa); }), sa * sa + d[3] * (1 - sa));
  add(kBlendOpaque, each([&](int i) { return s[i]; }), 1.0f);
  add(kBlendAdditiveAlpha, each([&](int i) { return std::min(s[i] * sa + d[i], 1.0f); }),
      std::min(sa * sa + d[3], 1.0f));
  add(kBlendSubtractive, each([&](int i) { return d[i] * (1 - s[i]); }), 0.0f);
  add(kBlendMultiplicative, each([&](int i) { return d[i] * s[i]; }), d[3] * sa);
  add(kBlendCopy, each([&](int i) { return s[i]; }), sa);
  add(kBlendAlphaAccumulate, each([&](int i) { return s[i] * sa + d[i] * (1 - sa); }),
      std::min(sa + d[3] * d[3], 1.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Clear(0x804080C0u);
    Begin();
    Renderer().GetDefaultEffect()->SetBlendMode(c.mode);
    Quad(8, 8, 24, 24, 0x80C86432u);
    End();
    const uint32_t pixel = At(Read(), 16, 16);
    EXPECT_NEAR(Channel(pixel, 16), c.rgb[0] * 255, 1.5);
    EXPECT_NEAR(Channel(pixel, 8), c.rgb[1] * 255, 1.5);
    EXPECT_NEAR(Channel(pixel, 0), c.rgb[2] * 255, 1.5);
    EXPECT_NEAR(Channel(pixel, 24), c.alpha * 255, 1.5);
    EXPECT_EQ(At(Read(), 30, 30), 0x804080C0u);
  }
}

TEST_F(GlPixelTest, AlphaReference128RejectsAlpha127AndKeeps128) {
  Clear(0xFF000000u);
  Begin();
  Renderer().GetDefaultEffect()->alphaRef = 128;
  Renderer().GetDefaultEffect()->changed = true;
  Quad(0, 0, 16, 16, 0x7FFFFFFFu);
  Quad(16, 0, 32, 16, 0x80FFFFFFu);
  End();
  const std::vector<uint32_t> pixels = Read();
  EXPECT_EQ(At(pixels, 8, 8), 0xFF000000u);
  EXPECT_NE(At(pixels, 24, 8) & 0xFFFFFF, 0u);
}

// The 2D effects reject alpha 0 with the alpha test; under these blend
// modes the device leaves the test out as it cannot change a pixel: alpha 0
// must still leave the target exactly as it was, and alpha 1 still count.
TEST_F(GlPixelTest, ClearPixelsLeaveTheTargetUnderTheBlendingModesWithoutTheTest) {
  for (int32_t mode : {kBlendNormal, kBlendAdditiveAlpha}) {
    SCOPED_TRACE(mode);
    Clear(0x804080C0u);
    Begin();
    Renderer().GetDefaultEffect()->SetBlendMode(mode);
    ASSERT_EQ(Renderer().GetDefaultEffect()->alphaRef, 1);
    Quad(0, 0, 8, 8, 0x00FFFFFFu);
    Quad(8, 0, 16, 8, 0x01FFFFFFu);
    End();
    const std::vector<uint32_t> pixels = Read();
    EXPECT_EQ(At(pixels, 4, 4), 0x804080C0u);
    EXPECT_NE(At(pixels, 12, 4), 0x804080C0u);
  }
}

TEST_F(GlPixelTest, OnePixelFillRectLandsOnItsPixel) {
  Clear(0xFF000000u);
  ASSERT_TRUE(Renderer().BeginDraw());
  Renderer().FillRect(TRect(3, 4, 4, 5), TColor(1.0f, 1.0f, 1.0f, 1.0f), nullptr);
  Renderer().EndDraw(false);
  const std::vector<uint32_t> pixels = Read();
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(At(pixels, x, y), x == 3 && y == 4 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST_F(GlPixelTest, ScissorAndViewportStacksLimitTheDrawing) {
  Clear(0xFF000000u);
  Begin();
  Renderer().PushClipRect(TRect(10, 12, 20, 22));
  Quad(0, 0, kSize, kSize, 0xFFFF0000u);
  Renderer().PopClipRect();
  // A new viewport keeps the projection until the caller sets it for it.
  Renderer().PushViewport(TRect(40, 40, 56, 56));
  Renderer().SetOrthoProjection(0.0f, 1.0f);
  Quad(0, 0, 8, 8, 0xFF00FF00u);
  Renderer().PopViewport();
  Renderer().SetOrthoProjection(0.0f, 1.0f);
  Quad(60, 0, 64, 4, 0xFF0000FFu);
  End();
  const std::vector<uint32_t> pixels = Read();
  EXPECT_EQ(At(pixels, 10, 12), 0xFFFF0000u);
  EXPECT_EQ(At(pixels, 19, 21), 0xFFFF0000u);
  EXPECT_EQ(At(pixels, 9, 12), 0xFF000000u);
  EXPECT_EQ(At(pixels, 20, 21), 0xFF000000u);
  EXPECT_EQ(At(pixels, 19, 22), 0xFF000000u);
  EXPECT_EQ(At(pixels, 40, 40), 0xFF00FF00u);
  EXPECT_EQ(At(pixels, 47, 47), 0xFF00FF00u);
  EXPECT_EQ(At(pixels, 48, 47), 0xFF000000u);
  EXPECT_EQ(At(pixels, 39, 40), 0xFF000000u);
  EXPECT_EQ(At(pixels, 63, 3), 0xFF0000FFu);  // the whole screen again after the pops
}

// The device draws into a wider GL viewport and cuts the drawing with the
// scissor box: a quad reaching past a viewport by a few pixels, or covering
// the screen, still stops at the viewport's edges, and within the scissor
// rectangle when that is on too; clears after the draws keep to the same.
TEST_F(GlPixelTest, DrawsReachingPastTheViewportStopAtItsEdges) {
  struct Case {
    bool transformed;
    bool scissor;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "transformed " << c.transformed << " scissor " << c.scissor);
    Clear(0xFF000000u);
    Begin();
    if (c.scissor) {
      Renderer().PushClipRect(TRect(44, 30, 60, 50));
    }
    Renderer().PushViewport(TRect(40, 40, 56, 56));
    Renderer().SetOrthoProjection(0.0f, 1.0f);
    if (c.transformed) {
      TransformedQuad(0, 0, kSize, kSize);  // screen positions
    } else {
      Quad(-3, -3, 19, 19, 0xFFFFFFFFu);  // the viewport's own
    }
    Renderer().PopViewport();
    Renderer().SetOrthoProjection(0.0f, 1.0f);
    if (c.scissor) {
      Renderer().PopClipRect();
    }
    End();
    const std::vector<uint32_t> pixels = Read();
    const TRect drawn = c.scissor ? TRect(44, 40, 56, 50) : TRect(40, 40, 56, 56);
    int32_t wrong = 0;
    for (int32_t y = 0; y < kSize; ++y) {
      for (int32_t x = 0; x < kSize; ++x) {
        const bool inside = x >= drawn.left && x < drawn.right && y >= drawn.top && y < drawn.bottom;
        if (At(pixels, x, y) != (inside ? 0xFFFFFFFFu : 0xFF000000u)) {
          ADD_FAILURE_AT(__FILE__, __LINE__) << "pixel " << x << "," << y;
          if (++wrong > 8) return;
        }
      }
    }
  }
  // A clear after those draws covers the whole target again.
  Clear(0xFF102030u);
  const std::vector<uint32_t> pixels = Read();
  EXPECT_EQ(At(pixels, 0, 0), 0xFF102030u);
  EXPECT_EQ(At(pixels, kSize - 1, kSize - 1), 0xFF102030u);
}

// Large triangle lists reach the rasteriser in parts: every quad of two
// layers of one-pixel quads (the second over half the pixels) must land on
// its pixel in its own colour, in order, drawn as a list and as an indexed
// list.
TEST_F(GlPixelTest, LargeListsDrawEveryQuadInOrder) {
  constexpr int32_t kPixels = kSize * kSize;
  const auto colour = [](int32_t i, int32_t layer) {
    return 0xFF000000u | (((static_cast<uint32_t>(i) * 2654435761u >> 8) & 0xFFFFFFu) ^ (layer != 0 ? 0x00FF00u : 0u));
  };
  std::vector<TColorVertex> quads;
  for (int32_t layer = 0; layer < 2; ++layer) {
    for (int32_t i = 0; i < kPixels; ++i) {
      if (layer == 1 && i % 2 != 0) continue;
      const float x = static_cast<float>(i % kSize);
      const float y = static_cast<float>(i / kSize);
      TColorVertex quad[4];
      MakeTestQuad(quad, x, y, x + 1, y + 1, colour(i, layer));
      quads.insert(quads.end(), quad, quad + 4);
    }
  }
  const int32_t count = static_cast<int32_t>(quads.size() / 4);
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "list");
    Clear(0xFF000000u);
    Begin();
    Renderer().GetDefaultEffect()->SetBlendMode(kBlendOpaque);
    if (indexed) {
      std::vector<uint16_t> indices;
      for (int32_t q = 0; q < count; ++q) {
        for (int32_t k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(q * 4 + k));
      }
      Renderer().DrawIndexedVertices(kPrimTriangleList, TVertexSet::MakeKind2(quads.data(), count * 4),
                                     indices.data(), count * 6);
    } else {
      std::vector<TColorVertex> list;
      for (int32_t q = 0; q < count; ++q) {
        for (int32_t k : {0, 1, 2, 0, 2, 3}) list.push_back(quads[static_cast<size_t>(q * 4 + k)]);
      }
      Renderer().DrawVertices(kPrimTriangleList, TVertexSet::MakeKind2(list.data(), count * 6));
    }
    End();
    const std::vector<uint32_t> pixels = Read();
    int32_t wrong = 0;
    for (int32_t i = 0; i < kPixels && wrong < 8; ++i) {
      const uint32_t expected = colour(i, i % 2 == 0 ? 1 : 0);
      const uint32_t drawn = At(pixels, i % kSize, i / kSize);
      if (drawn != expected) {
        ++wrong;
        ADD_FAILURE() << "pixel " << i % kSize << "," << i / kSize << std::hex << ": " << drawn << " not " << expected;
      }
    }
  }
}

// Sprites of several textures in turn, overlapping and blended, scaled so
// that filtering mixes neighbouring texels: drawn as the cache batches them
// (several textures a draw) and drawn one draw each, the pixels are the same.
TEST_F(GlPixelTest, TexturesSharingADrawGiveThePixelsOfOneDrawEach) {
  const auto texel = [](int32_t texture, int32_t i) {
    return (texture % 2 != 0 ? 0xC0000000u : 0xFF000000u) |
           ((static_cast<uint32_t>(texture * 16 + i + 1) * 2654435761u >> 8) & 0xFFFFFFu);
  };
  std::vector<std::shared_ptr<TPixelTexture>> textures;
  for (int32_t t = 0; t < 6; ++t) {
    textures.push_back(TPixelTexture::Create(4, 4, true, false));
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(textures.back()->Lock(pixels, pitch, 2));
    for (int32_t i = 0; i < 16; ++i) {
      pixels[(i / 4) * pitch + i % 4] = texel(t, i);
    }
    textures.back()->Unlock();
  }
  struct Case {
    int32_t textures;  // taken in turn
    int32_t filter;
    int32_t blend;
  };
  const Case cases[] = {{2, 0, kBlendNormal}, {2, 1, kBlendNormal}, {3, 0, kBlendNormal},
                        {3, 1, kBlendAdditiveAlpha}, {4, 0, kBlendNormal}, {6, 1, kBlendNormal}};
  // Mesa's llvmpipe, which these tests run on, shades one triangle per call
  // of the shader: a batch samples only each vertex's own texture there.
  // Off, every texture of the batch is sampled, as on other drivers.
  ASSERT_TRUE(device_->SelectsUnitPerPrimitive());
  for (const bool select : {true, false}) {
    device_->SelectUnitPerPrimitive(select);
    for (const Case c : cases) {
      SCOPED_TRACE(testing::Message() << c.textures << " textures, filter " << c.filter
                                      << (select ? ", one sampled" : ", all sampled"));
      std::vector<uint32_t> drawn[2];
      uint32_t batchTextures = 0;
      for (const bool oneEach : {false, true}) {
        Clear(0xFF203040u);
        Begin();
        std::shared_ptr<T2dEffect> effect = Renderer().GetDefaultEffect();
        effect->filter = c.filter;
        effect->SetBlendMode(c.blend);
        for (int32_t i = 0; i < 40; ++i) {
          effect->SetTexture(textures[static_cast<size_t>(i % c.textures)]);
          const float x = static_cast<float>((i * 13) % 50);
          const float y = static_cast<float>((i * 7) % 50);
          const float side = 6.0f + static_cast<float>(i % 5) * 2.5f;
          Quad(x, y, x + side, y + side, 0xFFFFFFFFu - static_cast<uint32_t>(i) * 0x03050700u);
          if (oneEach) {
            Renderer().Data().cache->Flush();
          }
          if (i == 3 && !oneEach) {
            batchTextures = Renderer().Data().cache->GetBatchTextures();
          }
        }
        End();
        drawn[oneEach ? 1 : 0] = Read();
      }
      EXPECT_EQ(batchTextures, static_cast<uint32_t>(std::min(c.textures, 4)));
      EXPECT_EQ(device_->SelectsUnitPerPrimitive(), select);  // its program was built
      int32_t wrong = 0;
      for (int32_t i = 0; i < kSize * kSize && wrong < 8; ++i) {
        if (drawn[0][static_cast<size_t>(i)] != drawn[1][static_cast<size_t>(i)]) {
          ++wrong;
          ADD_FAILURE() << "pixel " << i % kSize << "," << i / kSize << std::hex << ": "
                        << drawn[0][static_cast<size_t>(i)] << " not "
                        << drawn[1][static_cast<size_t>(i)];
        }
      }
    }
  }
}

TEST_F(GlPixelTest, CullingDropsTheScreenWindingItNames) {
  // The quad's corners run top-left, top-right, bottom-right: clockwise on
  // the screen, where y grows downward.
  struct Case {
    int32_t cull;
    bool drawn;
  };
  for (const Case c : {Case{1, true}, Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(c.cull);
    Clear(0xFF000000u);
    Begin();
    Renderer().GetDefaultEffect()->cullMode = c.cull;
    Renderer().GetDefaultEffect()->changed = true;
    Quad(0, 0, 16, 16, 0xFFFFFFFFu);
    End();
    EXPECT_EQ(At(Read(), 8, 8), c.drawn ? 0xFFFFFFFFu : 0xFF000000u);
  }
}

TEST_F(GlPixelTest, SpriteDrawnOneToOneKeepsEveryTexel) {
  auto texture = TPixelTexture::Create(4, 4, true, false);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(texture->Lock(pixels, pitch, 2));
  for (int32_t i = 0; i < 16; ++i) {
    pixels[(i / 4) * pitch + i % 4] = 0xFF000000u | static_cast<uint32_t>(i * 0x0F0B07);
  }
  texture->Unlock();
  Clear(0xFF000000u);
  Begin();
  Renderer().GetDefaultEffect()->SetTexture(texture);
  Quad(10, 20, 14, 24, 0xFFFFFFFFu);
  End();
  const std::vector<uint32_t> screen = Read();
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(At(screen, 10 + i % 4, 20 + i / 4), 0xFF000000u | static_cast<uint32_t>(i * 0x0F0B07))
        << i;
  }
  EXPECT_EQ(At(screen, 14, 20), 0xFF000000u);
}

// A texture that keeps no CPU copy gives its pixels to the device at the
// upload; what is written later reaches the device as patches of their
// rectangles, and the device reads the whole picture back. A texture that
// keeps its copy (the default) still has it after the upload.
TEST_F(GlPixelTest, TextureWithoutACpuCopyIsPatchedAndReadBackOnTheDevice) {
  std::vector<uint32_t> picture(16);
  for (size_t i = 0; i < picture.size(); ++i) {
    picture[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0F0B07);
  }
  std::vector<uint32_t> read;
  TGfxTexture* kept = new TGfxTexture(4, 4, false, true);
  kept->WritePixels(0, 0, 4, 4, picture.data(), 4);
  ASSERT_EQ(device_->ReadTexture(kept, read), 0u);
  EXPECT_EQ(read, picture);
  EXPECT_TRUE(kept->HasCpuPixels());
  device_->ReleaseTexture(kept);

  TGfxTexture* texture = new TGfxTexture(4, 4, false, true);
  texture->SetKeepPixelsAfterUpload(false);
  texture->WritePixels(0, 0, 4, 4, picture.data(), 4);
  EXPECT_TRUE(texture->HasCpuPixels()) << "not uploaded yet";
  ASSERT_EQ(device_->ReadTexture(texture, read), 0u);
  EXPECT_EQ(read, picture);
  EXPECT_FALSE(texture->HasCpuPixels());
  EXPECT_FALSE(texture->ReadPixels(read));
  EXPECT_TRUE(read.empty());

  // Two rectangles, one reaching past the right edge (clipped).
  const uint32_t patch[6] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu, 0xFFDDEEFFu, 0xFF010203u};
  texture->WritePixels(1, 1, 2, 2, patch, 2);
  texture->WritePixels(3, 3, 2, 1, patch + 4, 2);
  EXPECT_FALSE(texture->HasCpuPixels());
  std::vector<uint32_t> expected = picture;
  expected[5] = patch[0];
  expected[6] = patch[1];
  expected[9] = patch[2];
  expected[10] = patch[3];
  expected[15] = patch[4];
  ASSERT_EQ(device_->ReadTexture(texture, read), 0u);
  EXPECT_EQ(read, expected);

  // A write of the whole surface makes a CPU copy again until the upload.
  texture->WritePixels(0, 0, 4, 4, picture.data(), 4);
  EXPECT_TRUE(texture->HasCpuPixels());
  ASSERT_TRUE(texture->ReadPixels(read));
  EXPECT_EQ(read, picture);
  ASSERT_EQ(device_->ReadTexture(texture, read), 0u);
  EXPECT_EQ(read, picture);
  EXPECT_FALSE(texture->HasCpuPixels());
  device_->ReleaseTexture(texture);
}

// A white quad at depth z over the whole current target, tested against
// its depth (less or equal) without writing it, straight on the device.
void DrawDepthTestedQuad(TGfxDevice& device, float z) {
  TTransformedVertex quad[4];
  const float xs[4] = {0.0f, kSize, kSize, 0.0f};
  const float ys[4] = {0.0f, 0.0f, kSize, kSize};
  for (int i = 0; i < 4; ++i) {
    quad[i].x = xs[i];
    quad[i].y = ys[i];
    quad[i].z = z;
    quad[i].rhw = 1.0f;
    quad[i].color = 0xFFFFFFFFu;
  }
  device.SetVertexFormat(kFormatTransformed);
  device.SetTexture(0, nullptr);
  device.SetRenderState(kRsAlphaBlendEnable, 0);
  device.SetRenderState(kRsCullMode, kCullNone);
  device.SetRenderState(kRsZEnable, 1);
  device.SetRenderState(kRsZWriteEnable, 0);
  device.SetRenderState(kRsZFunc, kCmpLessEqual);
  device.DrawPrimitiveUP(kPrimTriangleFan, 2, quad, sizeof(TTransformedVertex));
  device.SetRenderState(kRsZEnable, 0);
}

// A target gets its depth and stencil planes with the first draw that
// tests depth on it (2D drawing and clears make none); they then start at
// the far plane and take the depth clears asked before, in order. Drawn at
// depth 0.5 over depths 0.25 (hidden) and 1 (shown), on a texture target
// and on the back buffer.
TEST_F(GlPixelTest, DepthPlanesComeWithTheFirstDrawThatTestsDepth) {
  enum TArea { kWhole, kLeft, kRight };
  struct TClear {
    TArea area;
    float depth;
  };
  struct TCase {
    const char* name;
    std::vector<TClear> clears;
    bool leftShown, rightShown;
  } const cases[] = {
      {"never cleared: the far plane", {}, true, true},
      {"the whole target", {{kWhole, 0.25f}}, false, false},
      {"the left half", {{kLeft, 0.25f}}, false, true},
      {"the left half, the whole, the right half",
       {{kLeft, 0.25f}, {kWhole, 1.0f}, {kRight, 0.25f}}, true, false},
      {"the halves again and again", {{kLeft, 0.25f}, {kRight, 0.25f}, {kLeft, 1.0f}, {kRight, 0.25f},
                                      {kLeft, 0.25f}, {kRight, 1.0f}, {kLeft, 0.25f}, {kRight, 1.0f},
                                      {kLeft, 1.0f}, {kRight, 0.25f}}, true, false}};
  const auto clearArea = [this](TArea area, float depth) {
    TGfxViewport viewport;
    viewport.x = area == kRight ? kSize / 2 : 0;
    viewport.width = area == kWhole ? kSize : kSize / 2;
    viewport.height = kSize;
    device_->SetViewport(viewport);
    device_->Clear(false, true, 0, depth);
    TGfxViewport whole;
    whole.width = kSize;
    whole.height = kSize;
    device_->SetViewport(whole);
  };
  for (const bool onTexture : {true, false}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (onTexture ? ", texture" : ", back buffer"));
      auto target = TPixelTexture::Create(kSize, kSize, true, true);
      TGfxTexture* deviceTarget = onTexture ? target->GetDeviceTexture() : nullptr;
      ASSERT_EQ(device_->SetRenderTarget(deviceTarget), 0u);
      device_->SetRenderState(kRsScissorTestEnable, 0);
      device_->SetRenderState(kRsZEnable, 0);
      device_->Clear(true, false, 0xFF000000u, 1.0f);
      if (!onTexture) {
        // Planes an earlier case made stay: each case starts at the far plane.
        clearArea(kWhole, 1.0f);
      }
      for (const TClear& clear : c.clears) {
        clearArea(clear.area, clear.depth);
      }
      if (onTexture) {
        EXPECT_EQ(deviceTarget->DepthBuffer(), 0u) << "clears are kept for later";
      }
      DrawDepthTestedQuad(*device_, 0.5f);
      if (onTexture) {
        EXPECT_NE(deviceTarget->DepthBuffer(), 0u);
      }
      std::vector<uint32_t> pixels;
      ASSERT_EQ(device_->ReadPixels(TRect(0, 0, kSize, kSize), pixels), 0u);
      EXPECT_EQ(At(pixels, kSize / 4, kSize / 2), c.leftShown ? 0xFFFFFFFFu : 0xFF000000u) << "left";
      EXPECT_EQ(At(pixels, 3 * kSize / 4, kSize / 2), c.rightShown ? 0xFFFFFFFFu : 0xFF000000u)
          << "right";
      ASSERT_EQ(device_->SetRenderTarget(nullptr), 0u);
    }
  }
}

// Planes that cannot be made: the target is drawn without the depth test
// and the log says so once.
TEST_F(GlPixelTest, DepthPlanesThatCannotBeMadeAreToldOnceAndTheTargetStillDrawn) {
  TGlGfxDevice::THost host;
  host.bindBackBuffer = [] { host_->BindBackBuffer(); };
  host.backBufferSize = [] { return TPoint(kSize, kSize); };
  host.backBufferDepth = [](bool make) {
    return make ? TDepthPlanes::kFailed : TDepthPlanes::kAbsent;
  };
  // Planes an earlier test made on the shared back buffer hold the far plane.
  device_->Clear(false, true, 0, 1.0f);
  TGlGfxDevice device(host);
  ASSERT_TRUE(device.Init()) << device.LastError();
  device.Clear(true, false, 0xFF000000u, 1.0f);
  DrawDepthTestedQuad(device, 0.5f);
  DrawDepthTestedQuad(device, 0.5f);
  std::vector<uint32_t> pixels;
  ASSERT_EQ(device.ReadPixels(TRect(0, 0, kSize, kSize), pixels), 0u);
  EXPECT_EQ(At(pixels, kSize / 2, kSize / 2), 0xFFFFFFFFu) << "drawn, without the test";
  EXPECT_EQ(log_.Count("ERROR: a target's depth and stencil planes cannot be made: it is drawn "
                       "without the depth test"),
            1);
}

TEST_F(GlPixelTest, RenderTargetIsDrawnAndReadBack) {
  auto target = TPixelTexture::Create(16, 16, true, true);
  ASSERT_TRUE(Renderer().BeginRenderTarget(target));
  device_->Clear(true, false, 0xFF000000u, 1.0f);
  ASSERT_TRUE(Renderer().Begin2d());
  Quad(4, 2, 8, 6, 0xFF00FF00u);
  Renderer().End2d();
  Renderer().EndRenderTarget();
  EXPECT_TRUE(Renderer().IsScreenTarget());
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(target->Lock(pixels, pitch, 1));
  EXPECT_EQ(pixels[2 * pitch + 4], 0xFF00FF00u);
  EXPECT_EQ(pixels[5 * pitch + 7], 0xFF00FF00u);
  EXPECT_EQ(pixels[6 * pitch + 7], 0xFF000000u);
  EXPECT_EQ(pixels[1 * pitch + 4], 0xFF000000u);
  target->Unlock();
  EXPECT_FALSE(target->Lock(pixels, pitch, 0));
  // Drawn onto the screen the target shows the same picture the right way up.
  Clear(0xFFFFFFFFu);
  Begin();
  Renderer().GetDefaultEffect()->SetTexture(target);
  Quad(32, 32, 48, 48, 0xFFFFFFFFu);
  End();
  const std::vector<uint32_t> screen = Read();
  EXPECT_EQ(At(screen, 36, 34), 0xFF00FF00u);
  // Filtered at texel centres: nothing of the green beside or below leaks.
  EXPECT_EQ(At(screen, 36, 33), 0xFF000000u);
  EXPECT_EQ(At(screen, 35, 34), 0xFF000000u);
  EXPECT_EQ(At(screen, 32, 32), 0xFF000000u);
}

TEST_F(GlPixelTest, PreTransformedVerticesCoverTheirPixelsExactly) {
  Clear(0xFF000000u);
  Begin();
  // Screen positions with Direct3D's pixel centres: a quad from (5, 6) to
  // (7, 9) covers columns 5 and 6 and rows 6 to 8.
  TransformedQuad(5, 6, 7, 9);
  End();
  const std::vector<uint32_t> pixels = Read();
  for (int32_t y = 4; y < 11; ++y) {
    for (int32_t x = 3; x < 9; ++x) {
      const bool inside = x >= 5 && x < 7 && y >= 6 && y < 9;
      EXPECT_EQ(At(pixels, x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
  }
}

// Edges on pixel centres: Direct3D's top-left rule takes the pixels on the
// left and top edges and leaves those on the right and bottom ones, both for
// 2D vertices through the engine's projection and for pre-transformed ones.
TEST_F(GlPixelTest, EdgesOnPixelCentresFollowTheTopLeftRule) {
  struct Case {
    const char* name;
    bool transformed;
    float from;
    float to;
  };
  for (const Case c : {Case{"2D projection", false, 2.5f, 6.5f},
                       Case{"pre-transformed", true, 2.0f, 6.0f}}) {
    SCOPED_TRACE(c.name);
    Clear(0xFF000000u);
    Begin();
    if (c.transformed) {
      TransformedQuad(c.from, c.from, c.to, c.to);
    } else {
      Quad(c.from, c.from, c.to, c.to, 0xFFFFFFFFu);
    }
    End();
    const std::vector<uint32_t> pixels = Read();
    for (int32_t y = 0; y < 9; ++y) {
      for (int32_t x = 0; x < 9; ++x) {
        const bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
        EXPECT_EQ(At(pixels, x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
      }
    }
  }
}

// Drawing into a texture while the screen has a clip rectangle pushed and a
// letterbox offset: the texture is drawn into whole, and the screen gets its
// clip and viewport back afterwards.
TEST_F(GlPixelTest, RenderTargetIgnoresTheScreensClipAndLetterbox) {
  // The screen black before the clip: what the last test left there stays
  // outside it.
  Clear(0xFF000000u);
  TRendererImpl& backEnd = Renderer().BackEnd();
  backEnd.Hooks().letterboxOffset = [] { return TPoint(8, 0); };
  backEnd.SetTargetSize(48, kSize);
  Renderer().SetViewport(TRect(0, 0, 48, kSize));
  Renderer().PushClipRect(TRect(4, 4, 12, 12));
  auto target = TPixelTexture::Create(16, 16, true, true);

  // The texture's depth at 0 to begin with (straight on the device, which
  // the renderer's own state then gets back): a quad at depth 0.1 shows
  // only where the depth clear of BeginRenderTarget reached.
  ASSERT_EQ(device_->SetRenderTarget(target->GetDeviceTexture()), 0u);
  device_->SetRenderState(kRsScissorTestEnable, 0);
  device_->Clear(false, true, 0, 0.0f);
  device_->SetRenderState(kRsScissorTestEnable, 1);
  ASSERT_EQ(device_->SetRenderTarget(nullptr), 0u);
  backEnd.SetViewport(0, 0, 48, kSize);
  backEnd.SetScissorRect(TRect(4, 4, 12, 12));
  ASSERT_TRUE(Renderer().BeginRenderTarget(target));
  ASSERT_TRUE(Renderer().Begin2d());
  Renderer().GetDefaultEffect()->depthTest = true;
  Renderer().GetDefaultEffect()->depthWrite = true;
  Renderer().GetDefaultEffect()->changed = true;
  Quad(0, 0, 16, 16, 0xFF00FF00u);
  Renderer().End2d();
  Renderer().EndRenderTarget();
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(target->Lock(pixels, pitch, 1));
  for (const TPoint p : {TPoint(0, 0), TPoint(15, 0), TPoint(0, 15), TPoint(15, 15), TPoint(2, 9)}) {
    EXPECT_EQ(pixels[p.y * pitch + p.x], 0xFF00FF00u) << p.x << "," << p.y;
  }
  target->Unlock();
  Renderer().GetDefaultEffect()->depthTest = false;
  Renderer().GetDefaultEffect()->depthWrite = false;
  Renderer().GetDefaultEffect()->changed = true;

  Renderer().FillRect(TRect(0, 0, 16, 16), TColor(1.0f, 0.0f, 0.0f, 1.0f), target);
  ASSERT_TRUE(target->Lock(pixels, pitch, 1));
  EXPECT_EQ(pixels[0], 0xFFFF0000u);
  EXPECT_EQ(pixels[15 * pitch + 15], 0xFFFF0000u);
  target->Unlock();

  // Back on the screen: the clip (4, 4, 12, 12) moved by the letterbox.
  Clear(0xFF000000u);
  Begin();
  Quad(0, 0, 48, kSize, 0xFFFFFFFFu);
  End();
  const std::vector<uint32_t> screen = Read();
  struct Probe {
    int32_t x;
    int32_t y;
    bool drawn;
  };
  for (const Probe p : {Probe{12, 4, true}, Probe{19, 11, true}, Probe{11, 4, false},
                        Probe{20, 11, false}, Probe{12, 12, false}}) {
    EXPECT_EQ(At(screen, p.x, p.y), p.drawn ? 0xFFFFFFFFu : 0xFF000000u) << p.x << "," << p.y;
  }
  EXPECT_EQ(Renderer().GetViewport(), TRect(0, 0, 48, kSize));
  Renderer().PopClipRect();
}

TEST_F(GlPixelTest, IndexedQuadsDrawLikePlainOnes) {
  Clear(0xFF000000u);
  Begin();
  TColorVertex vertices[8];
  MakeTestQuad(vertices, 0, 0, 4, 4, 0xFFFF0000u);
  MakeTestQuad(vertices + 4, 8, 0, 12, 4, 0xFF0000FFu);
  const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  Renderer().DrawIndexedVertices(kPrimTriangleList, TVertexSet::MakeKind2(vertices, 8), indices,
                                 12);
  End();
  const std::vector<uint32_t> pixels = Read();
  EXPECT_EQ(At(pixels, 3, 3), 0xFFFF0000u);
  EXPECT_EQ(At(pixels, 4, 3), 0xFF000000u);
  EXPECT_EQ(At(pixels, 8, 0), 0xFF0000FFu);
  EXPECT_EQ(At(pixels, 11, 3), 0xFF0000FFu);
}

TEST_F(GlPixelTest, ColourWriteOffKeepsTheColourAndWritesAlpha) {
  Clear(0x20406080u);
  Begin();
  Renderer().GetDefaultEffect()->colorWrite = false;
  Renderer().GetDefaultEffect()->changed = true;
  Quad(0, 0, 8, 8, 0xC0FFFFFFu);
  End();
  EXPECT_EQ(At(Read(), 4, 4), 0xC0406080u);
}

TEST_F(GlPixelTest, FillRectOnARenderTargetWritesTheColourWithItsAlpha) {
  auto target = TPixelTexture::Create(8, 8, true, true);
  Renderer().FillRect(TRect(0, 0, 8, 8), TColor(0.0f, 0.0f, 1.0f, 1.0f), target);
  Renderer().FillRect(TRect(2, 2, 4, 4), TColor(0.0f, 0.0f, 0.0f, 0.0f), target);
  EXPECT_TRUE(Renderer().IsScreenTarget());
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(target->Lock(pixels, pitch, 1));
  EXPECT_EQ(pixels[0], 0xFF0000FFu);
  EXPECT_EQ(pixels[2 * pitch + 2], 0x00000000u);
  EXPECT_EQ(pixels[3 * pitch + 4], 0xFF0000FFu);
  target->Unlock();
}

TEST_F(GlPixelTest, CaptureCopiesTheBackBufferAtTheEndOfTheFrame) {
  auto capture = TPixelTexture::Create(kSize, kSize, true, false);
  Renderer().SetCaptureTexture(TPixelTexture::Create(kSize, kSize - 1, true, false));
  EXPECT_FALSE(Renderer().GetCaptureTexture());
  Renderer().SetCaptureTexture(capture);
  ASSERT_EQ(Renderer().GetCaptureTexture(), capture);
  Clear(0xFF000000u);
  Begin();
  Quad(1, 2, 3, 4, 0xFF00FF00u);
  End();
  EXPECT_FALSE(Renderer().GetCaptureTexture());
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(capture->Lock(pixels, pitch, 1));
  EXPECT_EQ(pixels[2 * pitch + 1], 0xFF00FF00u);
  EXPECT_EQ(pixels[4 * pitch + 1], 0xFF000000u);
  capture->Unlock();
}

}  // namespace
}  // namespace RE50
