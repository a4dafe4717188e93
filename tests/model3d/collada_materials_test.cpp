// COLLADA images, effects and materials: texture names, samplers, shading
// and the entries a file leaves out.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/image/image_codecs.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/render/effect_3d.h"
#include "core/render/render_state.h"
#include "core/render/texture.h"
#include "tests/model3d/collada_fixture.h"
#include "tests/model3d/geometry_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tools/dae2l3d/dae_sample.h"

namespace RE50 {
namespace {

// Checks how the COLLADA importer turns images, effects and materials into engine effects. Texture
// paths are cut to a file name under a folder, and sampler strings become numeric settings.
// Shading and colours are read into the material, and incomplete entries are dropped with a logged
// error. Texture files that are missing or unreadable become opaque white. Most tests build a
// TColladaImport from XML text, look effects up with Effect by material or effect id, and read the
// error lines from the fixture's log.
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
  // Everything before the last slash or backslash is dropped and the rest is joined to the folder
  // with one slash, so "C:\art\maps\wood.png" in "models/textures" gives
  // "models/textures/wood.png".
  for (const TCase& c : cases) EXPECT_STREQ(ColladaTextureName(c.folder, c.initFrom).CStr(), c.expected);
}

TEST(ColladaMaterials, SamplerTables) {
  EXPECT_EQ(ColladaFilterSetting("LINEAR_MIPMAP_LINEAR"), 1);
  EXPECT_EQ(ColladaFilterSetting("NEAREST"), 0);
  // An empty filter string gives 1, the same value as linear mipmapping.
  EXPECT_EQ(ColladaFilterSetting(""), 1);
  EXPECT_EQ(ColladaAddressSetting("WRAP"), 1);
  EXPECT_EQ(ColladaAddressSetting("MIRROR"), 2);
  EXPECT_EQ(ColladaAddressSetting("BORDER"), 0);
  // Lower-case "wrap" gives the same 1 as "WRAP".
  EXPECT_EQ(ColladaAddressSetting("wrap"), 1);
}

TEST_F(GeometryTest, TheBoxMaterialsBecomeEffects) {
  TColladaImport import(SampleBoxDae());
  // Effect takes a material id here; it returns an empty pointer for an unknown id, as the end of
  // this test checks.
  const std::shared_ptr<T3dEffect> wood = import.Effect("WoodMat");
  ASSERT_TRUE(wood);
  EXPECT_EQ(wood->shadeMode, kShadingSmooth);
  EXPECT_FLOAT_EQ(wood->material.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(wood->material.diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(wood->material.power, 20.0f);
  EXPECT_FLOAT_EQ(wood->material.ambient.g, 0.2f);
  // These come from WoodMat's sampler: filter 1 (linear mipmapped), U address 1 (wrap) and V
  // address 2 (mirror), matching the sampler table test.
  EXPECT_EQ(wood->filter, 1);
  EXPECT_EQ(wood->addressU, 1);
  EXPECT_EQ(wood->addressV, 2);
  EXPECT_EQ(wood->cullMode, 1);
  ASSERT_TRUE(wood->texture);
  EXPECT_STREQ(wood->texture->GetName().CStr(), "models/textures/wood.png");
  // The effect id gives back the very object the material id gave, so both lookups share one
  // T3dEffect.
  EXPECT_EQ(import.Effect("wood-effect"), wood);

  const std::shared_ptr<T3dEffect> metal = import.Effect("MetalMat");
  ASSERT_TRUE(metal);
  EXPECT_EQ(metal->shadeMode, kShadingFlat);
  EXPECT_FLOAT_EQ(metal->material.diffuse.b, 0.7f);
  EXPECT_FLOAT_EQ(metal->material.power, 0.0f);
  EXPECT_EQ(metal->cullMode, 1);
  EXPECT_FALSE(metal->texture);
  // An unknown id yields an empty pointer without making the import fail, as the next line checks.
  EXPECT_FALSE(import.Effect("NoSuchMat"));
  EXPECT_TRUE(import.importer->Succeeded());
}

// Each entry lacks one piece: an effect with no technique, an effect whose shading is unknown
// ("cel"), a material with no instance_effect and a material whose effect does not exist. Only
// blinnMat is complete, and its sampler has an empty surface.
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
  // An empty shininess element reads as power 0.
  EXPECT_FLOAT_EQ(blinn->material.power, 0.0f);
  // A sampler the file never defined: no texture, settings "no value".
  EXPECT_FALSE(blinn->texture);
  // -1 is the filter value used when the sampler gave none.
  EXPECT_EQ(blinn->filter, -1);
  EXPECT_TRUE(log.Contains("ERROR: Collada effect no-technique has no technique; it is left out."));
  EXPECT_TRUE(log.Contains("ERROR: Collada effect unknown has no shading the engine knows; it is left out."));
  EXPECT_TRUE(log.Contains("ERROR: Collada material bare names no effect; it is left out."));
}

// Two images name one texture file that does not exist, a third one of a
// kind no codec reads: their effects keep a texture under the name, which
// is opaque white (the mesh shows in its material's colour, not hidden),
// and each missing file is logged once.
TEST_F(GeometryTest, MissingOrUnreadableTexturesGiveAWhitePlaceholderAndOneLogLine) {
  // Builds an effect whose lambert diffuse uses a sampler, whose sampler names a surface, and
  // whose surface names the image id passed in.
  auto effect = [](const char* id, const char* image) {
    return std::string("<effect id='") + id + "'><profile_COMMON>"
           "<newparam sid='" + id + "-surface'><surface type='2D'><init_from>" + image + "</init_from></surface>"
           "</newparam><newparam sid='" + id + "-sampler'><sampler2D><source>" + id + "-surface</source>"
           "</sampler2D></newparam><technique sid='t'><lambert><diffuse><texture texture='" + id +
           "-sampler'/></diffuse></lambert></technique></profile_COMMON></effect>";
  };
  // ghost1 and ghost2 both reduce to ghost.png in the same folder, while targa names a .tga file.
  const std::string text =
      "<COLLADA><library_images><image id='ghost1'><init_from>C:\\maps\\ghost.png</init_from></image>"
      "<image id='ghost2'><init_from>ghost.png</init_from></image>"
      "<image id='targa'><init_from>./skin.tga</init_from></image></library_images><library_effects>" +
      effect("a", "ghost1") + effect("b", "ghost2") + effect("c", "targa") + "</library_effects></COLLADA>";
  TColladaImport import(text);
  for (const char* id : {"a", "b", "c"}) {
    const std::shared_ptr<T3dEffect> lit = import.Effect(id);
    ASSERT_TRUE(lit) << id;
    // Even without a readable file, the effect keeps a texture object and its red diffuse value
    // stays 1.
    ASSERT_TRUE(lit->texture) << id;
    EXPECT_FLOAT_EQ(lit->material.diffuse.r, 1.0f) << id;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(lit->texture->Lock(pixels, pitch, 1)) << id;
    for (int32_t y = 0; y < 4; ++y) {
      // pitch is used as a count of 32-bit pixels per row, and every pixel of the 4 by 4 texture
      // must be 0xFFFFFFFF, which is opaque white.
      for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(pixels[y * pitch + x], 0xFFFFFFFFu) << id << " " << x << "," << y;
    }
    lit->texture->Unlock();
  }
  EXPECT_STREQ(import.Effect("a")->texture->GetName().CStr(), "models/textures/ghost.png");
  EXPECT_STREQ(import.Effect("c")->texture->GetName().CStr(), "models/textures/skin.tga");
  // ghost1 and ghost2 share one file name, yet the missing file is logged once, under the first
  // image that named it.
  EXPECT_EQ(log.Count("ERROR: Collada image ghost1: texture models/textures/ghost.png is missing or of a kind the "
                      "engine does not read; its meshes draw untextured."),
            1);
  EXPECT_EQ(log.Count("ERROR: Collada image targa: texture models/textures/skin.tga is missing or of a kind the "
                      "engine does not read; its meshes draw untextured."),
            1);
}

// Exporters write ".PNG" and ".JPG": such a file is read as its kind.
TEST_F(GeometryTest, UpperCaseImageExtensionsAreReadAsTheirKind) {
  const std::string folder = MakeScratchFolder("re50_upper");
  ASSERT_FALSE(folder.empty());
  // "::" names a file below the working folder rather than in the index.
  const std::filesystem::path saved = std::filesystem::current_path();
  // Relative file names written below resolve inside the scratch folder, because the working
  // folder changes to it.
  std::filesystem::current_path(folder);
  // 16 pixels make one 4 by 4 image.
  const std::vector<uint32_t> blue(16, 0xFF2040E0u);
  struct TCase {
    const char* file;
    bool jpeg;
  } cases[] = {{"PAINT.PNG", false}, {"Paint.Jpg", true}};
  for (const TCase& c : cases) {
    std::vector<uint8_t> bytes;
    // 16 is the row size in bytes: 4 pixels of 4 bytes each.
    ASSERT_TRUE(c.jpeg ? EncodeJpeg(blue.data(), 4, 4, 16, 1.0f, bytes) : EncodePng(blue.data(), 4, 4, 16, bytes));
    std::ofstream(c.file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const std::shared_ptr<TTexture> texture = TTexture::Get((std::string("::") + c.file).c_str());
    ASSERT_TRUE(texture) << c.file;
    // EnsureReady makes the load happen now, so the load state and width below are final.
    texture->EnsureReady();
    EXPECT_EQ(texture->GetLoadState(), kAssetLoaded) << c.file;
    EXPECT_EQ(texture->GetWidth(), 4u) << c.file;
  }
  // The old working folder comes back before the scratch folder is removed, so later tests resolve
  // paths from where they started.
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace RE50
