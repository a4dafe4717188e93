// The inking effect's outline drawn by the OpenGL device: a band of the
// line width in pixels, centred on the silhouette. Runs under Xvfb with Mesa.
#include <gtest/gtest.h>

#include <memory>

#include "core/render/effect_3d.h"
#include "core/render/inking_effect.h"
#include "platform/renderer/pixel_texture.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/render/gl_pixel_fixture.h"

namespace RE50 {
namespace {

// A lit vertex at p whose normal points along the view ray from the origin
// (sign 1, facing away) or against it (sign -1).
TLitVertex FacingVertex(float x, float y, float z, float sign) {
  TVec3 normal(x, y, z);
  normal.Normalize();
  TLitVertex vertex;
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertex.nx = normal.x * sign;
  vertex.ny = normal.y * sign;
  vertex.nz = normal.z * sign;
  return vertex;
}

// Identity matrices: clip space is the mesh's space and the eye is the
// origin. The square's left column faces away and its right column faces
// the eye, so the silhouette runs down the middle, at x = c: screen column
// (c + 1) x 32 = 32.5, from row 16 to row 48.
class GlInkPixelTest : public GlPixelTest {
 protected:
  // Draws the square through the ink (after a toon-shaded square at the
  // left edge, when asked) and reads the pixels.
  std::vector<uint32_t> DrawInkedSquare(bool toonFirst) {
    constexpr float c = 0.015625f;
    const TLitVertex square[4] = {FacingVertex(c - 0.25f, -0.5f, 0.5f, 1), FacingVertex(c + 0.25f, -0.5f, 0.5f, -1),
                                  FacingVertex(c + 0.25f, 0.5f, 0.5f, -1), FacingVertex(c - 0.25f, 0.5f, 0.5f, 1)};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    auto ink = std::make_shared<TInkingEffect>();
    ink->inkColor = TColor(1.0f, 0.0f, 0.0f, 1.0f);
    Clear(0xFF000000u);
    EXPECT_TRUE(Renderer().BeginDraw());
    EXPECT_TRUE(Renderer().Begin3d());
    if (toonFirst) {
      auto toon = std::make_shared<TToonShadingEffect>();
      toon->texture = TPixelTexture::Create(1, 1, false, false);
      toon->shadingTexture = TPixelTexture::Create(1, 1, false, false);
      std::static_pointer_cast<TPixelTexture>(toon->texture)->Fill(0xFF00FF00u);
      std::static_pointer_cast<TPixelTexture>(toon->shadingTexture)->Fill(0xFFFFFFFFu);
      toon->material.diffuse = TColor(1, 1, 1, 1);
      toon->cullMode = 1;
      TLightState light;
      light.diffuse = TColor(1, 1, 1, 1);
      Renderer().BackEnd().SetLight(0, light);
      const TLitVertex left[4] = {FacingVertex(-0.9f, -0.5f, 0.5f, -1), FacingVertex(-0.7f, -0.5f, 0.5f, -1),
                                  FacingVertex(-0.7f, 0.5f, 0.5f, -1), FacingVertex(-0.9f, 0.5f, 0.5f, -1)};
      Renderer().SetEffect(toon);
      Renderer().DrawIndexedVertices(kPrimTriangleList, TVertexSet::MakeKind0(const_cast<TLitVertex*>(left), 4),
                                     indices, 6);
    }
    Renderer().SetEffect(ink);
    Renderer().DrawIndexedVertices(kPrimTriangleList, TVertexSet::MakeKind0(const_cast<TLitVertex*>(square), 4),
                                   indices, 6);
    Renderer().End3d();
    Renderer().EndDraw(false);
    return Read();
  }
};

// Identity matrices: clip space is the mesh's space and the eye is the
// origin. The square's left column faces away and its right column faces
// the eye, so the silhouette runs down the middle, at x = c: screen column
// (c + 1) x 32 = 32.5, from row 16 to row 48. The default width is 3.
TEST_F(GlInkPixelTest, AnInkThreePixelsWideCoversThreeColumns) {
  for (bool toonFirst : {false, true}) {
    SCOPED_TRACE(toonFirst ? "after a toon-shaded draw" : "alone");
    const std::vector<uint32_t> pixels = DrawInkedSquare(toonFirst);
    for (int32_t row : {20, 32, 44}) {
      SCOPED_TRACE(row);
      EXPECT_EQ(At(pixels, 30, row), 0xFF000000u);
      EXPECT_EQ(At(pixels, 31, row), 0xFFFF0000u);
      EXPECT_EQ(At(pixels, 32, row), 0xFFFF0000u);
      EXPECT_EQ(At(pixels, 33, row), 0xFFFF0000u);
      EXPECT_EQ(At(pixels, 34, row), 0xFF000000u);
    }
    // Nothing of the surface itself: the ink draws only the outline.
    EXPECT_EQ(At(pixels, 26, 32), 0xFF000000u);
    EXPECT_EQ(At(pixels, 32, 10), 0xFF000000u);
    if (toonFirst) {
      EXPECT_NE(At(pixels, 6, 32), 0xFF000000u);
    }
  }
}

}  // namespace
}  // namespace RE50
