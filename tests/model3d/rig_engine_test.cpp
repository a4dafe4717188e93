// A rigged model file as the engine uses it: after the engine's own start-up
// (platform, engine services, asset manager) with the renderer on the
// recording device, the file is read from the assets folder, its objects
// register with the engine's asset manager, and the skeleton poses the skin
// under the file's animation and draws it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/model3d/l3d_reader.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/tasks/clock.h"
#include "tests/model3d/geometry_fixture.h"
#include "tests/ui/ui_harness.h"
#include "tools/l3d_dump/l3d_samples.h"

namespace RE50 {
namespace {

class RigEngineTest : public UiTest {};

TEST_F(RigEngineTest, AFileRigPosesAndDrawsItsSkinOnTheDevice) {
  WriteFile(AssetsFolder() / "rig.l3d", BuildTwoBoneRigSample().SerializeAsString());
  TL3dDocument document;
  ASSERT_TRUE(document.Read("::assets/rig.l3d"));
  const RuZadidIzu::L3dFile& file = document.File();

  std::shared_ptr<TSkeletalAnimation> wave = CreateSkeletalAnimation("rig", file.animations(0));
  std::shared_ptr<TSkinMesh> arm = TSkinMesh::Create("rig", file.skins(0));
  std::shared_ptr<TSkeleton> skeleton = CreateSkeleton("rig", file.models(0).skeleton());
  ASSERT_TRUE(wave && arm && skeleton);
  TAssetManager* assets = GetAssetManager();
  ASSERT_NE(assets, nullptr);
  EXPECT_EQ(assets->FindAsset("rig<wave>"), wave);
  EXPECT_EQ(assets->FindAsset("rig<arm>"), arm);
  EXPECT_EQ(assets->FindAsset("rig<arm_mesh>"), arm->GetInnerMesh());

  // Half a second into the wave: the elbow is 45 degrees round.
  const std::shared_ptr<TClock> clock = TClock::Create();
  TZtLinkList<std::shared_ptr<TAnimationInstance>> instances;
  instances.PushBack(std::make_shared<TWeightedAnimationInstance>(wave, clock));
  clock->SetTime(500);
  skeleton->UpdatePose(instances);
  skeleton->UpdateBoneMatrices();

  TRenderer& renderer = TRenderer::Instance();
  ASSERT_TRUE(renderer.BeginDraw());
  ASSERT_TRUE(renderer.Begin3d());
  renderer.SetEffect(std::make_shared<TEffect>());
  Device().ClearCalls();
  skeleton->DrawMesh(arm, file.models(0).meshes(0).node_id().c_str());
  renderer.End3d();
  renderer.EndDraw(false);

  ASSERT_EQ(Device().Draws().size(), 1u);
  const TRecordedDraw& draw = Device().Draws()[0];
  ASSERT_EQ(draw.stride, 24u);
  ASSERT_EQ(draw.vertices.size(), 12u * 24u);
  auto position = [&draw](size_t vertex) {
    float xyz[3];
    std::memcpy(xyz, draw.vertices.data() + vertex * 24, sizeof(xyz));
    return TVec3(xyz[0], xyz[1], xyz[2]);
  };
  ExpectNear(position(0), TVec3(-0.2f, 0, -0.2f));
  ExpectNear(position(4), TVec3(-0.170711f, 1.070711f, -0.2f));
  ExpectNear(position(8), TVec3(0.565685f, 1.848528f, -0.2f));
}

}  // namespace
}  // namespace RE50
