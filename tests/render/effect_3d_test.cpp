// The 3D, toon and inking effects on the recording device: what they leave in
// the back end's pending state, and the outlines the inking effect builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/render/effect_3d.h"
#include "core/render/inking_effect.h"
#include "core/render/silhouette.h"
#include "platform/renderer/pixel_texture.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/render/render_fixture.h"

namespace RE50 {
namespace {

// A default texture stage marked as used.
TTextureStage UsedStage() {
  TTextureStage stage;
  stage.used = true;
  return stage;
}

// How many stages the back end has pending, and whether each is used.
std::vector<bool> UsedFlags(const TRenderState& state) {
  // One flag per pending stage, so the vector's length is the number of stages the back end
  // received.
  std::vector<bool> flags;
  for (const TTextureStage& stage : state.stages) flags.push_back(stage.used);
  return flags;
}

// Helpers reaching the renderer's data, which holds the front end's own state, and the back end's
// pending state that each Apply writes.
class Effect3dTest : public RecordingRendererTest {
 protected:
  TRendererData& Data() { return Renderer().Data(); }
  const TRenderState& Pending() { return BackEnd().GetPendingState(); }
  std::shared_ptr<TTexture> Texture() { return TPixelTexture::Create(4, 4, true, false); }
};

// Apply copies the effect's blend mode, shade mode and material into the back end's pending state,
// along with the cull and address values 3 and 1 and depth testing on, after which the effect's
// changed flag is clear.
TEST_F(Effect3dTest, A3dEffectSendsItsSettingsMaterialShadeAndAmbient) {
  T3dEffect effect;
  effect.material.diffuse = TColor(0.5f, 0.25f, 1.0f, 1.0f);
  effect.material.power = 8.0f;
  effect.SetShadeMode(kShadingFlat);
  effect.blendMode = kBlendAdditiveAlpha;
  EXPECT_TRUE(effect.Apply(BackEnd(), Data()));
  EXPECT_EQ(Pending().slots[kSlotBlend], kBlendAdditiveAlpha);
  EXPECT_EQ(Pending().slots[kSlotCull], 3);
  EXPECT_EQ(Pending().slots[kSlotAddress], 1);
  EXPECT_EQ(Pending().depthTest, 1);
  EXPECT_EQ(Pending().slots[kSlotShading], kShadingFlat);
  EXPECT_TRUE(Pending().material == effect.material);
  EXPECT_FALSE(effect.changed);
}

// While hasColor is false, each Apply reads the ambient colour from the front end's own state
// again, so a change between two applies shows; once hasColor is set, the effect's colour replaces
// it.
TEST_F(Effect3dTest, WithoutAColourTheDefaultAmbientIsReadAtEveryApply) {
  T3dEffect effect;
  Data().ownState.ambient = TColor(0.1f, 0.2f, 0.3f, 1.0f);
  effect.Apply(BackEnd(), Data());
  EXPECT_TRUE(Pending().ambient.Equals(TColor(0.1f, 0.2f, 0.3f, 1.0f)));
  Data().ownState.ambient = TColor(0.4f, 0.4f, 0.4f, 1.0f);
  effect.Apply(BackEnd(), Data());
  EXPECT_TRUE(Pending().ambient.Equals(TColor(0.4f, 0.4f, 0.4f, 1.0f)));
  effect.hasColor = true;
  effect.color = TColor(1.0f, 0.0f, 0.0f, 1.0f);
  effect.Apply(BackEnd(), Data());
  EXPECT_TRUE(Pending().ambient.Equals(effect.color));
}

TEST_F(Effect3dTest, UsedStagesAreNumberedWithoutGapsAndStopAtTheLimit) {
  T3dEffect effect;
  effect.stages[0] = UsedStage();
  effect.stages[2] = UsedStage();
  effect.Apply(BackEnd(), Data());
  // Effect stages 0 and 2 arrive as pending stages 0 and 1, the gap closed.
  EXPECT_EQ(UsedFlags(Pending()), std::vector<bool>({true, true}));
  // Three own and two pending in the front end: only the first pending one
  // fits, as stage 3.
  effect.stages[3] = UsedStage();
  // The effect now has three used stages and the front end's list two used after an unused one;
  // the limit of four lets only the first of those two in.
  Data().ownState.stages = {TTextureStage(), UsedStage(), UsedStage()};
  effect.Apply(BackEnd(), Data());
  EXPECT_EQ(UsedFlags(Pending()), std::vector<bool>({true, true, true, true}));
}

TEST_F(Effect3dTest, ToonShadingNumbersAtMostThreeStages) {
  TToonShadingEffect toon;
  Data().ownState.stages = {UsedStage(), UsedStage(), UsedStage(), UsedStage()};
  toon.Apply(BackEnd(), Data());
  // Four used front-end stages are cut to three for toon shading.
  EXPECT_EQ(UsedFlags(Pending()), std::vector<bool>({true, true, true}));
}

// The shading texture goes in as the second texture beside the effect's own texture, with toon
// shading, the material and depth writing on; without a colour the ambient set on the back end
// stays, with one the colour replaces it.
TEST_F(Effect3dTest, ToonShadingSetsTheRampTheToonModeAndKeepsAmbientWithoutAColour) {
  TToonShadingEffect toon;
  toon.texture = Texture();
  toon.shadingTexture = Texture();
  toon.material.diffuse = TColor(1.0f, 0.5f, 0.0f, 1.0f);
  BackEnd().SetAmbient(TColor(0.3f, 0.3f, 0.3f, 1.0f));
  EXPECT_TRUE(toon.Apply(BackEnd(), Data()));
  EXPECT_EQ(Pending().secondTexture, toon.shadingTexture);
  EXPECT_EQ(Pending().texture, toon.texture);
  EXPECT_EQ(Pending().slots[kSlotShading], kShadingToon);
  EXPECT_TRUE(Pending().material == toon.material);
  EXPECT_TRUE(Pending().ambient.Equals(TColor(0.3f, 0.3f, 0.3f, 1.0f)));
  EXPECT_EQ(Pending().depthWrite, 1);
  toon.hasColor = true;
  toon.color = TColor(0.0f, 0.0f, 1.0f, 1.0f);
  toon.Apply(BackEnd(), Data());
  EXPECT_TRUE(Pending().ambient.Equals(toon.color));
}

TEST_F(Effect3dTest, InkingMarksItselfChangedOnlyWhenTheInkChanges) {
  TInkingEffect ink;
  ink.inkColor = TColor(0.0f, 1.0f, 0.0f, 1.0f);
  // Apply returns false here, while TakeChange reports the change once and then clears it; it
  // reports again only after the ink colour is altered.
  EXPECT_FALSE(ink.Apply(BackEnd(), Data()));
  EXPECT_TRUE(ink.TakeChange());
  EXPECT_TRUE(ink.hasColor);
  EXPECT_TRUE(ink.material.emissive.Equals(ink.inkColor));
  // Flat and without culling, whatever the 3D part says.
  EXPECT_EQ(Pending().slots[kSlotShading], kShadingFlat);
  EXPECT_EQ(Pending().slots[kSlotCull], 1);
  EXPECT_TRUE(Pending().ambient.Equals(ink.inkColor));

  EXPECT_FALSE(ink.Apply(BackEnd(), Data()));
  EXPECT_FALSE(ink.TakeChange());
  ink.inkColor = TColor(1.0f, 0.0f, 0.0f, 1.0f);
  ink.Apply(BackEnd(), Data());
  EXPECT_TRUE(ink.TakeChange());
}

// -------------------------------------------------------------- outlines

// A vertex whose facing value seen from the origin is sign: +1 away from
// the eye, -1 towards it, 0 across the view ray.
TLitVertex Facing(const TVec3& position, float sign) {
  // The normal points along the view ray from the origin, flipped by a negative sign, so the
  // facing value is +1 or -1; for sign 0 the normal is the x axis, across the ray for points on
  // the z axis as the tests use.
  TVec3 normal = position;
  normal.Normalize();
  if (sign == 0.0f) normal = TVec3(1, 0, 0);
  TLitVertex vertex;
  vertex.x = position.x;
  vertex.y = position.y;
  vertex.z = position.z;
  vertex.nx = normal.x * (sign == 0.0f ? 1.0f : sign);
  vertex.ny = normal.y * (sign == 0.0f ? 1.0f : sign);
  vertex.nz = normal.z * (sign == 0.0f ? 1.0f : sign);
  return vertex;
}

// The position of an outline vertex.
TVec3 At(const TColorVertex& vertex) { return TVec3(vertex.x, vertex.y, vertex.z); }

// Outline positions are compared to within a thousandth in each coordinate.
void ExpectNearVec(const TVec3& actual, const TVec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// Identity matrices: the eye is the origin and clip space is the mesh's
// space; the viewport is 640 by 480.
class OutlineTest : public Effect3dTest {
 protected:
  // The scratch buffers are shared by all silhouettes, as the static capacity calls show; freeing
  // them before and after each test lets a test read their capacities from zero.
  void SetUp() override {
    Effect3dTest::SetUp();
    TSilhouette::FreeScratchBuffers();
  }
  void TearDown() override {
    TSilhouette::FreeScratchBuffers();
    Effect3dTest::TearDown();
  }
  // Where the band draws a point: its place on the screen, and its depth
  // pulled 2% of the way to the eye (the origin here), so that the band is
  // not lost to the surface it outlines.
  static TVec3 Screen(const TVec3& p) { return TVec3((p.x + 1) * 320.0f, (1 - p.y) * 240.0f, p.z * 0.98f); }
};

// Vertex 0 faces away and the other two face the eye, so the facing value changes sign on edges
// 0-1 and 0-2 and, going from +1 to -1, crosses halfway along each; the band between the crossings
// is one quad of six vertices.
TEST_F(OutlineTest, APlusMinusMinusTriangleGivesOneQuadBetweenTheMidpoints) {
  const TLitVertex vertices[3] = {Facing({0, 0, 0.5f}, 1), Facing({0.5f, 0, 0.5f}, -1),
                                  Facing({0, 0.5f, 0.5f}, -1)};
  TSilhouette silhouette(2.0f, TColor(1, 0, 0, 1));
  // Starting at -1 shows that BuildOutline wrote the count.
  int32_t count = -1;
  const TColorVertex* outline = silhouette.BuildOutline(vertices, 3, nullptr, 0, count);
  ASSERT_EQ(count, 6);
  // A = (0.25, 0, 0.5) at (400, 240), B = (0, 0.25, 0.5) at (320, 180): the
  // band's offset is (0.6, -0.8), one pixel to each side.
  const TVec3 a = Screen({0.25f, 0, 0.5f});
  const TVec3 b = Screen({0, 0.25f, 0.5f});
  const TVec3 offset(0.6f, -0.8f, 0);
  // Two triangles along the band; the offset is perpendicular to b - a = (-80, -60), whose length
  // is 100, scaled to half the width of 2.
  const TVec3 expected[6] = {a - offset, a + offset, b + offset, b + offset, b - offset, a - offset};
  for (int i = 0; i < 6; ++i) {
    ExpectNearVec(At(outline[i]), expected[i]);
    // Red with full alpha packs as 0xFFFF0000.
    EXPECT_EQ(outline[i].color, 0xFFFF0000u);
  }
}

TEST_F(OutlineTest, OutlineCases) {
  struct TCase {
    const char* name;
    std::vector<TLitVertex> vertices;
    std::vector<uint16_t> indices;  // empty: none
    int32_t expectedCount;
  };
  const TLitVertex plus = Facing({0, 0, 0.5f}, 1);
  const TLitVertex minus1 = Facing({0.5f, 0, 0.5f}, -1);
  const TLitVertex minus2 = Facing({0, 0.5f, 0.5f}, -1);
  const TLitVertex plus2 = Facing({0, 0.5f, 0.5f}, 1);
  // Without a change of sign nothing is outlined; seven vertices make two whole triangles and the
  // last is ignored; eight indices make two triangles and the last two are ignored; an index of 7
  // drops its triangle; each outlined triangle gives 6 vertices.
  const TCase cases[] = {
      {"all facing away", {plus, plus2, Facing({0.5f, 0, 0.5f}, 1)}, {}, 0},
      {"all facing the eye", {minus1, minus2, Facing({0.2f, 0.2f, 0.5f}, -1)}, {}, 0},
      {"seven vertices are two triangles", {plus, minus1, minus2, plus, minus1, minus2, plus}, {}, 12},
      {"indices name the triangles", {plus, minus1, minus2}, {0, 1, 2, 2, 1, 0, 0, 1}, 12},
      {"an index past the vertices skips its triangle", {plus, minus1, minus2}, {0, 1, 7, 0, 1, 2}, 6},
      {"a vertex at the eye faces 0", {Facing({0, 0, 0}, 1), minus1, plus2}, {}, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSilhouette silhouette(3.0f, TColor(0, 0, 0, 1));
    int32_t count = -1;
    const TColorVertex* outline =
        silhouette.BuildOutline(c.vertices.data(), static_cast<int32_t>(c.vertices.size()),
                                c.indices.empty() ? nullptr : c.indices.data(),
                                static_cast<int32_t>(c.indices.size()), count);
    EXPECT_EQ(count, c.expectedCount);
    for (int32_t i = 0; i < count; ++i) {
      // Every emitted vertex must have finite coordinates, also when a vertex sits at the eye.
      EXPECT_TRUE(std::isfinite(outline[i].x) && std::isfinite(outline[i].y));
    }
  }
}

// The facing values are 0, -1 and +1: edge 0-1 crosses at vertex 0 itself and edge 1-2 halfway, at
// (0.25, 0.25, 0.5); with width 0 the band's sides collapse onto those two points.
TEST_F(OutlineTest, AnEdgeFromAZeroToANegativeValueCrossesAtTheZero) {
  const TLitVertex vertices[3] = {Facing({0, 0, 0.5f}, 0), Facing({0.5f, 0, 0.5f}, -1),
                                  Facing({0, 0.5f, 0.5f}, 1)};
  TSilhouette silhouette(0.0f, TColor(0, 0, 0, 1));
  int32_t count = 0;
  const TColorVertex* outline = silhouette.BuildOutline(vertices, 3, nullptr, 0, count);
  ASSERT_EQ(count, 6);
  ExpectNearVec(At(outline[0]), Screen({0, 0, 0.5f}));
  ExpectNearVec(At(outline[2]), Screen({0.25f, 0.25f, 0.5f}));
}

TEST_F(OutlineTest, AQuadWithAnEndBehindTheEyeIsSkipped) {
  // w = z: points at negative z lie behind the eye plane.
  Renderer().SetProjectionMatrix(TMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0));
  // Points at z = -0.5 get w = -0.5, behind the eye, so their band is dropped and the count is 0.
  const TLitVertex behind[3] = {Facing({0, 0, -0.5f}, 1), Facing({0.5f, 0, -0.5f}, -1),
                                Facing({0, 0.5f, -0.5f}, -1)};
  TSilhouette silhouette(3.0f, TColor(0, 0, 0, 1));
  int32_t count = -1;
  silhouette.BuildOutline(behind, 3, nullptr, 0, count);
  EXPECT_EQ(count, 0);
}

TEST_F(OutlineTest, TheVertexBufferStartsAt50AndGrowsByHalfAgain) {
  std::vector<TLitVertex> vertices;
  for (int i = 0; i < 9; ++i) {
    vertices.push_back(Facing({0, 0, 0.5f}, 1));
    vertices.push_back(Facing({0.5f, 0, 0.5f}, -1));
    vertices.push_back(Facing({0, 0.5f, 0.5f}, -1));
  }
  TSilhouette silhouette(3.0f, TColor(0, 0, 0, 1));
  int32_t count = 0;
  // Only the first triangle is built: one quad of 6 vertices fits the starting 50.
  silhouette.BuildOutline(vertices.data(), 3, nullptr, 0, count);
  EXPECT_EQ(TSilhouette::OutlineCapacity(), 50u);
  // Nine triangles need 54 vertices; the buffer grows to 54 and half again, 81, and the facing
  // buffer's 40 is 27 vertices and half again, 40.5, rounded down.
  silhouette.BuildOutline(vertices.data(), 27, nullptr, 0, count);
  EXPECT_EQ(count, 54);
  EXPECT_EQ(TSilhouette::OutlineCapacity(), 81u);
  EXPECT_EQ(TSilhouette::FacingCapacity(), 40u);
  TSilhouette::FreeScratchBuffers();
  EXPECT_EQ(TSilhouette::OutlineCapacity(), 0u);
  EXPECT_EQ(TSilhouette::FacingCapacity(), 0u);
}

// The colour read after the three 4-byte position floats of the first recorded vertex.
uint32_t ColourOfFirstVertex(const TRecordedDraw& draw) {
  uint32_t colour = 0;
  std::memcpy(&colour, draw.vertices.data() + 12, sizeof(colour));
  return colour;
}

TEST_F(OutlineTest, TwoInksInOneFrameDrawInTheirOwnColoursAndOtherKindsDrawNone) {
  TLitVertex vertices[3] = {Facing({0, 0, 0.5f}, 1), Facing({0.5f, 0, 0.5f}, -1), Facing({0, 0.5f, 0.5f}, -1)};
  const uint16_t indices[3] = {0, 1, 2};
  // Two inking effects draw the same kind 0 triangle, which has normals, in one 3D frame.
  auto red = std::make_shared<TInkingEffect>();
  red->inkColor = TColor(1, 0, 0, 1);
  auto blue = std::make_shared<TInkingEffect>();
  blue->inkColor = TColor(0, 0, 1, 1);
  ASSERT_TRUE(Renderer().BeginDraw());
  ASSERT_TRUE(Renderer().Begin3d());
  device.ClearCalls();
  for (const auto& ink : {red, blue}) {
    Renderer().SetEffect(ink);
    Renderer().DrawIndexedVertices(kPrimTriangleList, TVertexSet::MakeKind0(vertices, 3), indices, 3);
  }
  // Coloured vertices have no normals: nothing, and one log line for two draws.
  TColorVertex colored[3];
  Renderer().DrawVertices(kPrimTriangleList, TVertexSet::MakeKind1(colored, 3));
  Renderer().DrawVertices(kPrimTriangleList, TVertexSet::MakeKind1(colored, 3));
  // The matrices came back after each outline.
  EXPECT_TRUE(Renderer().GetProjectionMatrix().Row(0).x == 1.0f);
  Renderer().End3d();
  Renderer().EndDraw(false);
  // The device records two draws, each six vertices of 24 bytes, one per ink in drawing order:
  // red, then blue.
  ASSERT_EQ(device.Draws().size(), 2u);
  EXPECT_EQ(device.Draws()[0].stride, 24u);
  EXPECT_EQ(device.Draws()[0].vertices.size(), 6u * 24u);
  EXPECT_EQ(ColourOfFirstVertex(device.Draws()[0]), 0xFFFF0000u);
  EXPECT_EQ(ColourOfFirstVertex(device.Draws()[1]), 0xFF0000FFu);
  // The two kind 1 draws log the missing-normals error once.
  EXPECT_EQ(log.Count("ERROR: TInkingEffect: vertices of kind 1 have no normals; no outline is drawn"), 1);
}

}  // namespace
}  // namespace RE50
