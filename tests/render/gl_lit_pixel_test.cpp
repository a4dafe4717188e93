// The 3D path of the OpenGL device through the whole renderer: lit quads
// against colours worked out from Direct3D 9's lighting formulas, wireframe,
// the toon shader's bands and the cube map's faces. Colours within 1 of
// the value worked out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/render/effect.h"
#include "platform/renderer/pixel_texture.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/render/gl_pixel_fixture.h"

namespace RE50 {
namespace {

constexpr float kPi = 3.14159265f;

// What a 3D effect puts into the back end before its draw.
class TLitTestEffect : public TBasicEffect {
 public:
  bool Apply(TRendererImpl& backEnd, TRendererData& state) override {
    const bool result = TBasicEffect::Apply(backEnd, state);
    backEnd.SetShadingMode(shading);
    backEnd.SetMaterial(material);
    backEnd.SetAmbient(ambient);
    backEnd.SetShadingTexture(ramp);
    return result;
  }

  int32_t shading = kShadingSmooth;
  TMaterial material;
  TColor ambient;
  std::shared_ptr<TTexture> ramp;
};

TColor Rgb(float r, float g, float b) { return TColor(r, g, b, 1.0f); }

TVec3 Normalise(const TVec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return TVec3(v.x / length, v.y / length, v.z / length);
}

float Dot(const TVec3& a, const TVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Views the square x, y in -32..32 (y downward) with depth 0..100: the
// eye at the origin looks along +z, and z = 50 lies half way in.
class GlLitPixelTest : public GlPixelTest {
 protected:
  void SetUp() override {
    GlPixelTest::SetUp();
    effect = std::make_shared<TLitTestEffect>();
  }
  void Begin3d() {
    ASSERT_TRUE(Renderer().BeginDraw());
    ASSERT_TRUE(Renderer().Begin3d());
    Renderer().SetProjectionMatrix(TMat4::Ortho(-32.0f, 32.0f, 32.0f, -32.0f, 0.0f, 100.0f));
    Renderer().SetEffect(effect);
  }
  void End3d() {
    Renderer().End3d();
    Renderer().EndDraw(false);
  }
  // A square of corners (x0, y0) and (x1, y1) at depth z, every corner
  // with the normal, drawn as a fan.
  void Square(float x0, float y0, float x1, float y1, const TVec3& normal, float z = 50.0f) {
    TLitVertex quad[4];
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
      quad[i].x = xs[i];
      quad[i].y = ys[i];
      quad[i].z = z;
      quad[i].nx = normal.x;
      quad[i].ny = normal.y;
      quad[i].nz = normal.z;
      quad[i].u = i == 1 || i == 2 ? 1.0f : 0.0f;
      quad[i].v = i >= 2 ? 1.0f : 0.0f;
    }
    Renderer().DrawVertices(kPrimTriangleFan, TVertexSet::MakeKind0(quad, 4));
  }
  // Draws one lit square of corners (+-16, +-16, 50) facing the eye, and
  // reads the pixel at its centre.
  uint32_t LitSquare(const TLightState& light) {
    Renderer().BackEnd().SetLight(0, light);
    Clear(0xFF000000u);
    Begin3d();
    Square(-16, -16, 16, 16, TVec3(0, 0, -1));
    End3d();
    return At(Read(), 36, 28);
  }
  // The toon shader with a ramp of these texels in a row, on a white
  // texture and a white material.
  void UseToon(const std::vector<uint32_t>& ramp) {
    auto texture = TPixelTexture::Create(static_cast<uint32_t>(ramp.size()), 1, false, false);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch, 2));
    std::copy(ramp.begin(), ramp.end(), pixels);
    texture->Unlock();
    auto white = TPixelTexture::Create(1, 1, false, false);
    white->Fill(0xFFFFFFFFu);
    effect->SetTexture(white);
    effect->ramp = texture;
    effect->shading = kShadingToon;
    effect->material.diffuse = Rgb(1, 1, 1);
  }
  static void ExpectColor(uint32_t pixel, const TColor& expected) {
    EXPECT_NEAR(Channel(pixel, 16), expected.r * 255.0f, 1.0f) << std::hex << pixel;
    EXPECT_NEAR(Channel(pixel, 8), expected.g * 255.0f, 1.0f) << std::hex << pixel;
    EXPECT_NEAR(Channel(pixel, 0), expected.b * 255.0f, 1.0f) << std::hex << pixel;
  }

  std::shared_ptr<TLitTestEffect> effect;
};

// Every corner of the square is as far from a light on the view axis
// (0, 0, 40) and from the eye, so the colour is the same at all four corners
// and over the square. Per corner: the offset to the light (-+16, -+16, -10),
// distance d = sqrt(612), N.L = 10 / d.
TEST_F(GlLitPixelTest, LitSquaresMatchDirect3DsLightingFormulas) {
  const float d = std::sqrt(612.0f);
  const float nDotL = 10.0f / d;
  struct Case {
    const char* name;
    TLightState light;
    TMaterial material;
    TColor expected;
  };
  std::vector<Case> cases;
  TMaterial plain;
  plain.diffuse = Rgb(1, 1, 1);
  plain.ambient = Rgb(1, 1, 1);
  {
    // Directional, 60 degrees off the normal: N.L = 0.5. Colour = Cd Ld N.L
    // + Ca Ga, with the global ambient Ga 0.2.
    TLightState light;
    light.direction = TVec3(std::sin(kPi / 3), 0.0f, std::cos(kPi / 3));
    light.diffuse = Rgb(1.0f, 0.5f, 0.25f);
    cases.push_back({"directional", light, plain,
                     Rgb(0.5f * 1.0f + 0.2f, 0.5f * 0.5f + 0.2f, 0.5f * 0.25f + 0.2f)});
  }
  {
    // Point, attenuation 1 / (0.05 d), with an ambient part La = (0.2, 0, 0)
    // that is attenuated too: Ca (Ga + La att) + Cd Ld N.L att.
    TLightState light;
    light.type = 1;
    light.position = TVec3(0, 0, 40);
    light.range = 100.0f;
    light.attenuation1 = 0.05f;
    light.ambient = Rgb(0.2f, 0.0f, 0.0f);
    light.diffuse = Rgb(1, 1, 1);
    const float att = 1.0f / (0.05f * d);
    const float lit = 0.2f + nDotL * att;
    cases.push_back({"point", light, plain, Rgb(lit + 0.2f * att, lit, lit)});
    light.range = 20.0f;  // shorter than d: no light at all
    cases.push_back({"point out of range", light, plain, Rgb(0.2f, 0.2f, 0.2f)});
  }
  {
    // Spot along +z, cones 100 and 160 degrees: rho = 10 / d lies between
    // cos 80 and cos 50, so spot = (rho - cos 80) / (cos 50 - cos 80).
    TLightState light;
    light.type = 2;
    light.position = TVec3(0, 0, 40);
    light.direction = TVec3(0, 0, 1);
    light.range = 100.0f;
    light.attenuation0 = 1.0f;
    light.theta = 100.0f * kPi / 180.0f;
    light.phi = 160.0f * kPi / 180.0f;
    light.diffuse = Rgb(1, 1, 1);
    const float cosTheta = std::cos(50.0f * kPi / 180.0f);
    const float cosPhi = std::cos(80.0f * kPi / 180.0f);
    const float spot = (nDotL - cosPhi) / (cosTheta - cosPhi);
    const float lit = 0.2f + nDotL * spot;
    cases.push_back({"spot", light, plain, Rgb(lit, lit, lit)});
  }
  {
    // Specular, local viewer: light straight along the view axis (N.L = 1),
    // at a corner P the half vector H = normalise(L - P / |P|), and the
    // colour Cd Ld + Cs Ls (N.H)^10.
    TLightState light;
    light.direction = TVec3(0, 0, 1);
    light.diffuse = Rgb(1, 1, 1);
    light.specular = Rgb(1, 1, 1);
    TMaterial shiny;
    shiny.diffuse = Rgb(0.4f, 0.0f, 0.0f);
    shiny.specular = Rgb(0.5f, 0.5f, 0.5f);
    shiny.power = 10.0f;
    const TVec3 toEye = Normalise(TVec3(-16, -16, -50));
    const TVec3 halfway = Normalise(TVec3(toEye.x, toEye.y, toEye.z - 1.0f));
    const float specular = 0.5f * std::pow(Dot(TVec3(0, 0, -1), halfway), 10.0f);
    cases.push_back({"specular", light, shiny, Rgb(0.4f + specular, specular, specular)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    effect->material = c.material;
    effect->ambient = TColor(0.2f, 0.2f, 0.2f, 1.0f);
    ExpectColor(LitSquare(c.light), c.expected);
  }
}

// Lights are given in world space and lit in view space; normals go
// through the inverse transpose of world x view and are not normalised
// again. Global ambient 0.2 throughout.
TEST_F(GlLitPixelTest, ViewAndWorldMatricesMoveLightsAndNormalsAsDirect3DDoes) {
  effect->material.diffuse = Rgb(1, 1, 1);
  effect->material.ambient = Rgb(1, 1, 1);
  effect->ambient = TColor(0.2f, 0.2f, 0.2f, 1.0f);
  {
    SCOPED_TRACE("a point light seen through a view moved by 10");
    // World z 40 is view z 50 and the light at world z 30 is at view z 40:
    // the numbers of the point light in the test above.
    TLightState light;
    light.type = 1;
    light.position = TVec3(0, 0, 30);
    light.range = 100.0f;
    light.attenuation1 = 0.05f;
    light.diffuse = Rgb(1, 1, 1);
    Renderer().BackEnd().SetLight(0, light);
    Clear(0xFF000000u);
    Begin3d();
    TMat4 view;
    view.rows[3] = TVec4(0, 0, 10, 1);
    Renderer().SetViewMatrix(view);
    Square(-16, -16, 16, 16, TVec3(0, 0, -1), 40.0f);
    End3d();
    const float d = std::sqrt(612.0f);
    const float lit = 0.2f + (10.0f / d) / (0.05f * d);
    ExpectColor(At(Read(), 36, 28), Rgb(lit, lit, lit));
  }
  {
    SCOPED_TRACE("a world stretched twice along x");
    // The normal (1, 0, -1) / sqrt 2 becomes (0.5, 0, -1) / sqrt 2, left at
    // that length: with the light along +x, N.L = 0.5 / sqrt 2.
    TLightState light;
    light.direction = TVec3(-1, 0, 0);
    light.diffuse = Rgb(1, 1, 1);
    Renderer().BackEnd().SetLight(0, light);
    Clear(0xFF000000u);
    Begin3d();
    Renderer().SetWorldMatrix(TMat4(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    Square(-8, -16, 8, 16, Normalise(TVec3(1, 0, -1)));
    End3d();
    const float lit = 0.2f + 0.5f / std::sqrt(2.0f);
    ExpectColor(At(Read(), 36, 28), Rgb(lit, lit, lit));
  }
}

// Flat shading takes the first vertex's colour: the first corner faces the
// light (white), the other two face away (black).
TEST_F(GlLitPixelTest, FlatShadingTakesTheFirstVertexsColour) {
  TLightState light;
  light.direction = TVec3(0, 0, 1);
  Renderer().BackEnd().SetLight(0, light);
  effect->material.diffuse = Rgb(1, 1, 1);
  TLitVertex triangle[3];
  const float xy[3][2] = {{-16, -16}, {16, -16}, {-16, 16}};
  for (int i = 0; i < 3; ++i) {
    triangle[i].x = xy[i][0];
    triangle[i].y = xy[i][1];
    triangle[i].z = 50.0f;
    triangle[i].nz = i == 0 ? -1.0f : 1.0f;
  }
  struct Case {
    int32_t shading;
    float expected;  // at world (-14, 12): the first corner weighs 1/16 there
  };
  for (const Case c : {Case{kShadingFlat, 1.0f}, Case{kShadingSmooth, 1.0f / 16.0f}}) {
    SCOPED_TRACE(c.shading);
    effect->shading = c.shading;
    Clear(0xFF000000u);
    Begin3d();
    Renderer().DrawVertices(kPrimTriangleList, TVertexSet::MakeKind0(triangle, 3));
    End3d();
    ExpectColor(At(Read(), 18, 44), Rgb(c.expected, c.expected, c.expected));
  }
}

// Wireframe draws the triangles' edges; the one-draw mode gives the solid
// fill back for the next draw.
TEST_F(GlLitPixelTest, WireframeDrawsEdgesAndTheOneDrawModeFillsAgainAfter) {
  effect->material.emissive = Rgb(1, 1, 1);  // white whatever the lights
  effect->material.diffuse = TColor(0, 0, 0, 1);  // whose alpha the pixels take
  for (const int32_t mode : {kShadingWireframe, kShadingWireframeOnce}) {
    SCOPED_TRACE(mode);
    Clear(0xFF000000u);
    Begin3d();
    effect->shading = mode;
    Square(-28, -12, -4, 12, TVec3(0, 0, -1));
    effect->shading = kShadingSmooth;
    Square(4, -12, 28, 12, TVec3(0, 0, -1));
    End3d();
    const std::vector<uint32_t> pixels = Read();
    // The left square: its top and left edges, and the inside away from the
    // diagonal left dark.
    auto lit = [&pixels](int32_t x, int32_t y) {
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          if (At(pixels, x + dx, y + dy) == 0xFFFFFFFFu) return true;
        }
      }
      return false;
    };
    EXPECT_TRUE(lit(16, 20));  // top edge
    EXPECT_TRUE(lit(4, 32));   // left edge
    EXPECT_TRUE(lit(16, 32));  // the diagonal from the first to the third corner
    EXPECT_EQ(At(pixels, 22, 26), 0xFF000000u);
    EXPECT_EQ(At(pixels, 10, 38), 0xFF000000u);
    // The right square is filled only after the one-draw mode.
    EXPECT_EQ(At(pixels, 52, 26), mode == kShadingWireframe ? 0xFF000000u : 0xFFFFFFFFu);
  }
}

// A ramp of four bands (red, green, blue, white) looked up at N.L of light 0.
TEST_F(GlLitPixelTest, ToonShaderPicksTheRampBandOfNDotL) {
  UseToon({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  struct Case {
    float nDotL;
    bool turnedWorld;  // the square is drawn turned by the world matrix
    uint32_t band;
  };
  const Case cases[] = {{0.125f, false, 0xFFFF0000u}, {0.375f, false, 0xFF00FF00u},
                        {0.625f, false, 0xFF0000FFu}, {0.875f, false, 0xFFFFFFFFu},
                        {0.625f, true, 0xFF0000FFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nDotL);
    TLightState light;
    light.diffuse = Rgb(1, 1, 1);
    // The reversed direction makes the angle with the normal (0, 0, -1).
    const float sine = std::sqrt(1.0f - c.nDotL * c.nDotL);
    light.direction = TVec3(-sine, 0.0f, c.nDotL);
    Renderer().BackEnd().SetLight(0, light);
    Clear(0xFF000000u);
    Begin3d();
    if (c.turnedWorld) {
      // A quarter turn about y: the model's +x becomes -z. The square is
      // given in model space so that it lands where the others do.
      Renderer().SetWorldMatrix(TMat4(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1));
      TLitVertex quad[4];
      const float xs[4] = {-16, 16, 16, -16};
      const float ys[4] = {-16, -16, 16, 16};
      for (int i = 0; i < 4; ++i) {
        quad[i].x = -50.0f;
        quad[i].y = ys[i];
        quad[i].z = xs[i];
        quad[i].nx = 1.0f;
      }
      Renderer().DrawVertices(kPrimTriangleFan, TVertexSet::MakeKind0(quad, 4));
    } else {
      Square(-16, -16, 16, 16, TVec3(0, 0, -1));
    }
    End3d();
    const uint32_t pixel = At(Read(), 36, 28);
    for (int shift : {0, 8, 16}) {
      EXPECT_NEAR(Channel(pixel, shift), Channel(c.band, shift), 1) << std::hex << pixel;
    }
  }
}

// The cube map looked up by direction: for a normal inside each face, off
// its centre towards both other axes, and a light at a known angle from it,
// a ramp whose red grows by 4 a texel gives back N.L. A face the wrong way
// round or turned would turn the normal and change N.L.
TEST_F(GlLitPixelTest, CubeMapFacesAnswerTheirDirections) {
  std::vector<uint32_t> reds;
  for (uint32_t i = 0; i < 64; ++i) {
    reds.push_back(0xFF000000u | (i * 4) << 16);
  }
  UseToon(reds);
  // N.L at the centre of ramp texel 38, so that the cube's 8-bit texels
  // stay inside the texel.
  const float cosine = 38.5f / 64.0f;
  const float sine = std::sqrt(1.0f - cosine * cosine);
  const TVec3 axes[3] = {TVec3(1, 0, 0), TVec3(0, 1, 0), TVec3(0, 0, 1)};
  for (int face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    const float sign = face % 2 == 0 ? 1.0f : -1.0f;
    const TVec3& major = axes[face / 2];
    const TVec3& p = axes[(face / 2 + 1) % 3];
    const TVec3& q = axes[(face / 2 + 2) % 3];
    auto combine = [](const TVec3& a, float fa, const TVec3& b, float fb, const TVec3& c,
                      float fc) {
      return TVec3(a.x * fa + b.x * fb + c.x * fc, a.y * fa + b.y * fb + c.y * fc,
                   a.z * fa + b.z * fb + c.z * fc);
    };
    const TVec3 normal = Normalise(combine(major, sign, p, 0.5f, q, -0.3f));
    // A unit vector at right angles to the normal, leaning on p and q.
    const TVec3 lean = combine(p, 1.0f, q, 1.0f, normal, 0.0f);
    const float along = Dot(lean, normal);
    const TVec3 side = Normalise(combine(lean, 1.0f, normal, -along, normal, 0.0f));
    const TVec3 toLight = combine(normal, cosine, side, sine, normal, 0.0f);
    TLightState light;
    light.diffuse = Rgb(1, 1, 1);
    light.direction = TVec3(-toLight.x, -toLight.y, -toLight.z);
    Renderer().BackEnd().SetLight(0, light);
    Clear(0xFF000000u);
    Begin3d();
    Square(-16, -16, 16, 16, normal);
    End3d();
    EXPECT_NEAR(Channel(At(Read(), 36, 28), 16), 38 * 4, 1);
  }
}

}  // namespace
}  // namespace RE50
