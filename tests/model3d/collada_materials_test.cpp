// COLLADA images, effects and materials: texture names, samplers, shading
// and the entries a file leaves out.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>

#include "core/model3d/collada/collada_importer.h"
#include "core/render/effect_3d.h"
#include "core/render/render_state.h"
#include "core/render/texture.h"
#include "tests/model3d/collada_fixture.h"
#include "tests/model3d/geometry_fixture.h"
#include "tools/dae2l3d/dae_sample.h"

namespace RE50 {
namespace {

TEST(ColladaMaterials, TextureNamesKeepOnlyTheFileName) {
  struct TCase {
    const char* folder;
    const char* initFrom;
    const char* expected;
  } cases[] = {
      {"models/textures", "C:\\art\\maps\\wood.png", "models/textures/wood.png"},
      {"textures", "wood.png", "textures/wood.png"},
      {"textures", "./maps/wood.png", "textures/wood.png"},
  };
  for (const TCase& c : cases) EXPECT_STREQ(ColladaTextureName(c.folder, c.initFrom).CStr(), c.expected);
}

TEST(ColladaMaterials, SamplerTables) {
  EXPECT_EQ(ColladaFilterSetting("LINEAR_MIPMAP_LINEAR"), 1);
  EXPECT_EQ(ColladaFilterSetting("NEAREST"), 0);
  EXPECT_EQ(ColladaFilterSetting(""), 1);
  EXPECT_EQ(ColladaAddressSetting("WRAP"), 1);
  EXPECT_EQ(ColladaAddressSetting("MIRROR"), 2);
  EXPECT_EQ(ColladaAddressSetting("BORDER"), 0);
  EXPECT_EQ(ColladaAddressSetting("wrap"), 1);
}

TEST_F(GeometryTest, TheBoxMaterialsBecomeEffects) {
  TColladaImport import(SampleBoxDae());
  const std::shared_ptr<T3dEffect> wood = import.Effect("WoodMat");
  ASSERT_TRUE(wood);
  EXPECT_EQ(wood->shadeMode, kShadingSmooth);
  EXPECT_FLOAT_EQ(wood->material.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(wood->material.diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(wood->material.power, 20.0f);
  EXPECT_FLOAT_EQ(wood->material.ambient.g, 0.2f);
  EXPECT_EQ(wood->filter, 1);
  EXPECT_EQ(wood->addressU, 1);
  EXPECT_EQ(wood->addressV, 2);
  EXPECT_EQ(wood->cullMode, 1);
  ASSERT_TRUE(wood->texture);
  EXPECT_STREQ(wood->texture->GetName().CStr(), "models/textures/wood.png");
  EXPECT_EQ(import.Effect("wood-effect"), wood);

  const std::shared_ptr<T3dEffect> metal = import.Effect("MetalMat");
  ASSERT_TRUE(metal);
  EXPECT_EQ(metal->shadeMode, kShadingFlat);
  EXPECT_FLOAT_EQ(metal->material.diffuse.b, 0.7f);
  EXPECT_FLOAT_EQ(metal->material.power, 0.0f);
  EXPECT_EQ(metal->cullMode, 1);
  EXPECT_FALSE(metal->texture);
  EXPECT_FALSE(import.Effect("NoSuchMat"));
  EXPECT_TRUE(import.importer->Succeeded());
}

TEST_F(GeometryTest, EffectsAndMaterialsTheFileLeavesIncompleteAreSkipped) {
  const std::string text =
      "<COLLADA><library_effects>"
      "<effect id='no-technique'><profile_COMMON/></effect>"
      "<effect id='unknown'><profile_COMMON><technique><cel/></technique></profile_COMMON></effect>"
      "<effect id='blinn'><profile_COMMON>"
      "<newparam sid='s1'><surface/></newparam><newparam sid='smp'><sampler2D/></newparam>"
      "<technique><blinn><shininess/><diffuse><texture texture='smp'/></diffuse></blinn></technique>"
      "</profile_COMMON></effect>"
      "</library_effects><library_materials>"
      "<material id='bare'/><material id='lost'><instance_effect url='#nowhere'/></material>"
      "<material id='blinnMat'><instance_effect url='#blinn'/></material>"
      "</library_materials></COLLADA>";
  TColladaImport import(text);
  EXPECT_FALSE(import.Effect("no-technique"));
  EXPECT_FALSE(import.Effect("unknown"));
  EXPECT_FALSE(import.Effect("bare"));
  EXPECT_FALSE(import.Effect("lost"));
  const std::shared_ptr<T3dEffect> blinn = import.Effect("blinnMat");
  ASSERT_TRUE(blinn);
  EXPECT_FLOAT_EQ(blinn->material.power, 0.0f);
  // A sampler the file never defined: no texture, settings "no value".
  EXPECT_FALSE(blinn->texture);
  EXPECT_EQ(blinn->filter, -1);
  EXPECT_TRUE(log.Contains("ERROR: Collada effect no-technique has no technique; it is left out."));
  EXPECT_TRUE(log.Contains("ERROR: Collada effect unknown has no shading the engine knows; it is left out."));
  EXPECT_TRUE(log.Contains("ERROR: Collada material bare names no effect; it is left out."));
}

}  // namespace
}  // namespace RE50
