// Bones and skeletons: built from messages, posed from weighted animation
// instances, their world matrices, meshes drawn at bones, saved and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model3d/bone_matrix.h"
#include "core/render/l3d_values.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/tasks/clock.h"
#include "tests/model3d/geometry_fixture.h"

namespace RE50 {
namespace {

// Tests how a TSkeleton is posed, turned into world matrices, copied, read from and saved to a
// message, and used to draw meshes at its bones. UpdatePose folds a list of animation instances
// into each bone's pose by weight. UpdateBoneMatrices then combines each pose or bind matrix with
// the parent's world matrix, which is why the tests pose first and read world matrices after. Each
// case builds a fresh chain with Chain so no pose carries over between cases. kIdentityTurn is the
// no-rotation quaternion, with w last.
const TVec4 kIdentityTurn(0, 0, 0, 1);

// One key for the node: the pose every time gives.
std::shared_ptr<TSkeletalAnimation> Hold(const char* nodeId, const TVec4& rotation, const TVec3& translation,
                                         const TVec3& scale = TVec3(1, 1, 1)) {
  // The channel's node id is what a bone's node id is matched against, so "a_node" poses bone a
  // and no bone else.
  TAnimationChannel channel(nodeId);
  channel.rotations = {rotation};
  channel.translations = {translation};
  channel.scales = {scale};
  return std::make_shared<TSkeletalAnimation>("hold", std::vector<TAnimationChannel>{channel}, 1.0f);
}

// A root "a" at (0, 1, 0) and its child "b" one further along y.
std::shared_ptr<TSkeleton> Chain() {
  // Bone b names parent index 0, so its world matrix stacks on a's: two steps of (0, 1, 0) put b
  // at (0, 2, 0), as the bind-pose test checks.
  return TSkeleton::Make("chain", {TBone("a", "a_node", -1, BoneMatrix(kIdentityTurn, TVec3(0, 1, 0))),
                                   TBone("b", "b_node", 0, BoneMatrix(kIdentityTurn, TVec3(0, 1, 0)))});
}

// Counts the Update calls that UpdatePose makes, so a test can see which instances it advanced.
class CountingInstance : public TWeightedAnimationInstance {
 public:
  using TWeightedAnimationInstance::TWeightedAnimationInstance;
  void Update() override {
    ++updates;
    TWeightedAnimationInstance::Update();
  }
  int updates = 0;
};

TEST(SkeletonPoseTest, WeightedInstancesBlendBoneByBone) {
  const std::shared_ptr<TClock> clock = TClock::Create();
  // A quarter turn about z: (0, 0, sin 45°, cos 45°).
  const TVec4 quarter(0, 0, 0.7071068f, 0.7071068f);
  // The same turn from the other hemisphere: summed as it stands.
  const TVec4 otherSide = -quarter;
  struct Case {
    const char* what;
    float firstWeight;
    float secondWeight;
    bool posed;
    TVec3 translation;
    TVec4 rotation;
  };
  // Expected rotation for weights 1 and 3: the quaternions are summed component by component,
  // unflipped, then normalised; 1·(0, 0, 0, 1) + 3·(0, 0, -0.707, -0.707) gives (0, 0, -2.12,
  // -1.12) before normalising.
  TVec4 oneAndThree = QuatScale(1.0f, kIdentityTurn);
  QuatAdd(oneAndThree, QuatScale(3.0f, otherSide));
  oneAndThree.Normalize();
  // Translations are averaged by weight: (1·(4, 0, 0) + 3·(0, 4, 0)) / 4 = (1, 3, 0). Weights 1
  // and -1 sum to zero, and so do 0 and 0, so those cases leave the bone unposed.
  const Case cases[] = {
      {"weight 1 alone", 1.0f, 0.0f, true, {4, 0, 0}, kIdentityTurn},
      {"weights 1 and 3", 1.0f, 3.0f, true, {1, 3, 0}, oneAndThree},
      {"weights 1 and -1 cancel to the bind pose", 1.0f, -1.0f, false, {}, {}},
      {"weights 0 and 0 leave the bind pose", 0.0f, 0.0f, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<TSkeleton> skeleton = Chain();
    auto first = std::make_shared<CountingInstance>(Hold("a_node", kIdentityTurn, TVec3(4, 0, 0)), clock,
                                                    c.firstWeight);
    auto second = std::make_shared<CountingInstance>(Hold("a_node", otherSide, TVec3(0, 4, 0)), clock,
                                                     c.secondWeight);
    TZtLinkList<std::shared_ptr<TAnimationInstance>> instances;
    instances.PushBack(first);
    instances.PushBack(second);
    skeleton->UpdatePose(instances);
    const TBone& bone = skeleton->GetBones()[0];
    ASSERT_EQ(bone.IsPosed(), c.posed);
    if (c.posed) {
      ExpectNear(bone.GetTranslation(), c.translation);
      ExpectNear(bone.GetRotation(), c.rotation);
    }
    EXPECT_FALSE(skeleton->GetBones()[1].IsPosed()) << "no channel for b";
    // A zero weight neither advances nor counts.
    EXPECT_EQ(first->updates, c.firstWeight != 0.0f ? 1 : 0);
    EXPECT_EQ(second->updates, c.secondWeight != 0.0f ? 1 : 0);
  }
}

TEST(SkeletonPoseTest, PlainInstancesWeighOneAndDelegatesAreFollowed) {
  // An animation standing in front of a skeletal one.
  class TFront : public TAnimation {
   public:
    explicit TFront(std::shared_ptr<TAnimation> behind) : TAnimation("front"), m_behind(std::move(behind)) {}
    std::shared_ptr<TAnimation> GetDelegate() const override { return m_behind; }
    float GetTotalTime() const override { return 1.0f; }
    std::shared_ptr<TAnimation> m_behind;
  };
  const std::shared_ptr<TClock> clock = TClock::Create();
  std::shared_ptr<TSkeleton> skeleton = Chain();
  auto front = std::make_shared<TFront>(Hold("b_node", kIdentityTurn, TVec3(0, 0, 6)));
  TZtLinkList<std::shared_ptr<TAnimationInstance>> instances;
  // A plain instance has no weight of its own; its animation reaches a skeletal one only through
  // GetDelegate.
  instances.PushBack(std::make_shared<TAnimationInstance>(front, clock));
  instances.PushBack(std::make_shared<TWeightedAnimationInstance>(Hold("b_node", kIdentityTurn, TVec3(0, 0, 2)), clock));
  // An empty entry in the list has to be passed over without stopping the others from posing.
  instances.PushBack(std::shared_ptr<TAnimationInstance>());
  skeleton->UpdatePose(instances);
  // The plain instance's (0, 0, 6) and the weighted instance's (0, 0, 2) weigh the same, so the
  // average is (0, 0, 4).
  ExpectNear(skeleton->GetBones()[1].GetTranslation(), TVec3(0, 0, 4));

  EXPECT_EQ(FindSkeletalAnimation(front), front->m_behind);
  // A key-framed animation with no delegate yields no skeletal animation.
  EXPECT_FALSE(FindSkeletalAnimation(std::make_shared<TKeyFramedAnimation>("flat", 100, 50)));
  auto loop = std::make_shared<TFront>(nullptr);
  loop->m_behind = loop;
  EXPECT_FALSE(FindSkeletalAnimation(loop)) << "a delegate cycle ends";
  // Clears the self-reference so the shared_ptr cycle no longer keeps the object alive.
  loop->m_behind.reset();
}

TEST(SkeletonPoseTest, ScaleAppliesToChildrenNotToRoots) {
  std::shared_ptr<TSkeleton> skeleton = Chain();
  // The root's scale of 2 must not reach its own world matrix; only the child's scale is applied.
  skeleton->GetBones()[0].SetPose(kIdentityTurn, TVec3(0, 0, 0), TVec3(2, 2, 2));
  skeleton->GetBones()[1].SetPose(kIdentityTurn, TVec3(0, 1, 0), TVec3(2, 2, 2));
  EXPECT_EQ(skeleton->UpdateBoneMatrices(), 2);
  ExpectNear(ThroughBoneMatrix(skeleton->GetBones()[0].GetWorldMatrix(), TVec3(1, 0, 0)), TVec3(1, 0, 0));
  // b scales (1, 0, 0) by its own 2 to (2, 0, 0) and adds its (0, 1, 0) through an unscaled root
  // at the origin, giving (2, 1, 0). Had the root's scale applied, the result would be (4, 2, 0).
  ExpectNear(ThroughBoneMatrix(skeleton->GetBones()[1].GetWorldMatrix(), TVec3(1, 0, 0)), TVec3(2, 1, 0));
}

TEST(SkeletonPoseTest, WithoutInstancesTheBonesReturnToTheBindPose) {
  std::shared_ptr<TSkeleton> skeleton = Chain();
  skeleton->GetBones()[1].SetPose(kIdentityTurn, TVec3(5, 5, 5), TVec3(1, 1, 1));
  skeleton->UpdateBoneMatrices();
  TZtLinkList<std::shared_ptr<TAnimationInstance>> none;
  // An empty instance list clears the pose set on b, so the next UpdateBoneMatrices falls back to
  // the bind matrices.
  skeleton->UpdatePose(none);
  skeleton->UpdateBoneMatrices();
  const std::vector<TBone>& bones = skeleton->GetBones();
  ExpectNear(bones[1].GetWorldMatrix(), TMat4::Multiply(bones[0].GetBindMatrix(), bones[1].GetBindMatrix()));
  ExpectNear(BoneMatrixTranslation(bones[1].GetWorldMatrix()), TVec3(0, 2, 0));

  // Copies keep the pose and are posed on their own.
  TSkeleton copy(*skeleton);
  copy.GetBones()[0].SetPose(kIdentityTurn, TVec3(9, 0, 0), TVec3(1, 1, 1));
  copy.UpdateBoneMatrices();
  // Posing the copy's bone leaves the source skeleton unposed, so the copy holds its own bones.
  EXPECT_FALSE(skeleton->GetBones()[0].IsPosed());
  EXPECT_EQ(copy.FindNode("b_node"), 1);
}

TEST_F(GeometryTest, ParentIndicesOutsideTheBonesRefuseTheSkeleton) {
  // With two bones, valid parent indices are -1 and 0; -2, 2 and 7 each fall outside that range
  // for bone 1.
  for (int32_t parent : {-2, 2, 7}) {
    SCOPED_TRACE(parent);
    RuZadidIzu::Skeleton message;
    message.set_name("bad");
    for (int32_t p : {-1, parent}) {
      RuZadidIzu::Skeleton::Bone* bone = message.add_bones();
      bone->set_name("j");
      bone->set_node_id("n");
      bone->set_parent_index(p);
    }
    EXPECT_FALSE(CreateSkeleton("file", message));
    EXPECT_TRUE(log.Contains("ERROR: TSkeleton : skeleton bad is refused: bone 1 names parent " +
                             std::to_string(parent) + " of 2 bones"));
  }
}

TEST(SkeletonSaveTest, BonesSaveTheirBindTransformAndReadBack) {
  RuZadidIzu::Skeleton message;
  message.set_name("arm");
  const struct {
    const char* name;
    int32_t parent;  // 0 is the field's default and is left out
    TVec3 translation;
    TVec4 rotation;
  } bones[] = {{"root", -1, {0, 0, 1}, kIdentityTurn},
               {"upper", 0, {0, 2, 0}, QuatFromMatrix(QuarterTurnZ(TVec3()))},
               {"lower", 1, {3, 0, 0}, kIdentityTurn}};
  for (const auto& b : bones) {
    RuZadidIzu::Skeleton::Bone* bone = message.add_bones();
    bone->set_name(b.name);
    bone->set_node_id(std::string(b.name) + "_node");
    // Parent 0 is left unset, so the loader must read the absent field as 0 and the save must
    // leave it absent again.
    if (b.parent != 0) bone->set_parent_index(b.parent);
    Vec3ToMessage(b.translation, bone->mutable_translation());
    Vec4ToMessage(b.rotation, bone->mutable_rotation()->mutable_value());
  }
  std::shared_ptr<TSkeleton> skeleton = CreateSkeleton("file", message);
  ASSERT_TRUE(skeleton);
  RuZadidIzu::Skeleton saved;
  // SaveTo writes the bind translation and rotation, not the world matrix, so the values given
  // above must come back unchanged.
  skeleton->SaveTo(&saved);
  ASSERT_EQ(saved.bones_size(), 3);
  EXPECT_EQ(saved.name(), "arm");
  EXPECT_EQ(saved.bones(0).parent_index(), -1);
  EXPECT_FALSE(saved.bones(1).has_parent_index());
  EXPECT_EQ(saved.bones(2).parent_index(), 1);
  EXPECT_EQ(saved.bones(2).node_id(), "lower_node");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ExpectNear(Vec3FromMessage(saved.bones(i).translation()), bones[i].translation);
    ExpectNear(Vec4FromMessage(saved.bones(i).rotation().value()), bones[i].rotation);
  }
  std::shared_ptr<TSkeleton> again = CreateSkeleton("file", saved);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetBones()[1].GetParentIndex(), 0);
  // A skeleton read from the saved message gives the same world matrix for the deepest bone as the
  // one it came from.
  ExpectNear(again->GetBones()[2].GetWorldMatrix(), skeleton->GetBones()[2].GetWorldMatrix());

  // An absent rotation is (0, 0, 0, 0), which reads as no turn.
  RuZadidIzu::Skeleton bare;
  RuZadidIzu::Skeleton::Bone* bone = bare.add_bones();
  bone->set_parent_index(-1);
  // With nothing but the parent set, the bone's translation is zero and its rotation reads as no
  // turn, so its world matrix is the identity.
  ExpectNear(CreateSkeleton("file", bare)->GetBones()[0].GetWorldMatrix(), TMat4());
}

TEST_F(GeometryTest, AMeshAtABoneDrawsThereAndTheWorldComesBack) {
  std::shared_ptr<TSkeleton> skeleton = Chain();
  // The bone-matrix layout is transposed before it is handed to the renderer as the outer world
  // matrix.
  const TMat4 outer = BoneMatrix(kIdentityTurn, TVec3(10, 0, 0)).Transposed();
  TRenderer::Instance().SetWorldMatrix(outer);
  std::shared_ptr<TMeshImpl> mesh = ColoredMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
  // "b_node" draws at bone b, while the unknown node and the empty node draw at the outer world
  // matrix unchanged.
  for (const char* node : {"b_node", "nowhere", ""}) skeleton->DrawMesh(mesh, node);
  // DrawMesh restores the renderer's world matrix after drawing at a bone.
  ExpectNear(TRenderer::Instance().GetWorldMatrix(), outer);
  FinishFrame();
  ASSERT_EQ(device.drawWorlds.size(), 2u) << "the unattached draws batch together";
  // b's world (0, 2, 0) plus the outer (10, 0, 0) puts the origin at (10, 2, 0).
  ExpectNear(TMat4::TransformPoint(TVec3(0, 0, 0), device.drawWorlds[0]), TVec3(10, 2, 0));
  ExpectNear(TMat4::TransformPoint(TVec3(0, 0, 0), device.drawWorlds[1]), TVec3(10, 0, 0));
}

}  // namespace
}  // namespace RE50
