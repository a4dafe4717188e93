// L3D files as the engine loads them: after the engine's own start-up, names
// ending in ".l3d" reach the container through the asset manager's "l3d"
// kind, the container makes and registers its objects, and the models draw
// through their effects on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/image/image_codecs.h"
#include "core/model3d/camera.h"
#include "core/model3d/container_file.h"
#include "core/model3d/mesh.h"
#include "core/model3d/model.h"
#include "core/render/effect_3d.h"
#include "core/render/inking_effect.h"
#include "core/render/l3d_values.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "proto/l3dfile.pb.h"
#include "tests/model3d/geometry_fixture.h"
#include "tests/ui/ui_harness.h"
#include "tools/l3d_dump/l3d_samples.h"

namespace RE50 {
namespace {

// Files written after start-up are not in the asset index: the tests name
// them by their path under "".
class ContainerEngineTest : public UiTest {
 protected:
  // Makes the folders a nested name such as "models/house.l3d" needs before writing, then stores
  // the message in its protobuf wire form.
  void WriteL3d(const std::string& name, const RuZadidIzu::L3dFile& file) {
    std::filesystem::create_directories((AssetsFolder() / name).parent_path());
    WriteFile(AssetsFolder() / name, file.SerializeAsString());
  }
  // Writes a small PNG that the effect tests only need to exist and decode under its name; which
  // pixels it holds is not checked.
  void WritePng(const std::string& name) {
    std::filesystem::create_directories((AssetsFolder() / name).parent_path());
    const uint32_t pixels[4] = {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu};
    std::vector<uint8_t> png;
    // An ASSERT inside this helper returns from the helper only, so a failed encode marks the test
    // failed but the caller's lines still run.
    ASSERT_TRUE(EncodePng(pixels, 2, 2, 8, png));
    WriteFile(AssetsFolder() / name, std::string(png.begin(), png.end()));
  }
  TAssetManager& Assets() { return *GetAssetManager(); }
};

// Gives the sample box's first mesh and first camera one shared name, and points the first model's
// first mesh entry at that name so the model still finds its mesh.
RuZadidIzu::L3dFile MeshAndCameraNamed(const char* name) {
  RuZadidIzu::L3dFile file = BuildBoxSample();
  file.mutable_meshes(0)->set_name(name);
  file.mutable_cameras(0)->set_name(name);
  file.mutable_models(0)->mutable_meshes(0)->set_mesh_name(name);
  return file;
}

// Asking for one object inside a file loads the whole container; the objects are then registered
// under the file's base name, without ".l3d".
TEST_F(ContainerEngineTest, AnL3dNameLoadsTheFileAndASubAssetPartFindsItsObject) {
  WriteL3d("models/house.l3d", MeshAndCameraNamed("roof"));
  // The part in angle brackets names one object of the file, and the asset manager answers with
  // that object rather than the container.
  std::shared_ptr<TAsset> camera = Assets().LoadAsset("::assets/models/house.l3d<roof>", true, false);
  ASSERT_TRUE(camera);
  // A camera and a mesh share the name: the camera comes first.
  EXPECT_TRUE(camera->IsKindOf(&TCamera::ClassId));
  std::shared_ptr<TContainerFile> house = LoadContainerFile("::assets/models/house.l3d", true);
  ASSERT_TRUE(house);
  EXPECT_EQ(house->GetLoadState(), kAssetLoaded);
  // A second call, even without the load flag, hands back the same cached container object.
  EXPECT_EQ(LoadContainerFile("::assets/models/house.l3d", false), house);
  // The registry key drops the ".l3d" extension: "house.l3d<roof>" is found as "house<roof>".
  EXPECT_EQ(Assets().FindAsset("::assets/models/house<roof>"), house->FindMesh("roof"));
  std::shared_ptr<TModel> model = house->FindModel("box_model");
  ASSERT_TRUE(model);
  EXPECT_EQ(Assets().FindAsset("::assets/models/house<box_model>"), model);
  // The box sample's model is built as a skinned model.
  EXPECT_STREQ(model->GetClassName(), "TSkinnedModel");
  // FindAny answers the same camera the sub-asset lookup gave, and null for a name no object has.
  EXPECT_EQ(house->FindAny("roof"), camera);
  EXPECT_FALSE(house->FindAny("chimney"));
}

TEST_F(ContainerEngineTest, BaseNamesDropOptionsPartsAndExtensions) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {
      {"house.l3d", "house"},           {"models/house.l3d?nocache", "models/house"},
      {"house.l3d<roof>", "house"},     {"house.l3d.dae", "house"},
      {"house.dae.l3d", "house.dae"},   {"house", "house"},
  };
  // As the table shows, everything from ".l3d" on is cut: "house.l3d.dae" loses the trailing
  // ".dae" too, while in "house.dae.l3d" the ".dae" before it stays, and a "?" option goes with
  // it.
  for (const auto& c : cases) {
    EXPECT_STREQ(TL3dFile(c.name).GetBaseName().CStr(), c.base) << c.name;
  }
}

TEST_F(ContainerEngineTest, AQueuedContainerLoadsWhenItsListsAreAskedFor) {
  WriteL3d("queued.l3d", BuildBoxSample());
  // With the load flag false the container comes back queued rather than loaded.
  std::shared_ptr<TContainerFile> queued = LoadContainerFile("::assets/queued.l3d", false);
  ASSERT_TRUE(queued);
  // Asking for a mesh is what brings the queued file in; only after it does the state read loaded.
  EXPECT_TRUE(queued->FindMesh("box"));
  EXPECT_EQ(queued->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(queued->GetMeshes().Size(), 1u);
}

// Built directly from a name whose file does not exist yet.
TEST_F(ContainerEngineTest, AMissingFileFailsOnceAndIsNotReadAgain) {
  TL3dFile missing("::assets/late.l3d");
  EXPECT_FALSE(missing.Load());
  EXPECT_EQ(missing.GetLoadState(), kAssetFailed);
  // The file now exists, but the failure is remembered, so this object does not read it and keeps
  // no meshes.
  WriteL3d("late.l3d", BuildBoxSample());
  EXPECT_FALSE(missing.Load());
  EXPECT_TRUE(missing.GetMeshes().IsEmpty());
}

TEST_F(ContainerEngineTest, ModelsWithoutASkeletonAreLeftOutButTheirMeshesRegister) {
  RuZadidIzu::L3dFile file = BuildBoxSample();
  // With the first model's skeleton cleared, the container drops that model.
  file.mutable_models(0)->clear_skeleton();
  WriteL3d("flat.l3d", file);
  std::shared_ptr<TContainerFile> flat = LoadContainerFile("::assets/flat.l3d", true);
  ASSERT_TRUE(flat);
  EXPECT_TRUE(flat->GetModels().IsEmpty());
  // The mesh is still registered under "flat<box>", while no key exists for the dropped model.
  EXPECT_TRUE(Assets().FindAsset("::assets/flat<box>"));
  EXPECT_FALSE(Assets().FindAsset("::assets/flat<box_model>"));
}

TEST_F(ContainerEngineTest, AnotherKindOfAssetUnderTheNameGivesNoContainer) {
  auto camera = std::make_shared<TCameraImpl>("odd");
  // A camera already holds the container's own name, so the lookup finds an asset of the wrong
  // kind and gives null instead of a container.
  Assets().RegisterAsset("::assets/odd.l3d", camera, false);
  EXPECT_FALSE(LoadContainerFile("::assets/odd.l3d", true));
}

TEST_F(ContainerEngineTest, EffectTexturesComeFromTheFilesFolderThenByTheBareName) {
  WritePng("models/box.png");
  WritePng("bare.png");
  RuZadidIzu::L3dFile file = BuildBoxSample();
  WriteL3d("models/box.l3d", file);
  // The second file names its texture by a full asset name instead of the sample's own name.
  file.mutable_models(0)->mutable_meshes(0)->mutable_effect()->mutable_basic_effect()->set_texture_name("::assets/bare.png");
  WriteL3d("models/other.l3d", file);

  // Both models are reached by their sub-asset names, which loads each file.
  std::shared_ptr<TModel> box = std::static_pointer_cast<TModel>(Assets().LoadAsset("::assets/models/box.l3d<box_model>", true, false));
  std::shared_ptr<TModel> other =
      std::static_pointer_cast<TModel>(Assets().LoadAsset("::assets/models/other.l3d<box_model>", true, false));
  ASSERT_TRUE(box && other);
  const std::shared_ptr<TEffect> boxEffect = box->GetMeshList().Front().effect;
  const std::shared_ptr<TEffect> otherEffect = other->GetMeshList().Front().effect;
  ASSERT_TRUE(boxEffect && otherEffect);
  // The sample's texture name resolves against the file's folder, so box.l3d gets the image
  // written to models/box.png.
  EXPECT_EQ(boxEffect->GetTexture(), TTexture::Find("::assets/models/box.png"));
  // Checked apart from the equality above, since two null pointers would also compare equal.
  EXPECT_TRUE(boxEffect->GetTexture());
  // The full name is found as given, without the file's folder in front.
  EXPECT_EQ(otherEffect->GetTexture(), TTexture::Find("::assets/bare.png"));
  EXPECT_TRUE(otherEffect->GetTexture());
  // The chain: a 3D pass, then the outline.
  ASSERT_TRUE(boxEffect->GetNext());
  EXPECT_STREQ(boxEffect->GetNext()->GetClassName(), "TInkingEffect");
}

TEST_F(ContainerEngineTest, AToonEffectKeepsItsTexturesByNameThroughAFile) {
  WritePng("arm.png");
  WritePng("toon_ramp.png");
  RuZadidIzu::L3dFile file = BuildTwoBoneRigSample();
  RuZadidIzu::ToonShadingEffect* named =
      file.mutable_models(0)->mutable_meshes(0)->mutable_effect()->mutable_toon_shading_effect();
  // The toon effect names both its colour texture and its shading texture.
  named->set_texture_name("::assets/arm.png");
  named->set_shading_texture_name("::assets/toon_ramp.png");
  WriteL3d("rig.l3d", file);
  std::shared_ptr<TContainerFile> rig = LoadContainerFile("::assets/rig.l3d", true);
  ASSERT_TRUE(rig);
  std::shared_ptr<TModel> model = rig->FindModel("arm_model");
  ASSERT_TRUE(model);
  RuZadidIzu::Model saved;
  // Writing the loaded model back into a message must keep both texture names exactly as the file
  // gave them.
  model->SaveTo(&saved);
  const RuZadidIzu::Effect& effect = saved.meshes(0).effect();
  EXPECT_EQ(effect.toon_shading_effect().texture_name(), "::assets/arm.png");
  EXPECT_EQ(effect.toon_shading_effect().shading_texture_name(), "::assets/toon_ramp.png");

  // Rebuilding the effect from the saved message under the file's base name looks the textures up
  // again by name.
  std::shared_ptr<TEffect> read = CreateEffectFromMessage("::assets/rig", effect);
  ASSERT_TRUE(read);
  auto* toon = static_cast<TToonShadingEffect*>(read.get());
  auto* original = static_cast<TToonShadingEffect*>(model->GetMeshList().Front().effect.get());
  // Looking the names up again yields the same texture objects the loaded model holds, not new
  // ones.
  EXPECT_EQ(toon->texture, original->texture);
  EXPECT_EQ(toon->shadingTexture, original->shadingTexture);
  // Guards against both sides being null, which would pass the equality checks.
  EXPECT_TRUE(toon->texture);
  EXPECT_TRUE(toon->color.Equals(original->color));
  EXPECT_TRUE(toon->material == original->material);
  EXPECT_EQ(toon->cullMode, original->cullMode);
}

TEST_F(ContainerEngineTest, ASavedModelKeepsItsMeshesOnTheirBones) {
  WriteL3d("rig.l3d", BuildTwoBoneRigSample());
  std::shared_ptr<TContainerFile> rig = LoadContainerFile("::assets/rig.l3d", true);
  ASSERT_TRUE(rig);
  std::shared_ptr<TModel> model = rig->FindModel("arm_model");
  ASSERT_TRUE(model);
  // In the rig sample the mesh entry is attached to the "shoulder_node" bone.
  EXPECT_STREQ(model->GetMeshList().Front().nodeId.CStr(), "shoulder_node");
  RuZadidIzu::Model saved;
  model->SaveTo(&saved);
  // Renamed so the rebuilt model's registry key differs from that of the loaded "arm_model".
  saved.set_name("arm_copy");
  // The base name given here is what the new model is registered under, as the next check shows.
  std::shared_ptr<TModel> copy = CreateModelFromMessage("::assets/rig", saved);
  ASSERT_TRUE(copy);
  EXPECT_EQ(Assets().FindAsset("::assets/rig<arm_copy>"), copy);
  ASSERT_EQ(copy->GetMeshList().Size(), 1u);
  EXPECT_STREQ(copy->GetMeshList().Front().nodeId.CStr(), "shoulder_node");
  // The entry's flag survives the save and rebuild.
  EXPECT_TRUE(copy->GetMeshList().Front().flag);
  EXPECT_TRUE(copy->FindMesh("arm"));
  EXPECT_FALSE(copy->FindMesh("leg"));
}

TEST_F(ContainerEngineTest, RenderDrawsEachEntryThroughItsEffectAndRestoresTheWorld) {
  // Smooth normals (out from the centre): the faces' own normals would give
  // every triangle one facing sign, and so no outline.
  RuZadidIzu::L3dFile message = BuildBoxSample();
  for (RuZadidIzu::Vertex& vertex : *message.mutable_meshes(0)->mutable_vertices()) {
    TVec3 normal = Vec3FromMessage(vertex.position());
    // The position is copied first, so only the normal changes, never the vertex itself.
    normal.Normalize();
    Vec3ToMessage(normal, vertex.mutable_normal());
  }
  WriteL3d("box.l3d", message);
  std::shared_ptr<TContainerFile> file = LoadContainerFile("::assets/box.l3d", true);
  ASSERT_TRUE(file);
  std::shared_ptr<TModel> model = file->FindModel("box_model");
  ASSERT_TRUE(model);
  // The same mesh again, through its inking effect alone.
  TModel::TModelMeshData outline(model->GetMeshList().Front().mesh);
  outline.effect = model->GetMeshList().Front().effect->GetNext();
  // The list now holds two entries: the full chain first, then the outline alone.
  model->GetMeshList().PushBack(outline);

  TRenderer& renderer = TRenderer::Instance();
  ASSERT_TRUE(renderer.BeginDraw());
  ASSERT_TRUE(renderer.Begin3d());
  TMat4 camera;
  // The view's fourth row carries the translation, so the scene is moved five units along z, away
  // from the eye.
  camera.Row(3) = TVec4(0, 0, 5, 1);
  renderer.SetViewMatrix(camera);
  // Column four takes z into w, so each position is divided by its depth.
  renderer.SetProjectionMatrix(TMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0));
  // Kept to check that Render puts the world matrix back after drawing with its own.
  const TMat4 before = renderer.GetWorldMatrix();
  // Clears earlier recorded calls so that only this model's draws are counted.
  Device().ClearCalls();
  TZtLinkList<std::shared_ptr<TAnimationInstance>> none;
  // A world matrix other than identity, so that a failure to restore it would show.
  TMat4 turned = QuarterTurnZ(TVec3());
  model->Render(model->GetMeshList(), none, turned);
  ExpectNear(renderer.GetWorldMatrix(), before);
  // The renderer is left on the last effect it used, which is the second entry's inking effect.
  EXPECT_EQ(renderer.GetEffect(), outline.effect);
  renderer.End3d();
  renderer.EndDraw(false);
  // Seen from the front, the eight triangles of the four side faces each
  // cross the outline once: two outlines of eight quads.
  std::vector<size_t> outlines;
  for (const TRecordedDraw& draw : Device().Draws()) {
    // Draws with a 24-byte stride are the outline draws; dividing their byte count by the stride
    // gives their vertex count.
    if (draw.stride == 24) outlines.push_back(draw.vertices.size() / 24);
  }
  // Both entries draw one outline: 48 vertices is eight quads at six vertices each.
  EXPECT_EQ(outlines, std::vector<size_t>({48, 48}));
}

}  // namespace
}  // namespace RE50

namespace RE50 {
namespace {

// The sample tube in its bind pose, seen from the front at mid-height: its
// outline is the two tangent lines down its sides, nothing in between.
TEST_F(ContainerEngineTest, TheToonRigsOutlineRunsDownBothSides) {
  // The tube's draws below are of its bind pose, since Render gets no animation instances.
  WriteL3d("tube.l3d", BuildToonRigSample(24, 25));
  std::shared_ptr<TContainerFile> file = LoadContainerFile("::assets/tube.l3d", true);
  ASSERT_TRUE(file);
  std::shared_ptr<TModel> model = file->FindModel("tube_model");
  ASSERT_TRUE(model);
  // The first entry's effect is swapped for its next one, so that only the outline is drawn.
  model->GetMeshList().Front().effect = model->GetMeshList().Front().effect->GetNext();

  TRenderer& renderer = TRenderer::Instance();
  ASSERT_TRUE(renderer.BeginDraw());
  ASSERT_TRUE(renderer.Begin3d());
  TMat4 view;
  // Moves the scene one unit down and four units away, so the eye looks at the tube's middle.
  view.Row(3) = TVec4(0, -1, 4, 1);
  renderer.SetViewMatrix(view);
  renderer.SetProjectionMatrix(TMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0));
  Device().ClearCalls();
  TZtLinkList<std::shared_ptr<TAnimationInstance>> none;
  model->Render(model->GetMeshList(), none, TMat4());
  renderer.End3d();
  renderer.EndDraw(false);

  std::vector<float> xs;
  for (const TRecordedDraw& draw : Device().Draws()) {
    if (draw.stride != 24) continue;
    // Reads the first float of each 24-byte vertex as its x; a shorter remainder at the end is
    // skipped.
    for (size_t at = 0; at + 24 <= draw.vertices.size(); at += 24) {
      float x = 0;
      // Copied out rather than read through a cast float pointer, since the byte buffer need not
      // be aligned for a float.
      std::memcpy(&x, draw.vertices.data() + at, sizeof(x));
      xs.push_back(x);
    }
  }
  ASSERT_FALSE(xs.empty());
  const float left = *std::min_element(xs.begin(), xs.end());
  const float right = *std::max_element(xs.begin(), xs.end());
  // The two sides must lie more than 20 apart on screen.
  EXPECT_GT(right - left, 20.0f);
  for (float x : xs) {
    // Every x lies within 4 of one side: with left -15 and right 15, only x below -11 or above 11
    // passes, so nothing is drawn across the middle.
    EXPECT_TRUE(x < left + 4.0f || x > right - 4.0f) << x << " between " << left << " and " << right;
  }
}

}  // namespace
}  // namespace RE50
