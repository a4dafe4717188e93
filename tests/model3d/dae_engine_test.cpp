// COLLADA files as the engine loads them: after the engine's own start-up,
// names ending in ".dae" reach a TDaeFile through the "dae" asset kind, which
// imports the file, registers its meshes and reports broken files once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/image/image_codecs.h"
#include "core/files/xml_document.h"
#include "core/model3d/collada/dae_file.h"
#include "core/model3d/container_file.h"
#include "core/model3d/mesh.h"
#include "core/model3d/model.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/tasks/clock.h"
#include "tests/model3d/dae_texts.h"
#include "tests/model3d/geometry_fixture.h"
#include "tests/ui/ui_harness.h"
#include "tools/dae2l3d/dae_converter.h"
#include "tools/dae2l3d/dae_sample.h"

namespace RE50 {
namespace {

// A count of zero or less gives an empty string.
std::string Repeat(const char* text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

class DaeEngineTest : public UiTest {
 protected:
  // Writes the text as raw bytes, which is also how PNG and serialized L3D data are stored here.
  void WriteDae(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((AssetsFolder() / name).parent_path());
    WriteFile(AssetsFolder() / name, text);
  }
  TAssetManager& Assets() { return *GetAssetManager(); }
  // Counts whole log lines equal to the message, so a message printed twice counts two.
  long LogCount(const std::string& message) const {
    const std::vector<std::string> lines = Log();
    return std::count(lines.begin(), lines.end(), message);
  }
  // The file's first model drawn on the recording device with the file's
  // first animation at the time: the positions of every draw.
  std::vector<std::vector<TVec3>> DrawAt(TContainerFile& file, uint32_t milliseconds) {
    std::shared_ptr<TModel> model = file.GetModels().Front();
    // A fresh clock for each call, so each draw's time is set from the start rather than added to
    // an earlier one.
    const std::shared_ptr<TClock> clock = TClock::Create();
    TZtLinkList<std::shared_ptr<TAnimationInstance>> instances;
    instances.PushBack(std::make_shared<TWeightedAnimationInstance>(file.GetAnimations().Front(), clock));
    // The instance shares this clock, so the time set here is the one the draw below sees.
    clock->SetTime(milliseconds);
    TRenderer& renderer = TRenderer::Instance();
    EXPECT_TRUE(renderer.BeginDraw());
    EXPECT_TRUE(renderer.Begin3d());
    // Earlier recorded calls are cleared, so only this model's draws are returned.
    Device().ClearCalls();
    model->Render(model->GetMeshList(), instances, TMat4());
    renderer.End3d();
    renderer.EndDraw(false);
    std::vector<std::vector<TVec3>> draws;
    for (const TRecordedDraw& draw : Device().Draws()) {
      std::vector<TVec3>& positions = draws.emplace_back();
      // The first 12 bytes of each vertex are read as its x, y and z: a 32-byte stride over 64
      // bytes gives two positions, and a stride below 12 gives an empty list for that draw.
      for (size_t at = 0; draw.stride >= 12 && at + draw.stride <= draw.vertices.size(); at += draw.stride) {
        float xyz[3];
        std::memcpy(xyz, draw.vertices.data() + at, sizeof(xyz));
        positions.emplace_back(xyz[0], xyz[1], xyz[2]);
      }
    }
    return draws;
  }
};

// Takes the first model to be a skinned model without checking.
std::shared_ptr<TSkinnedModel> FirstModel(TContainerFile& file) {
  return std::static_pointer_cast<TSkinnedModel>(file.GetModels().Front());
}

// A dynamic cast, so a first entry whose mesh is not a skin gives null, which the callers assert
// against.
std::shared_ptr<TSkinMesh> FirstSkin(TModel& model) {
  TModel::TMeshList::TIteratorHolder it;
  model.GetMeshList().Begin(it);
  return std::dynamic_pointer_cast<TSkinMesh>(it->Get().mesh);
}

TEST_F(DaeEngineTest, ADaeNameImportsTheFileAndRegistersItsMeshes) {
  WriteDae("models/box.dae", SampleBoxDae());
  std::shared_ptr<TContainerFile> box = LoadContainerFile("::assets/models/box.dae", true);
  ASSERT_TRUE(box);
  // A ".dae" name gives a TDaeFile, the COLLADA kind of container.
  EXPECT_STREQ(box->GetClassName(), "TDaeFile");
  EXPECT_EQ(box->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(box->GetMeshes().Size(), 2u);
  EXPECT_TRUE(box->GetCameras().IsEmpty());
  std::shared_ptr<TMesh> cube = box->FindMesh("Cube");
  ASSERT_TRUE(cube);
  // Both meshes carry the geometry id; the container's key holds the last.
  EXPECT_EQ(Assets().FindAsset("::assets/models/box<Cube>"), box->GetMeshes().Back());
  // The sub-asset lookup through the file name answers what FindMesh answers, which need not be
  // the mesh the registry key holds.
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
  // The deep and the cut-off texts are reported just as text that is not XML is; the file with
  // only an asset part loads with no meshes and logs nothing.
  for (const TCase& c : cases) {
    WriteDae(c.name, c.text);
    const std::string path = std::string("::assets/") + c.name;
    std::shared_ptr<TContainerFile> file = LoadContainerFile(path.c_str(), true);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->GetLoadState(), c.state) << c.name;
    EXPECT_TRUE(file->GetMeshes().IsEmpty()) << c.name;
    if (c.message) {
      // Each broken file's message appears exactly once in the log.
      EXPECT_EQ(LogCount(c.message), 1) << c.name;
    }
  }
  // Made directly, so the second Load runs on the same object and must not open the file again or
  // log a second time.
  std::shared_ptr<TDaeFile> missing = std::make_shared<TDaeFile>("::assets/models/missing.dae");
  EXPECT_FALSE(missing->Load());
  EXPECT_FALSE(missing->Load());
  EXPECT_EQ(missing->GetLoadState(), kAssetFailed);
  EXPECT_EQ(LogCount("ERROR: Collada File ::assets/models/missing.dae cannot be opened."), 1);
}

TEST_F(DaeEngineTest, TheRigImportsAsASkinnedModelThatBendsWhenDrawn) {
  WriteDae("models/rig.dae", SampleRigDae());
  std::shared_ptr<TContainerFile> rig = LoadContainerFile("::assets/models/rig.dae", true);
  ASSERT_TRUE(rig);
  ASSERT_EQ(rig->GetLoadState(), kAssetLoaded);
  ASSERT_EQ(rig->GetModels().Size(), 1u);
  ASSERT_EQ(rig->GetAnimations().Size(), 1u);
  // The plain mesh and the skinned mesh that wraps it.
  EXPECT_EQ(rig->GetMeshes().Size(), 2u);
  // All four objects are registered under the base name without ".dae": the plain mesh, the skin,
  // the scene's model and the animation.
  for (const char* name : {"<Tube>", "<TubeSkin>", "<RigScene>", "<animation>"}) {
    EXPECT_TRUE(Assets().FindAsset((std::string("::assets/models/rig") + name).c_str())) << name;
  }
  EXPECT_EQ(Assets().LoadAsset("::assets/models/rig.dae<RigScene>", true, false), rig->GetModels().Front());

  const auto still = DrawAt(*rig, 0);
  // Drawn at 0 ms and at 500 ms with the file's first animation.
  const auto bent = DrawAt(*rig, 500);
  ASSERT_EQ(still.size(), bent.size());
  ASSERT_FALSE(still.empty());
  // The first draw holds the tube's 56 vertices.
  ASSERT_EQ(still[0].size(), 56u);
  auto vertexAt = [&](const TVec3& position) {
    for (size_t i = 0; i < still[0].size(); ++i) {
      const TVec3 d = still[0][i] - position;
      // A squared distance below 1e-8 is a distance below 1e-4.
      if (d.Dot(d) < 1e-8f) return i;
    }
    // Reports the miss but returns index 0, so the test goes on to its other checks.
    ADD_FAILURE() << "no vertex at " << position.x << " " << position.y << " " << position.z;
    return size_t{0};
  };
  // Keys play evenly spaced: half a second into the three keys is half way
  // from the quarter turn back to straight. The top ring turns 45 degrees
  // about the elbow at (0, 1, 0); the bottom ring stays.
  const size_t top = vertexAt(TVec3(0.3f, 2, 0));
  const size_t bottom = vertexAt(TVec3(0.3f, 0, 0));
  // The top vertex lies at (0.3, 1, 0) from the elbow; turned 45 degrees it becomes (0.3 - 1) x
  // 0.7071 = -0.494975 and (0.3 + 1) x 0.7071 = 0.919239, and adding the elbow's y of 1 gives
  // 1.919239.
  ExpectNear(bent[0][top], TVec3(-0.494975f, 1.919239f, 0), 1e-4f);
  ExpectNear(bent[0][bottom], TVec3(0.3f, 0, 0), 1e-5f);
}

TEST_F(DaeEngineTest, TheConvertedRigLoadsBackTheSame) {
  const std::string text = SampleRigDae();
  WriteDae("models/rig.dae", text);
  RuZadidIzu::L3dFile converted;
  bool imported = false;
  TString reason;
  // No notes list is passed here; the import flag must still come back set.
  ASSERT_TRUE(ConvertDaeText(text, "rig.dae", converted, imported, reason));
  EXPECT_TRUE(imported);
  WriteDae("models/converted.l3d", converted.SerializeAsString());

  // The same rig is loaded both from its COLLADA text and from its converted L3D file, and each
  // part is compared.
  std::shared_ptr<TContainerFile> dae = LoadContainerFile("::assets/models/rig.dae", true);
  std::shared_ptr<TContainerFile> l3d = LoadContainerFile("::assets/models/converted.l3d", true);
  ASSERT_TRUE(dae && l3d);
  ASSERT_EQ(l3d->GetLoadState(), kAssetLoaded);
  ASSERT_EQ(l3d->GetModels().Size(), 1u);
  ASSERT_EQ(l3d->GetAnimations().Size(), 1u);

  const std::vector<TBone>& daeBones = FirstModel(*dae)->GetSkeleton()->GetBones();
  const std::vector<TBone>& l3dBones = FirstModel(*l3d)->GetSkeleton()->GetBones();
  // Bones must agree in order, joint name, node, parent index and bind matrix.
  ASSERT_EQ(l3dBones.size(), daeBones.size());
  for (size_t i = 0; i < daeBones.size(); ++i) {
    EXPECT_EQ(l3dBones[i].GetJointName(), daeBones[i].GetJointName());
    EXPECT_EQ(l3dBones[i].GetNodeId(), daeBones[i].GetNodeId());
    EXPECT_EQ(l3dBones[i].GetParentIndex(), daeBones[i].GetParentIndex());
    ExpectNear(l3dBones[i].GetBindMatrix(), daeBones[i].GetBindMatrix());
  }

  const std::shared_ptr<TSkinMesh> daeSkin = FirstSkin(*FirstModel(*dae));
  const std::shared_ptr<TSkinMesh> l3dSkin = FirstSkin(*FirstModel(*l3d));
  ASSERT_TRUE(daeSkin && l3dSkin);
  EXPECT_EQ(l3dSkin->name, daeSkin->name);
  EXPECT_EQ(l3dSkin->GetBoneNames(), daeSkin->GetBoneNames());
  ASSERT_EQ(l3dSkin->GetSkinVertices().size(), daeSkin->GetSkinVertices().size());
  for (size_t v = 0; v < daeSkin->GetSkinVertices().size(); ++v) {
    for (int k = 0; k < TSkinVertex::kMaxInfluences; ++k) {
      const TSkinVertex& a = daeSkin->GetSkinVertices()[v];
      const TSkinVertex& b = l3dSkin->GetSkinVertices()[v];
      EXPECT_EQ(b.slots[k], a.slots[k]) << v;
      // Influence slots and weights are compared exactly, without a tolerance.
      EXPECT_EQ(b.weights[k], a.weights[k]) << v;
    }
  }
  TModel::TMeshList::TIteratorHolder daeEntry;
  TModel::TMeshList::TIteratorHolder l3dEntry;
  FirstModel(*dae)->GetMeshList().Begin(daeEntry);
  FirstModel(*l3d)->GetMeshList().Begin(l3dEntry);
  EXPECT_EQ(l3dEntry->Get().nodeId, daeEntry->Get().nodeId);
  EXPECT_TRUE(l3dEntry->Get().effect);

  const auto& daeChannels =
      std::static_pointer_cast<TSkeletalAnimation>(dae->GetAnimations().Front())->GetChannels();
  const auto& l3dChannels =
      std::static_pointer_cast<TSkeletalAnimation>(l3d->GetAnimations().Front())->GetChannels();
  // Each animation channel must name the same node and hold the same keys.
  ASSERT_EQ(l3dChannels.size(), daeChannels.size());
  for (size_t c = 0; c < daeChannels.size(); ++c) {
    EXPECT_EQ(l3dChannels[c].nodeId, daeChannels[c].nodeId);
    ASSERT_EQ(l3dChannels[c].rotations.size(), daeChannels[c].rotations.size());
    for (size_t k = 0; k < daeChannels[c].rotations.size(); ++k) {
      ExpectNear(l3dChannels[c].rotations[k], daeChannels[c].rotations[k]);
      ExpectNear(l3dChannels[c].translations[k], daeChannels[c].translations[k]);
      ExpectNear(l3dChannels[c].scales[k], daeChannels[c].scales[k]);
    }
  }

  // Finally both files, drawn at 500 ms, must give the same positions within 1e-5.
  const auto daeDraws = DrawAt(*dae, 500);
  const auto l3dDraws = DrawAt(*l3d, 500);
  ASSERT_EQ(l3dDraws.size(), daeDraws.size());
  for (size_t d = 0; d < daeDraws.size(); ++d) {
    ASSERT_EQ(l3dDraws[d].size(), daeDraws[d].size());
    for (size_t v = 0; v < daeDraws[d].size(); ++v) ExpectNear(l3dDraws[d][v], daeDraws[d][v], 1e-5f);
  }
}

// Node walks recurse once per level: a scene nested as deep as the XML
// loader allows imports on the loader thread's own stack.
TEST_F(DaeEngineTest, NodesNestedToTheLoadersBoundImportOnTheLoaderThread) {
  std::string rig = SampleRigDae();
  const size_t from = rig.find("<library_visual_scenes>");
  const size_t to = rig.find("</library_visual_scenes>") + std::strlen("</library_visual_scenes>");
  // COLLADA, the library and the visual scene take three levels; the
  // deepest node holding the placement leaves two for it and its skeleton.
  const int nodes = kMaxXmlDepth - 3;
  const int holder = nodes - 3;
  std::string scene = "<library_visual_scenes><visual_scene id='RigScene'>";
  for (int i = 0; i < nodes; ++i) {
    // Each node stays open until the loop below, so node i encloses node i + 1 and the nodes form
    // one chain.
    scene += "<node id='joint" + std::to_string(i) + "_node' sid='joint" + std::to_string(i) + "'>";
    if (i == holder) {
      scene += "<instance_controller url='#TubeSkin'><skeleton>#joint0_node</skeleton></instance_controller>";
    }
  }
  for (int i = 0; i < nodes; ++i) scene += "</node>";
  // Replaces the sample's whole scene library with the deep one.
  rig.replace(from, to - from, scene + "</visual_scene></library_visual_scenes>");
  WriteDae("models/deep_rig.dae", rig);

  std::shared_ptr<TContainerFile> deep = LoadContainerFile("::assets/models/deep_rig.dae", false);
  ASSERT_TRUE(deep);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls only the load state, every 5 ms for at most 30 s; any state other than not loaded ends
  // the wait.
  while (deep->GetLoadState() == kAssetNotLoaded && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(deep->GetLoadState(), kAssetLoaded);
  ASSERT_EQ(deep->GetModels().Size(), 1u);
  // The chain gives one bone per node, the deepest one last.
  EXPECT_EQ(FirstModel(*deep)->GetSkeleton()->GetBones().size(), static_cast<size_t>(nodes));
  EXPECT_STREQ(FirstModel(*deep)->GetSkeleton()->GetBones().back().GetNodeId().CStr(),
               ("joint" + std::to_string(nodes - 1) + "_node").c_str());
}

// A game's model among its assets, written before the engine starts so that
// the start-up index holds it: the cube in "models" and its texture in the
// "textures" folder beside it, named in upper case by the file.
class DaeTexturedEngineTest : public DaeEngineTest {
 protected:
  // Written before start-up so that the start-up index holds these files.
  void BeforeEngine() override {
    // The model names its texture by a Windows path, in a case that differs from the file on disk.
    WriteDae("models/cube.dae", CubeDae(1.0, "C:\\art\\Wood.PNG"));
    const std::vector<uint32_t> pixels(4 * 4, 0xFF1428E6u);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(pixels.data(), 4, 4, 16, png));
    WriteDae("models/Textures/wood.png", std::string(png.begin(), png.end()));
  }
};

// Through the game's own names and start-up, the COLLADA effect's texture is
// the image file beside the model, and it loads.
TEST_F(DaeTexturedEngineTest, TheEffectsTextureIsTheImageInTheModelsTexturesFolder) {
  // Named the game's way, without the "::assets/" prefix.
  std::shared_ptr<TContainerFile> cube = LoadContainerFile("models/cube.dae", true);
  ASSERT_TRUE(cube);
  ASSERT_EQ(cube->GetLoadState(), kAssetLoaded);
  ASSERT_FALSE(cube->GetModels().IsEmpty());
  const std::shared_ptr<TEffect> effect = cube->GetModels().Front()->GetMeshList().Front().effect;
  ASSERT_TRUE(effect);
  const std::shared_ptr<TTexture> texture = effect->GetTexture();
  ASSERT_TRUE(texture);
  // The texture's key drops the path's folders, keeps the name's own case and puts it in the
  // "textures" folder beside the model.
  EXPECT_EQ(texture, TTexture::Find("models/textures/Wood.PNG"));
  // The image is found and decoded even though the name's case differs from the file's "wood.png".
  texture->EnsureLoaded();
  EXPECT_EQ(texture->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(texture->GetWidth(), 4u);
  // No line reports the image as missing.
  for (const std::string& line : Log()) EXPECT_EQ(line.find("Collada image"), std::string::npos) << line;
}

}  // namespace
}  // namespace RE50
