// Skinned meshes: checked when made, bound to skeletons by bone name,
// deformed on the CPU and drawn, saved and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model3d/bone_matrix.h"
#include "core/render/l3d_values.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "proto/skin.pb.h"
#include "tests/model3d/geometry_fixture.h"

namespace RE50 {
namespace {

// Tests TSkinMesh, a mesh whose vertices follow named bones of a skeleton. A skin is made from an
// inner mesh, one influence record per vertex, one inverse bind matrix and bone name per skin
// bone, and optionally a bind-shape matrix. Skin(skeleton) finds each skin bone by name, forms its
// skinning matrix from the bone's world matrix and the inverse bind, and writes the blended
// vertices that GetLitVertices or GetColorVertices return and that drawing uses. Create checks a
// message and registers the skin and its inner mesh as assets, and SaveTo writes the bind pose
// back out. The helpers build root-only skeletons and one-vertex skins whose two skin bones "a"
// and "b" match those skeletons by name.
TMat4 Translation(const TVec3& t) { return BoneMatrix(TVec4(0, 0, 0, 1), t); }

// Root bones named "a", "b", ... with the given world matrices.
std::shared_ptr<TSkeleton> RootsSkeleton(const char* name, const std::vector<std::pair<const char*, TMat4>>& bones) {
  std::vector<TBone> list;
  // Each bone is a root with the given matrix as its bind matrix, so its world matrix is that
  // matrix; the node id is the name plus "_node".
  for (const auto& [joint, world] : bones) list.emplace_back(joint, TString(joint) + "_node", -1, world);
  return TSkeleton::Make(name, list);
}

// Fills slots and weights in order; slots past the given pairs keep the TSkinVertex defaults.
TSkinVertex Influences(std::vector<std::pair<uint16_t, float>> pairs) {
  TSkinVertex vertex;
  for (size_t k = 0; k < pairs.size(); ++k) {
    vertex.slots[k] = pairs[k].first;
    vertex.weights[k] = pairs[k].second;
  }
  return vertex;
}

// One vertex at the position with a normal, skinned by the influences over
// two skin bones "a" and "b" with identity inverse bind matrices.
std::shared_ptr<TSkinMesh> OneVertexSkin(const TVec3& position, const TVec3& normal, const TSkinVertex& influences,
                                         const std::vector<TMat4>& inverseBinds = {TMat4(), TMat4()}) {
  // Position and normal from the arguments, texture coordinates zero.
  std::vector<TMeshVertex> vertices{{position.x, position.y, position.z, normal.x, normal.y, normal.z, 0, 0}};
  std::shared_ptr<TMeshImpl> inner = TMeshImpl::Make("inner", vertices, {0, 0, 0}, 4);
  // Skin bone 0 is "a" and skin bone 1 is "b", so influence slots 0 and 1 find bones "a" and "b"
  // in the skeleton by name.
  return TSkinMesh::Make("skin", inner, {influences}, inverseBinds, {"a", "b"});
}

TEST(SkinningTest, VerticesFollowTheirWeightedBones) {
  struct Case {
    const char* what;
    TSkinVertex influences;
    TVec3 position;
    TVec3 normal;
  };
  const TVec3 start(1, 1, 1);
  // The vertex starts at (1, 1, 1); bone a moves it by (1, 0, 0) to (2, 1, 1), and bone b moves it
  // by (0, 1, 0) to (1, 2, 1). Half of each gives (1.5, 1.5, 1), and half of a alone gives (1,
  // 0.5, 0.5). The normal comes out as (0, 0, 1) whenever any weight counts, and as zero when the
  // list ends at once.
  const Case cases[] = {
      {"one bone, weight 1", Influences({{0, 1.0f}}), {2, 1, 1}, {0, 0, 1}},
      {"0.5 and 0.5 end at the average", Influences({{0, 0.5f}, {1, 0.5f}}), {1.5f, 1.5f, 1}, {0, 0, 1}},
      // Not renormalised: half the transformed position.
      {"0.5 and 0.0 give half", Influences({{0, 0.5f}, {1, 0.0f}}), {1, 0.5f, 0.5f}, {0, 0, 1}},
      // The first zero weight ends the list; what stands behind it is not
      // read, whatever it holds.
      {"pairs after a zero weight are ignored", Influences({{0, 1.0f}, {1, 0.0f}, {1, 0.5f}, {0, 0.5f}}),
       {2, 1, 1}, {0, 0, 1}},
      {"a first weight of zero ends the list at once", Influences({{0, 0.0f}, {1, 1.0f}}), {0, 0, 0}, {0, 0, 0}},
      {"the no-bone slot is the identity", Influences({{TSkinVertex::kNoBone, 1.0f}}), start, {0, 0, 1}},
      {"the default record stays in the bind pose", TSkinVertex(), start, {0, 0, 1}},
  };
  std::shared_ptr<TSkeleton> skeleton =
      RootsSkeleton("rig", {{"a", Translation(TVec3(1, 0, 0))}, {"b", Translation(TVec3(0, 1, 0))}});
  ASSERT_TRUE(skeleton);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The normal is given as (0, 0, 3), so each case also checks that the skinned normal is
    // normalised.
    std::shared_ptr<TSkinMesh> skin = OneVertexSkin(start, TVec3(0, 0, 3), c.influences);
    ASSERT_TRUE(skin);
    skin->Skin(*skeleton);
    const TMeshVertex& out = skin->GetLitVertices()[0];
    ExpectNear(TVec3(out.x, out.y, out.z), c.position);
    ExpectNear(TVec3(out.nx, out.ny, out.nz), c.normal);
  }
}

// The no-bone slot stands for the bind shape: a vertex it influences, or one
// given no influence at all, sits where the bind shape puts it.
TEST(SkinningTest, TheNoBoneSlotSkinsWithTheBindShape) {
  // The bind shape turns (1, 0, 0) a quarter turn about z to (0, 1, 0), then moves it by (0, 0, 2)
  // to (0, 1, 2).
  const TMat4 bindShape = TMat4::Multiply(Translation(TVec3(0, 0, 2)), QuarterTurnZ(TVec3(0, 0, 0)));
  const struct {
    const char* what;
    TSkinVertex influences;
    TVec3 position;
  } cases[] = {
      {"the no-bone slot alone", Influences({{TSkinVertex::kNoBone, 1.0f}}), {0, 1, 2}},
      {"no influence given", TSkinVertex(), {0, 1, 2}},
      {"half the bind shape, half bone a", Influences({{TSkinVertex::kNoBone, 0.5f}, {0, 0.5f}}), {1, 0.5f, 1}},
  };
  std::shared_ptr<TSkeleton> skeleton = RootsSkeleton("rig", {{"a", Translation(TVec3(1, 0, 0))}, {"b", TMat4()}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TMeshVertex> vertices{{1, 0, 0, 1, 0, 0, 0, 0}};
    std::shared_ptr<TSkinMesh> skin = TSkinMesh::Make("skin", TMeshImpl::Make("inner", vertices, {0, 0, 0}, 4),
                                                      {c.influences}, {TMat4(), TMat4()}, {"a", "b"}, bindShape);
    ASSERT_TRUE(skin);
    skin->Skin(*skeleton);
    const TMeshVertex& out = skin->GetLitVertices()[0];
    ExpectNear(TVec3(out.x, out.y, out.z), c.position);
  }
  std::vector<TMeshVertex> vertices{{1, 0, 0, 1, 0, 0, 0, 0}};
  std::shared_ptr<TSkinMesh> skin = TSkinMesh::Make("skin", TMeshImpl::Make("inner", vertices, {0, 0, 0}, 4),
                                                    {TSkinVertex()}, {TMat4(), TMat4()}, {"a", "b"}, bindShape);
  skin->Skin(*skeleton);
  // The normal (1, 0, 0) is turned by the bind shape to (0, 1, 0), and the bind shape's
  // translation does not move it.
  ExpectNear(TVec3(skin->GetLitVertices()[0].nx, skin->GetLitVertices()[0].ny, skin->GetLitVertices()[0].nz),
             TVec3(0, 1, 0));
}

TEST(SkinningTest, ABoneAtItsInverseBindLeavesTheVertexAndNormalisesItsNormal) {
  const TMat4 bind = TMat4::Multiply(Translation(TVec3(0, 2, 0)), QuarterTurnZ(TVec3(0, 0, 0)));
  std::shared_ptr<TSkeleton> skeleton = RootsSkeleton("rig", {{"a", bind}, {"b", TMat4()}});
  // The inverse bind is exactly the inverse of the bone's world matrix, so their product, the
  // skinning matrix, is the identity.
  std::shared_ptr<TSkinMesh> skin =
      OneVertexSkin(TVec3(3, 4, 5), TVec3(0, 2, 0), Influences({{0, 1.0f}}), {bind.Inverse(), TMat4()});
  skin->Skin(*skeleton);
  ExpectNear(skin->GetSkinBones()[0].skinning, TMat4());
  const TMeshVertex& out = skin->GetLitVertices()[0];
  ExpectNear(TVec3(out.x, out.y, out.z), TVec3(3, 4, 5));
  // The normal (0, 2, 0) is unchanged in direction but comes out at unit length.
  ExpectNear(TVec3(out.nx, out.ny, out.nz), TVec3(0, 1, 0));
}

// The convention both the skin and an attached rigid mesh rely on: the
// quaternion of a column-reading quarter turn about z, with translation
// (1, 0, 0), takes (1, 0, 0) to (1, 1, 0).
TEST_F(GeometryTest, TheQuarterTurnBoneSendsXToOneOneForSkinsAndAttachedMeshes) {
  RuZadidIzu::Skeleton message;
  message.set_name("turn");
  RuZadidIzu::Skeleton::Bone* bone = message.add_bones();
  bone->set_name("a");
  bone->set_node_id("a_node");
  bone->set_parent_index(-1);
  Vec3ToMessage(TVec3(1, 0, 0), bone->mutable_translation());
  Vec4ToMessage(QuatFromMatrix(QuarterTurnZ(TVec3(0, 0, 0))), bone->mutable_rotation()->mutable_value());
  std::shared_ptr<TSkeleton> skeleton = CreateSkeleton("file", message);
  ASSERT_TRUE(skeleton);
  // Builds the world matrix from the bone's rotation and translation before any skinning or
  // drawing reads it.
  skeleton->UpdateBoneMatrices();

  std::shared_ptr<TSkinMesh> skin = OneVertexSkin(TVec3(1, 0, 0), TVec3(1, 0, 0), Influences({{0, 1.0f}}));
  skin->Skin(*skeleton);
  const TMeshVertex& skinned = skin->GetLitVertices()[0];
  ExpectNear(TVec3(skinned.x, skinned.y, skinned.z), TVec3(1, 1, 0));
  // The normal (1, 0, 0) turns with the bone to (0, 1, 0) but takes no translation.
  ExpectNear(TVec3(skinned.nx, skinned.ny, skinned.nz), TVec3(0, 1, 0));
  std::shared_ptr<TMeshImpl> coloredInner = ColoredMesh({{1, 0, 0}}, {0, 0, 0});
  std::shared_ptr<TSkinMesh> coloredSkin =
      TSkinMesh::Make("skin", coloredInner, {Influences({{0, 1.0f}})}, {TMat4()}, {"a"});
  ASSERT_TRUE(coloredSkin);
  // The skin's vertices are already deformed on the CPU, so it is drawn with the renderer's world
  // matrix unchanged.
  skeleton->DrawMesh(coloredSkin, "");

  std::shared_ptr<TMeshImpl> rigid = ColoredMesh({{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {0, 1, 2});
  const TMat4 before = TRenderer::Instance().GetWorldMatrix();
  // A rigid mesh at a bone is drawn with the bone's world matrix in place of the renderer's, which
  // is restored afterwards.
  skeleton->DrawMesh(rigid, "a_node");
  ExpectNear(TRenderer::Instance().GetWorldMatrix(), before);
  FinishFrame();
  ASSERT_EQ(device.drawWorlds.size(), 2u);
  ExpectNear(device.drawWorlds[0], before);
  ExpectNear(TMat4::TransformPoint(TVec3(1, 0, 0), device.drawWorlds[1]), TVec3(1, 1, 0));
  // The skin's drawn position is already (1, 1, 0), while the rigid mesh keeps (1, 0, 0) and
  // relies on its draw world matrix to move it.
  ExpectNear(DrawnPositions(0)[0], TVec3(1, 1, 0));
  ExpectNear(DrawnPositions(1)[0], TVec3(1, 0, 0));
}

TEST_F(GeometryTest, ANeverSkinnedSkinDrawsItsInnerVertices) {
  std::shared_ptr<TMeshImpl> inner = ColoredMesh({{7, 8, 9}, {1, 2, 3}}, {0, 1, 0});
  // With no influence records and no Skin call, there are no skinned vertices yet, so the inner
  // vertices are what gets drawn.
  std::shared_ptr<TSkinMesh> skin = TSkinMesh::Make("skin", inner, {}, {TMat4()}, {"a"});
  ASSERT_TRUE(skin);
  skin->Draw();
  FinishFrame();
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].stride, 24u);
  EXPECT_EQ(DrawnPositions(0).size(), 2u);
  ExpectNear(DrawnPositions(0)[0], TVec3(7, 8, 9));
  ExpectNear(DrawnPositions(0)[1], TVec3(1, 2, 3));
}

TEST_F(GeometryTest, ASkinnedLitSkinDrawsItsSkinnedVertices) {
  auto capture = std::make_shared<TCapturingEffect>();
  TRenderer::Instance().SetEffect(capture);
  std::shared_ptr<TSkinMesh> skin = OneVertexSkin(TVec3(7, 8, 9), TVec3(0, 0, 1), Influences({{0, 1.0f}}));
  // The first draw happens before any skeleton has skinned the mesh, so it sees the bind position
  // (7, 8, 9).
  skin->Draw();
  std::shared_ptr<TSkeleton> skeleton = RootsSkeleton("rig", {{"a", Translation(TVec3(1, 0, 0))}});
  // DrawMesh skins with bone a's (1, 0, 0) first, so the second captured draw sees (8, 8, 9).
  skeleton->DrawMesh(skin, "");
  ASSERT_EQ(capture->draws.size(), 2u);
  EXPECT_EQ(capture->draws[1].kind, 0);
  ExpectNear(capture->draws[0].positions[0], TVec3(7, 8, 9));
  ExpectNear(capture->draws[1].positions[0], TVec3(8, 8, 9));
}

TEST_F(GeometryTest, AColouredSkinMovesPositionsOnly) {
  // For coloured vertices, skinning must move the positions and copy colour and texture
  // coordinates unchanged.
  std::vector<TMeshColorVertex> vertices{{1, 0, 0, 0xFF112233u, 0.25f, 0.75f}, {0, 1, 0, 0x80FFFFFFu, 1, 0}};
  std::shared_ptr<TMeshImpl> inner = TMeshImpl::Make("inner", vertices, {0, 1, 0}, 4);
  // Only the first vertex gets an influence record; the second falls back to the default record.
  std::shared_ptr<TSkinMesh> skin = TSkinMesh::Make("skin", inner, {Influences({{0, 1.0f}})}, {TMat4()}, {"a"});
  ASSERT_TRUE(skin);
  std::shared_ptr<TSkeleton> skeleton = RootsSkeleton("rig", {{"a", Translation(TVec3(0, 0, 5))}});
  skeleton->DrawMesh(skin, "");
  FinishFrame();
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].stride, 24u);
  const std::vector<TVec3> positions = DrawnPositions(0);
  ExpectNear(positions[0], TVec3(1, 0, 5));
  // The second vertex has no influences given.
  ExpectNear(positions[1], TVec3(0, 1, 0));
  // A coloured inner mesh yields coloured skinned vertices only, so no lit array exists.
  EXPECT_EQ(skin->GetLitVertices(), nullptr);
  const TMeshColorVertex& out = skin->GetColorVertices()[0];
  EXPECT_EQ(out.color, 0xFF112233u);
  EXPECT_EQ(out.u, 0.25f);
  EXPECT_EQ(out.v, 0.75f);
}

// Three vertices at x = 0, 1, 2 over skin bones "a" and "b", with inverse binds identity and a
// move of (0, -1, 0). Vertex 0 follows a fully, vertex 1 splits 0.25 and 0.75, and vertex 2 has no
// record at all.
RuZadidIzu::Skin SkinMessage() {
  RuZadidIzu::Skin message;
  message.set_name("arm");
  RuZadidIzu::Mesh* mesh = message.mutable_mesh();
  mesh->set_name("arm_mesh");
  for (int i = 0; i < 3; ++i) AddMessageVertex(mesh, TVec3(static_cast<float>(i), 0, 0), TVec3(0, 0, 1));
  for (uint32_t index : {0u, 1u, 2u}) mesh->add_indices(index);
  for (const char* name : {"a", "b"}) message.add_bone_names(name);
  Mat4ToMessage(TMat4(), message.add_inverse_bind_matrices());
  Mat4ToMessage(Translation(TVec3(0, -1, 0)), message.add_inverse_bind_matrices());
  RuZadidIzu::Skin::VertexSkinData* first = message.add_vertex_skin_data();
  first->add_bone_indices(0);
  first->add_weights(1.0f);
  RuZadidIzu::Skin::VertexSkinData* second = message.add_vertex_skin_data();
  second->add_bone_indices(0);
  second->add_weights(0.25f);
  second->add_bone_indices(1);
  second->add_weights(0.75f);
  return message;
}

TEST_F(GeometryTest, SkinsTheLoopCannotReadSafelyAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(RuZadidIzu::Skin&);
    const char* line;
  };
  // Each case spoils one part of the valid message, and the log line names that part.
  const Case cases[] = {
      {"five pairs",
       [](RuZadidIzu::Skin& s) {
         for (int k = 0; k < 3; ++k) {
           // Vertex 1 already has two pairs, so three more make five, which the loader refuses.
           s.mutable_vertex_skin_data(1)->add_bone_indices(0);
           s.mutable_vertex_skin_data(1)->add_weights(0.0f);
         }
       },
       "vertex 1 has 5 bone indices and 5 weights"},
      {"fewer weights than indices", [](RuZadidIzu::Skin& s) { s.mutable_vertex_skin_data(0)->add_bone_indices(1); },
       "vertex 0 has 2 bone indices and 1 weights"},
      {"a slot past the matrices", [](RuZadidIzu::Skin& s) { s.mutable_vertex_skin_data(1)->set_bone_indices(1, 2); },
       "vertex 1 names bone 2 of 2"},
      {"a slot that only cut to 16 bits is the no-bone slot",
       [](RuZadidIzu::Skin& s) { s.mutable_vertex_skin_data(0)->set_bone_indices(0, 0x1FFFF); },
       "vertex 0 names bone 131071 of 2"},
      {"fewer names than matrices", [](RuZadidIzu::Skin& s) { s.mutable_bone_names()->RemoveLast(); },
       "1 bone names for 2 inverse bind matrices"},
      {"no inner mesh", [](RuZadidIzu::Skin& s) { s.mutable_mesh()->clear_vertices(); }, "it has no mesh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RuZadidIzu::Skin message = SkinMessage();
    c.spoil(message);
    EXPECT_FALSE(TSkinMesh::Create("file", message));
    // A refused skin must not be left registered as an asset.
    EXPECT_FALSE(assets.FindAsset("file<arm>"));
    EXPECT_TRUE(log.Contains(std::string("ERROR: TSkinMesh : skin arm is refused: ") + c.line));
  }
  std::shared_ptr<TSkinMesh> skin = TSkinMesh::Create("file", SkinMessage());
  ASSERT_TRUE(skin);
  // An accepted skin is registered under the file name with its own name in angle brackets, and
  // its inner mesh under the mesh's name.
  EXPECT_EQ(assets.FindAsset("file<arm>"), skin);
  EXPECT_TRUE(assets.FindAsset("file<arm_mesh>"));
}

TEST_F(GeometryTest, InfluenceListsAreFittedToTheVertexCount) {
  RuZadidIzu::Skin shorter = SkinMessage();
  // With only vertex 0 left, vertices 1 and 2 get the default record: the no-bone slot with weight
  // 1.
  shorter.mutable_vertex_skin_data()->RemoveLast();
  std::shared_ptr<TSkinMesh> skin = TSkinMesh::Create("file", shorter);
  ASSERT_TRUE(skin);
  ASSERT_EQ(skin->GetSkinVertices().size(), 3u);
  EXPECT_EQ(skin->GetSkinVertices()[1].slots[0], TSkinVertex::kNoBone);
  EXPECT_EQ(skin->GetSkinVertices()[2].weights[0], 1.0f);

  RuZadidIzu::Skin longer = SkinMessage();
  for (int i = 0; i < 5; ++i) {
    RuZadidIzu::Skin::VertexSkinData* extra = longer.add_vertex_skin_data();
    extra->add_bone_indices(0);
    extra->add_weights(1.0f);
  }
  // Records beyond the three vertices are dropped, so the list matches the vertex count.
  skin = TSkinMesh::Create("file", longer);
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->GetSkinVertices().size(), 3u);
}

TEST_F(GeometryTest, SkinsSaveTheirBindPoseAndReadBack) {
  std::shared_ptr<TSkinMesh> skin = TSkinMesh::Create("file", SkinMessage());
  ASSERT_TRUE(skin);
  std::shared_ptr<TSkeleton> skeleton =
      RootsSkeleton("rig", {{"a", Translation(TVec3(5, 0, 0))}, {"b", Translation(TVec3(0, 5, 0))}});
  // Skinning with a skeleton must not change what SaveTo writes.
  skin->Skin(*skeleton);

  RuZadidIzu::Skin saved;
  skin->SaveTo(&saved);
  // Vertex 1 is saved at its bind x of 1, not where bone b's (0, 5, 0) would have moved it.
  EXPECT_EQ(saved.mesh().vertices(1).position().x(), 1.0f) << "bind pose, not skinned";
  ASSERT_EQ(saved.vertex_skin_data_size(), 3);
  EXPECT_EQ(saved.vertex_skin_data(1).weights_size(), 2);
  // The third vertex had no entry: the default record saves as the no-bone slot.
  EXPECT_EQ(saved.vertex_skin_data(2).bone_indices(0), 0xFFFFu);
  std::shared_ptr<TSkinMesh> again = TSkinMesh::Create("again", saved);
  ASSERT_TRUE(again);
  RuZadidIzu::Skin savedAgain;
  again->SaveTo(&savedAgain);
  // Reading the saved message and saving again must give identical bytes, so the default record,
  // the weights and the inverse binds all round-trip exactly.
  EXPECT_EQ(savedAgain.SerializeAsString(), saved.SerializeAsString());
  EXPECT_EQ(again->GetBoneNames()[1], TString("b"));
  ExpectNear(again->GetSkinBones()[1].inverseBind, Translation(TVec3(0, -1, 0)));
}

// The pairs behind the first zero weight are not written: a reader that
// stops there, as other tools' do, sees what the skin skins with.
TEST_F(GeometryTest, SavingStopsAtTheFirstZeroWeight) {
  // Only the first pair counts when skinning, since the second weight is zero and ends the list.
  std::shared_ptr<TSkinMesh> skin =
      OneVertexSkin(TVec3(1, 1, 1), TVec3(0, 0, 1), Influences({{0, 1.0f}, {1, 0.0f}, {1, 0.5f}}));
  ASSERT_TRUE(skin);
  RuZadidIzu::Skin saved;
  skin->SaveTo(&saved);
  ASSERT_EQ(saved.vertex_skin_data(0).weights_size(), 1);
  EXPECT_EQ(saved.vertex_skin_data(0).bone_indices_size(), 1);
  EXPECT_EQ(saved.vertex_skin_data(0).bone_indices(0), 0u);
  std::shared_ptr<TSkinMesh> again = TSkinMesh::Create("again", saved);
  ASSERT_TRUE(again);
  std::shared_ptr<TSkeleton> skeleton =
      RootsSkeleton("rig", {{"a", Translation(TVec3(1, 0, 0))}, {"b", Translation(TVec3(0, 5, 0))}});
  again->Skin(*skeleton);
  const TMeshVertex& out = again->GetLitVertices()[0];
  // Only bone a's (1, 0, 0) applies, so (1, 1, 1) goes to (2, 1, 1); bone b's (0, 5, 0) never
  // enters.
  ExpectNear(TVec3(out.x, out.y, out.z), TVec3(2, 1, 1));
}

TEST_F(GeometryTest, BindingFollowsBoneNamesAcrossSameNamedSkeletons) {
  // Slot 1 is skin bone "b", which every skeleton below places at (0, 1, 0), so the vertex should
  // always land at (0, 1, 0).
  std::shared_ptr<TSkinMesh> skin = OneVertexSkin(TVec3(0, 0, 0), TVec3(0, 0, 1), Influences({{1, 1.0f}}));
  const TMat4 toX = Translation(TVec3(1, 0, 0));
  const TMat4 toY = Translation(TVec3(0, 1, 0));
  std::shared_ptr<TSkeleton> first = RootsSkeleton("rig", {{"a", toX}, {"b", toY}});
  // Same name, other order: the cached indices would pick bone "a".
  std::shared_ptr<TSkeleton> swapped = RootsSkeleton("rig", {{"b", toY}, {"a", toX}, {"c", TMat4()}});
  // Same name, fewer bones: the cached index 1 is past its end.
  std::shared_ptr<TSkeleton> shorter = RootsSkeleton("rig", {{"b", toY}});
  // Going back to the first skeleton at the end checks that bone lookups are redone by name on
  // every call, not kept from the skeleton before.
  for (const auto& skeleton : {first, swapped, shorter, first}) {
    skin->Skin(*skeleton);
    const TMeshVertex& out = skin->GetLitVertices()[0];
    ExpectNear(TVec3(out.x, out.y, out.z), TVec3(0, 1, 0));
  }
}

TEST_F(GeometryTest, ABoneTheSkeletonLacksSkinsAsTheIdentityAndIsLoggedOnce) {
  std::shared_ptr<TSkinMesh> skin = OneVertexSkin(TVec3(2, 0, 0), TVec3(0, 0, 1), Influences({{1, 1.0f}}));
  std::shared_ptr<TSkeleton> skeleton = RootsSkeleton("rig", {{"a", Translation(TVec3(1, 0, 0))}});
  // Three Skin calls against a skeleton without bone "b" each leave the vertex at (2, 0, 0), while
  // the missing bone is logged once.
  for (int frame = 0; frame < 3; ++frame) {
    skin->Skin(*skeleton);
    const TMeshVertex& out = skin->GetLitVertices()[0];
    ExpectNear(TVec3(out.x, out.y, out.z), TVec3(2, 0, 0));
  }
  EXPECT_EQ(log.Count("ERROR: TSkinMesh : skin skin: skeleton rig has no bone b; it skins as the identity"), 1);
  EXPECT_STREQ(skin->GetClassName(), "TSkinMesh");
  EXPECT_TRUE(skin->IsKindOf(&TSkinMesh::ClassId));
  EXPECT_TRUE(skin->IsKindOf(&TMesh::ClassId));
}

}  // namespace
}  // namespace RE50
