// The back end's 3D path (lit vertices, lights and material, wireframe, the
// toon set-up, texture stages and the normalisation cube map), seen through
// the recording device.
#include <gtest/gtest.h>

#include <cmath>

#include "core/log/dx_error_text.h"
#include "platform/host/gfx/recording_gfx_device.h"
#include "platform/renderer/pixel_texture.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/render/render_fixture.h"

namespace RE50 {
namespace {

class Render3dTest : public RecordingRendererTest {
 protected:
  // One lit triangle straight to the back end.
  void DrawLit() {
    TLitVertex vertices[3];
    BackEnd().DrawVertices(kPrimTriangleList, TVertexSet::MakeKind0(vertices, 3));
  }
  void DrawColored() {
    TColorVertex vertices[3];
    BackEnd().DrawVertices(kPrimTriangleList, TVertexSet::MakeKind2(vertices, 3));
  }
  // The calls of the lights, material and fill mode, in order.
  std::vector<std::string> LightingCalls() {
    std::vector<std::string> result;
    for (const std::string& call : device.Calls()) {
      for (const char* prefix : {"Light", "Material", "RS 8=", "RS 137=", "RS 139="}) {
        if (call.rfind(prefix, 0) == 0) result.push_back(call);
      }
    }
    return result;
  }
  static void ExpectVec4(const TVec4& actual, const TVec4& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
  }
};

TLightState PointLight() {
  TLightState light;
  light.type = 1;
  light.position = TVec3(1.0f, 2.0f, 3.0f);
  light.range = 100.0f;
  light.attenuation1 = 0.5f;
  return light;
}

TEST_F(Render3dTest, LitDrawSendsLightsAndMaterialOnceAndLightsTheDraw) {
  TMaterial material;
  material.diffuse = TColor(0.5f, 0.5f, 0.5f, 1.0f);
  BackEnd().SetMaterial(material);
  BackEnd().SetAmbient(TColor(0.2f, 0.2f, 0.2f, 1.0f));
  BackEnd().SetLight(1, PointLight());  // light 0 becomes a default light
  device.ClearCalls();
  DrawLit();
  const std::vector<std::string> first = {"RS 139=4281545523", "Light 0 on", "Light 0 type=3",
                                          "Light 1 on",        "Light 1 type=1", "Material",
                                          "RS 137=1"};
  EXPECT_EQ(LightingCalls(), first);
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].format, kFormatLit);
  EXPECT_EQ(device.Draws()[0].stride, 32u);
  ASSERT_NE(device.GetLight(1), nullptr);
  EXPECT_FLOAT_EQ(device.GetLight(1)->falloff, 1.0f);
  EXPECT_FLOAT_EQ(device.GetLight(1)->attenuation1, 0.5f);
  EXPECT_FLOAT_EQ(device.GetMaterial().diffuse.r, 0.5f);

  // The same again sends nothing; a light switched off goes off alone.
  device.ClearCalls();
  DrawLit();
  EXPECT_TRUE(LightingCalls().empty());
  TLightState off = PointLight();
  off.enabled = false;
  BackEnd().SetLight(1, off);
  DrawLit();
  EXPECT_EQ(LightingCalls(), std::vector<std::string>{"Light 1 off"});
  EXPECT_FALSE(device.IsLightEnabled(1));
  // A 2D draw switches the device's lighting off.
  device.ClearCalls();
  DrawColored();
  EXPECT_EQ(LightingCalls(), std::vector<std::string>{"RS 137=0"});
}

TEST_F(Render3dTest, LightTheDeviceRefusesIsLoggedAndSwitchedOff) {
  struct Case {
    const char* name;
    int32_t type;
    float attenuation0;
    TVec3 direction;
  };
  const Case cases[] = {
      {"point light without attenuation", 1, 0.0f, TVec3(0, 0, 1)},
      {"directional light without direction", 0, 1.0f, TVec3(0, 0, 0)},
      {"unknown type", 7, 1.0f, TVec3(0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLightState light;
    light.type = c.type;
    light.attenuation0 = c.attenuation0;
    light.direction = c.direction;
    light.range = 10.0f;
    BackEnd().SetLight(0, light);
    device.ClearCalls();
    DrawLit();
    const std::vector<std::string> expected = {"Light 0 on", "Light 0 type=" +
                                               std::to_string(c.type == 0 ? 3 : c.type == 1 ? 1 : 0),
                                               "Light 0 off"};
    EXPECT_EQ(device.CallsStartingWith("Light"), expected);
    EXPECT_FALSE(device.IsLightEnabled(0));
    EXPECT_EQ(device.Draws().size(), 1u);  // the draw goes on without the light
  }
  int errors = 0;
  for (const std::string& line : log.Lines()) {
    errors += line.rfind("DX Error: D3DERR_INVALIDCALL", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(errors, 3);
}

TEST_F(Render3dTest, LightNumbersOutsideTheDevicesLightsAreRefusedOnce) {
  BackEnd().SetLight(8, PointLight());
  BackEnd().SetLight(-1, PointLight());
  BackEnd().SetLight(1000000, PointLight());
  EXPECT_TRUE(BackEnd().GetPendingState().lights.empty());
  EXPECT_EQ(log.Count("TRendererImpl::SetLight: light 8 is not one of the device's 8 lights"), 1);
  EXPECT_EQ(log.Lines().size(), 1u);
  BackEnd().SetLight(7, PointLight());
  EXPECT_EQ(BackEnd().GetPendingState().lights.size(), 8u);
}

TEST_F(Render3dTest, ResetBeginsSwitchesThePendingLightsOffAndSendsThemAgain) {
  BackEnd().SetLight(0, PointLight());
  BackEnd().SetLight(1, PointLight());
  DrawLit();
  device.ClearCalls();
  BackEnd().OnDeviceEvent(1);
  EXPECT_EQ(LightingCalls(), (std::vector<std::string>{"Light 0 off", "Light 1 off"}));
  BackEnd().OnDeviceEvent(0);
  device.ClearCalls();
  DrawLit();
  EXPECT_EQ(device.CallsStartingWith("Light").size(), 4u);
  EXPECT_TRUE(device.IsLightEnabled(0));
  EXPECT_TRUE(device.IsLightEnabled(1));
}

TEST_F(Render3dTest, WireframeModesSetTheFillAndTheOneDrawModeGivesItBack) {
  struct Case {
    int32_t mode;
    std::vector<std::string> calls;  // fill mode calls around one lit draw, then a 2D draw
  };
  const Case cases[] = {
      {kShadingWireframe, {"RS 8=2"}},
      {kShadingWireframeOnce, {"RS 8=2", "RS 8=3", "RS 8=3"}},
      {5, {"RS 8=2"}},  // a mode without a meaning draws wireframe too
      {kShadingSmooth, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    BackEnd().SetShadingMode(c.mode);
    device.ClearCalls();
    DrawLit();
    DrawColored();
    EXPECT_EQ(device.CallsStartingWith("RS 8="), c.calls);
  }
  EXPECT_EQ(device.Draws().size(), 2u);
}

TEST_F(Render3dTest, OneDrawWireframeSwitchesAntialiasedLinesOff) {
  BackEnd().SetShadingMode(kShadingWireframeOnce);
  device.ClearCalls();
  DrawLit();
  const std::vector<std::string>& calls = device.Calls();
  const auto draw = std::find(calls.begin(), calls.end(), "Draw 4 prims=1");
  ASSERT_NE(draw, calls.end());
  EXPECT_EQ(std::vector<std::string>(draw + 1, calls.end()),
            (std::vector<std::string>{"RS 8=3", "RS 176=0"}));
}

TEST_F(Render3dTest, ToonSetUpSendsTheProgramItsConstantsAndItsThreeTextures) {
  TMat4 world;
  world.rows[0] = TVec4(2.0f, 0.0f, 0.0f, 0.0f);
  world.rows[3] = TVec4(1.0f, 2.0f, 3.0f, 1.0f);
  TMat4 view;
  view.rows[3] = TVec4(0.0f, 0.0f, 5.0f, 1.0f);
  TMat4 projection;
  projection.rows[2] = TVec4(0.0f, 0.0f, 0.5f, 1.0f);
  BackEnd().SetWorldMatrix(world);
  BackEnd().SetViewMatrix(view);
  BackEnd().SetProjectionMatrix(projection);
  TLightState light;
  light.direction = TVec3(0.0f, -1.0f, 0.5f);
  light.diffuse = TColor(0.9f, 0.8f, 0.7f, 1.0f);
  BackEnd().SetLight(0, light);
  TMaterial material;
  material.diffuse = TColor(0.25f, 0.5f, 0.75f, 1.0f);
  BackEnd().SetMaterial(material);
  auto texture = TPixelTexture::Create(4, 4, true, false);
  auto ramp = TPixelTexture::Create(8, 1, false, false);
  BackEnd().SetBoundTexture(texture);
  BackEnd().SetShadingTexture(ramp);
  BackEnd().SetFilter(1);
  BackEnd().SetShadingMode(kShadingToon);
  device.ClearCalls();
  DrawLit();

  ASSERT_EQ(device.Draws().size(), 1u);
  const TRecordedDraw& draw = device.Draws()[0];
  EXPECT_EQ(draw.program, kProgramToon);
  EXPECT_EQ(draw.format, kFormatLit);
  EXPECT_EQ(draw.textures[0], BackEnd().GetCubeMap());
  EXPECT_EQ(draw.textures[2], ramp->GetDeviceTexture());
  EXPECT_EQ(draw.textures[3], texture->GetDeviceTexture());
  ASSERT_NE(BackEnd().GetCubeMap(), nullptr);

  // c0-c3: world x view x projection, transposed.
  const TMat4 wvp = TMat4::Multiply(TMat4::Multiply(world, view), projection).Transposed();
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectVec4(device.GetShaderConstant(kVertexConstants, i), wvp.rows[i]);
  }
  // c4-c6: the inverse world's rows (the x scale of 2 becomes 0.5).
  ExpectVec4(device.GetShaderConstant(kVertexConstants, 4), TVec4(0.5f, 0, 0, 0));
  ExpectVec4(device.GetShaderConstant(kVertexConstants, 5), TVec4(0, 1, 0, 0));
  ExpectVec4(device.GetShaderConstant(kVertexConstants, 6), TVec4(0, 0, 1, 0));
  // c7, c8: light 0's direction reversed, w 1.
  ExpectVec4(device.GetShaderConstant(kVertexConstants, 7), TVec4(0.0f, 1.0f, -0.5f, 1.0f));
  ExpectVec4(device.GetShaderConstant(kVertexConstants, 8), TVec4(0.0f, 1.0f, -0.5f, 1.0f));
  // Pixel c2: the material's diffuse with alpha 0.4; c3: light 0's diffuse.
  ExpectVec4(device.GetShaderConstant(kPixelConstants, 2), TVec4(0.25f, 0.5f, 0.75f, 0.4f));
  ExpectVec4(device.GetShaderConstant(kPixelConstants, 3), TVec4(0.9f, 0.8f, 0.7f, 1.0f));

  // Stage 3 modulates, samples wrapped and linear; sampler 0 follows the filter.
  for (const char* call : {"TSS 3 1=4", "TSS 3 4=2", "TSS 3 5=2", "SS 3 1=1", "SS 3 2=1",
                           "SS 3 5=2", "SS 3 6=2", "SS 0 5=2", "SS 0 6=2"}) {
    EXPECT_EQ(device.CallsStartingWith(call).size(), 1u) << call;
  }
}

TEST_F(Render3dTest, ToonWithoutALightHasZeroDirectionsAndColour) {
  BackEnd().SetShadingMode(kShadingToon);
  DrawLit();
  for (uint32_t i : {7u, 8u}) {
    ExpectVec4(device.GetShaderConstant(kVertexConstants, i), TVec4());
  }
  ExpectVec4(device.GetShaderConstant(kPixelConstants, 3), TVec4());
}

// The toon set-up puts the cube map on stage 0: the next draw sends its
// texture again, also when it is the texture that was bound before, or none.
TEST_F(Render3dTest, DrawAfterToonPutsItsTextureBackOnStageZero) {
  auto texture = TPixelTexture::Create(4, 4, true, false);
  for (const std::shared_ptr<TTexture>& bound : {std::shared_ptr<TTexture>(texture),
                                                 std::shared_ptr<TTexture>()}) {
    SCOPED_TRACE(bound ? "a texture" : "no texture");
    BackEnd().SetBoundTexture(bound);
    BackEnd().SetShadingMode(kShadingToon);
    DrawLit();
    ASSERT_EQ(device.GetTexture(0), BackEnd().GetCubeMap());
    BackEnd().SetShadingMode(kShadingSmooth);
    device.ClearCalls();
    DrawColored();
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].texture, bound ? texture->GetDeviceTexture() : nullptr);
    EXPECT_EQ(device.Draws()[0].program, kProgramFixed);
    // Only once: the draw after that sends nothing for stage 0.
    device.ClearCalls();
    DrawColored();
    EXPECT_TRUE(device.CallsStartingWith("Texture 0").empty());
  }
}

TEST_F(Render3dTest, TextureStagesGrowWithDefaultsAndReachNoDevice) {
  TTextureStage used;
  used.used = true;
  device.ClearCalls();
  BackEnd().SetTextureStage(2, used);
  BackEnd().SetTextureStage(8, used);
  BackEnd().SetTextureStage(-1, used);
  const std::vector<TTextureStage>& stages = BackEnd().GetPendingState().stages;
  ASSERT_EQ(stages.size(), 3u);
  EXPECT_FALSE(stages[0].used);
  EXPECT_FALSE(stages[1].used);
  EXPECT_TRUE(stages[2].used);
  DrawLit();
  EXPECT_TRUE(device.CallsStartingWith("TSS 1").empty());
  EXPECT_TRUE(device.CallsStartingWith("TSS 2").empty());
}

// Texels of the faces by the direction they stand for: each texel is the
// unit vector through its centre, in Direct3D's face orientation.
TEST_F(Render3dTest, CubeMapFacesHoldTheDirectionsThroughTheirTexels) {
  TGfxTexture* cube = BackEnd().GetCubeMap();
  ASSERT_NE(cube, nullptr);
  ASSERT_TRUE(cube->IsCube());
  ASSERT_EQ(cube->Width(), 128);
  std::vector<uint32_t> pixels;
  cube->ReadPixels(pixels);
  ASSERT_EQ(pixels.size(), 6u * 128 * 128);
  const float e = 127.0f / 128.0f;  // the corner texels' centres
  struct Case {
    int face;
    int x;
    int y;
    TVec3 direction;
  };
  const Case cases[] = {
      {0, 0, 0, TVec3(1, e, e)},       // +x: s runs to -z, t to -y
      {0, 127, 127, TVec3(1, -e, -e)},
      {1, 0, 0, TVec3(-1, e, -e)},     // -x: s to +z
      {2, 0, 0, TVec3(-e, 1, -e)},     // +y: s to +x, t to +z
      {2, 127, 0, TVec3(e, 1, -e)},
      {3, 0, 0, TVec3(-e, -1, e)},     // -y: t to -z
      {4, 0, 127, TVec3(-e, -e, 1)},   // +z: s to +x, t to -y
      {5, 0, 0, TVec3(e, e, -1)},      // -z: s to -x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face * 1000 + c.y * 128 + c.x);
    const uint32_t texel = pixels[(static_cast<size_t>(c.face) * 128 + c.y) * 128 + c.x];
    const float length = std::sqrt(c.direction.x * c.direction.x +
                                   c.direction.y * c.direction.y + c.direction.z * c.direction.z);
    const float expected[3] = {c.direction.x / length, c.direction.y / length,
                               c.direction.z / length};
    for (int i = 0; i < 3; ++i) {
      const float stored = static_cast<float>((texel >> (16 - 8 * i)) & 0xFF);
      EXPECT_NEAR(stored, (expected[i] + 1.0f) * 0.5f * 255.0f, 0.51f) << i;
    }
  }
}

TEST_F(Render3dTest, CubeMapLivesFromResetDoneToLossOrDestruction) {
  TGfxTexture* first = BackEnd().GetCubeMap();
  ASSERT_NE(first, nullptr);
  // A second reset without a loss keeps it and does not load its faces again.
  std::vector<uint32_t> before;
  first->ReadPixels(before);
  first->WriteFacePixels(0, 0, 0, 1, 1, std::vector<uint32_t>{0x12345678u}.data(), 1);
  BackEnd().OnDeviceEvent(1);
  BackEnd().OnDeviceEvent(0);
  EXPECT_EQ(BackEnd().GetCubeMap(), first);
  std::vector<uint32_t> after;
  first->ReadPixels(after);
  EXPECT_EQ(after[0], 0x12345678u);
  // Lost: gone; the next reset makes it again, whole.
  BackEnd().OnDeviceEvent(4);
  EXPECT_EQ(BackEnd().GetCubeMap(), nullptr);
  BackEnd().OnDeviceEvent(1);
  BackEnd().OnDeviceEvent(0);
  ASSERT_NE(BackEnd().GetCubeMap(), nullptr);
  BackEnd().GetCubeMap()->ReadPixels(after);
  EXPECT_EQ(after, before);
  // A reset-done that follows no reset-begins makes nothing.
  BackEnd().OnDeviceEvent(3);
  EXPECT_EQ(BackEnd().GetCubeMap(), nullptr);
  BackEnd().OnDeviceEvent(0);
  EXPECT_EQ(BackEnd().GetCubeMap(), nullptr);
}

}  // namespace
}  // namespace RE50
