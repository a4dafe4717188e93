// COLLADA files as the engine loads them: after the engine's own start-up,
// names ending in ".dae" reach a TDaeFile through the "dae" asset kind, which
// imports the file, registers its meshes and reports broken files once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/model3d/collada/dae_file.h"
#include "core/model3d/container_file.h"
#include "core/model3d/mesh.h"
#include "tests/ui/ui_harness.h"
#include "tools/dae2l3d/dae_sample.h"

namespace RE50 {
namespace {

std::string Repeat(const char* text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

class DaeEngineTest : public UiTest {
 protected:
  void WriteDae(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((AssetsFolder() / name).parent_path());
    WriteFile(AssetsFolder() / name, text);
  }
  TAssetManager& Assets() { return *GetAssetManager(); }
  long LogCount(const std::string& message) const {
    const std::vector<std::string> lines = Log();
    return std::count(lines.begin(), lines.end(), message);
  }
};

TEST_F(DaeEngineTest, ADaeNameImportsTheFileAndRegistersItsMeshes) {
  WriteDae("models/box.dae", SampleBoxDae());
  std::shared_ptr<TContainerFile> box = LoadContainerFile("::assets/models/box.dae", true);
  ASSERT_TRUE(box);
  EXPECT_STREQ(box->GetClassName(), "TDaeFile");
  EXPECT_EQ(box->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(box->GetMeshes().Size(), 2u);
  EXPECT_TRUE(box->GetCameras().IsEmpty());
  std::shared_ptr<TMesh> cube = box->FindMesh("Cube");
  ASSERT_TRUE(cube);
  // Both meshes carry the geometry id; the container's key holds the last.
  EXPECT_EQ(Assets().FindAsset("::assets/models/box<Cube>"), box->GetMeshes().Back());
  EXPECT_EQ(Assets().LoadAsset("::assets/models/box.dae<Cube>", true, false), cube);
  // A second load imports nothing again.
  EXPECT_EQ(LoadContainerFile("::assets/models/box.dae", true), box);
  EXPECT_EQ(box->GetMeshes().Size(), 2u);
}

TEST_F(DaeEngineTest, BrokenFilesFailOnceWithTheirMessage) {
  struct TCase {
    const char* name;
    std::string text;
    const char* message;
    int32_t state;
  } cases[] = {
      {"models/lower.dae", "<collada/>", "ERROR: Collada File ::assets/models/lower.dae missing 'COLLADA' element.",
       kAssetFailed},
      {"models/empty.dae", "not xml", "ERROR: Collada File ::assets/models/empty.dae has no root element.",
       kAssetFailed},
      {"models/deep.dae", "<COLLADA>" + Repeat("<a>", 100000) + Repeat("</a>", 100000) + "</COLLADA>",
       "ERROR: Collada File ::assets/models/deep.dae has no root element.", kAssetFailed},
      {"models/cut.dae", "<COLLADA><asset>", "ERROR: Collada File ::assets/models/cut.dae has no root element.",
       kAssetFailed},
      {"models/asset.dae", "<COLLADA><asset><up_axis>Z_UP</up_axis></asset></COLLADA>", nullptr, kAssetLoaded},
  };
  for (const TCase& c : cases) {
    WriteDae(c.name, c.text);
    const std::string path = std::string("::assets/") + c.name;
    std::shared_ptr<TContainerFile> file = LoadContainerFile(path.c_str(), true);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->GetLoadState(), c.state) << c.name;
    EXPECT_TRUE(file->GetMeshes().IsEmpty()) << c.name;
    if (c.message) {
      EXPECT_EQ(LogCount(c.message), 1) << c.name;
    }
  }
  std::shared_ptr<TDaeFile> missing = std::make_shared<TDaeFile>("::assets/models/missing.dae");
  EXPECT_FALSE(missing->Load());
  EXPECT_FALSE(missing->Load());
  EXPECT_EQ(missing->GetLoadState(), kAssetFailed);
  EXPECT_EQ(LogCount("ERROR: Collada File ::assets/models/missing.dae cannot be opened."), 1);
}

}  // namespace
}  // namespace RE50
