// COLLADA animations and scenes: channels become skeletal animation keys
// split from their matrices, visual scenes place meshes at nodes with bound
// materials, and the node tree under the skeleton root becomes the bones.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/model3d/bone_matrix.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/model.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/render/texture.h"
#include "tests/model3d/collada_fixture.h"
#include "tests/model3d/geometry_fixture.h"
#include "tools/dae2l3d/dae_sample.h"

namespace RE50 {
namespace {

// Checks how the importer reads COLLADA animations and visual scenes. Animation channels become
// skeletal keys split into translation, scale and rotation. Placed geometry becomes model mesh
// entries that keep their node and bound material. The node tree under a skeleton root becomes
// bones. FloatSource, Animation and Keys build the XML, and AnimationsOf, ModelsOf and Entries
// copy the importer's lists into vectors for indexed checks. kIdentity is the 4 by 4 identity as
// 16 floats.
const char* kIdentity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";

// The accessor count is the value count divided by the stride, so 32 values with stride 16
// describe 2 elements. params goes inside the accessor unchanged.
std::string FloatSource(const std::string& id, const std::string& values, int count, int stride,
                        const char* params) {
  return "<source id='" + id + "'><float_array id='" + id + "-a' count='" + std::to_string(count) + "'>" + values +
         "</float_array><technique_common><accessor source='#" + id + "-a' count='" + std::to_string(count / stride) +
         "' stride='" + std::to_string(stride) + "'>" + params + "</accessor></technique_common></source>";
}

// One "animation" with a sampler of the times and key matrices, and a
// channel to the target.
std::string Animation(const std::string& id, const std::string& target, const std::vector<float>& times,
                      const std::string& matrices, int matrixCount,
                      const char* matrixParam = "<param name='TRANSFORM' type='float4x4'/>") {
  std::string timeText;
  // std::to_string writes six decimals, so 1.5f becomes "1.500000 ".
  for (float time : times) timeText += std::to_string(time) + " ";
  // The output source holds 16 floats per key matrix, so matrixCount must match the matrices
  // passed in for the file to be consistent.
  return "<animation id='" + id + "'>" +
         FloatSource(id + "-in", timeText, static_cast<int>(times.size()), 1, "<param name='TIME' type='float'/>") +
         FloatSource(id + "-out", matrices, 16 * matrixCount, 16, matrixParam) + "<sampler id='" + id +
         "-s'><input semantic='INPUT' source='#" + id + "-in'/><input semantic='OUTPUT' source='#" + id +
         "-out'/></sampler><channel source='#" + id + "-s' target='" + target + "'/></animation>";
}

// Keys(2) is two identity matrices, 32 floats.
std::string Keys(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(kIdentity) + " ";
  return text;
}

std::vector<std::shared_ptr<TSkeletalAnimation>> AnimationsOf(const TColladaImport& import) {
  std::vector<std::shared_ptr<TSkeletalAnimation>> list;
  ForEachItem(import.importer->animations, [&](const std::shared_ptr<TAnimation>& animation) {
    // Each listed animation is cast to TSkeletalAnimation without a type check.
    list.push_back(std::static_pointer_cast<TSkeletalAnimation>(animation));
  });
  return list;
}

std::vector<std::shared_ptr<TSkinnedModel>> ModelsOf(const TColladaImport& import) {
  std::vector<std::shared_ptr<TSkinnedModel>> list;
  ForEachItem(import.importer->models, [&](const std::shared_ptr<TModel>& model) {
    // Each listed model is cast to TSkinnedModel without a type check.
    list.push_back(std::static_pointer_cast<TSkinnedModel>(model));
  });
  return list;
}

std::vector<TModel::TModelMeshData> Entries(TModel& model) {
  std::vector<TModel::TModelMeshData> entries;
  // Entries are copied out, so a later change to the model's list does not affect the vector.
  ForEachItem(model.GetMeshList(), [&](const TModel::TModelMeshData& entry) { entries.push_back(entry); });
  return entries;
}

// A target is kept only when the part after the slash is "transform" or "matrix". Element
// selectors such as "(0)(3)" and component targets such as "translate" are skipped, and skipping
// does not fail the import.
TEST_F(GeometryTest, ChannelTargetsNameTheNodeOrAreSkipped) {
  struct TCase {
    const char* target;
    const char* node;  // null: skipped
  } cases[] = {
      {"Bone01/transform", "Bone01"},
      {"Bone01/matrix", "Bone01"},
      {"Bone01/transform(0)(3)", nullptr},
      {"Bone01/translate", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.target);
    TColladaImport import("<COLLADA><library_animations>" + Animation("a", c.target, {0, 1}, Keys(2), 2) +
                          "</library_animations></COLLADA>");
    const auto animations = AnimationsOf(import);
    ASSERT_EQ(animations.size(), c.node ? 1u : 0u);
    EXPECT_TRUE(import.importer->Succeeded());
    if (!c.node) continue;
    // The animation is named "animation", not after its id "a".
    EXPECT_EQ(animations[0]->GetName(), TString("animation"));
    ASSERT_EQ(animations[0]->GetChannels().size(), 1u);
    EXPECT_EQ(animations[0]->GetChannels()[0].nodeId, TString(c.node));
  }
}

// A channel is dropped when there are no times, when there are more times than key matrices (3
// against 2), or when the matrix parameter has no name.
TEST_F(GeometryTest, ChannelsWithoutAKeyForEveryTimeAreSkipped) {
  struct TCase {
    const char* name;
    std::string animation;
  } cases[] = {
      {"no times", Animation("a", "B/transform", {}, Keys(1), 1)},
      {"more times than key matrices", Animation("a", "B/transform", {0, 1, 2}, Keys(2), 2)},
      {"key matrices without a named parameter",
       Animation("a", "B/transform", {0, 1}, Keys(2), 2, "<param type='float4x4'/>")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TColladaImport import("<COLLADA><library_animations>" + c.animation + "</library_animations></COLLADA>");
    EXPECT_TRUE(AnimationsOf(import).empty());
  }
}

// Each library_animations becomes one animation. The first library holds channels lasting 1.5 and
// 2.0, so it lasts 2.0, the last time of its longest channel.
TEST_F(GeometryTest, ALibraryIsOneAnimationLastingItsLongestChannel) {
  TColladaImport import("<COLLADA><library_animations>" + Animation("a", "A/transform", {0, 1.5f}, Keys(2), 2) +
                        Animation("b", "B/matrix", {0, 0.1f, 0.5f, 2.0f}, Keys(4), 4) +
                        "</library_animations><library_animations>" +
                        Animation("c", "C/transform", {0, 1}, Keys(2), 2) + "</library_animations></COLLADA>");
  const auto animations = AnimationsOf(import);
  ASSERT_EQ(animations.size(), 2u);
  EXPECT_FLOAT_EQ(animations[0]->GetDuration(), 2.0f);
  ASSERT_EQ(animations[0]->GetChannels().size(), 2u);
  // The second channel, "b", has four times and four matrices, so it has four rotation keys.
  EXPECT_EQ(animations[0]->GetChannels()[1].rotations.size(), 4u);
  EXPECT_FLOAT_EQ(animations[1]->GetDuration(), 1.0f);
  EXPECT_EQ(animations[1]->GetName(), TString("animation"));
}

// The key is written row by row. Its first three columns are the turn's columns scaled by 2, 3 and
// 4, and its last column is the move (100, 200, 300).
TEST_F(GeometryTest, KeyMatricesSplitIntoTranslationScaleAndRotation) {
  // A turn of 0.6 radians about z, its columns scaled by 2, 3 and 4, moved
  // by (100, 200, 300) file units of 0.01 metres.
  const float c = std::cos(0.6f), s = std::sin(0.6f);
  // The arguments are given in row order: the first row is (c, -s, 0, 0).
  const TMat4 turn(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  const std::string key = std::to_string(2 * c) + " " + std::to_string(-3 * s) + " 0 100 " + std::to_string(2 * s) +
                          " " + std::to_string(3 * c) + " 0 200 0 0 4 300 0 0 0 1";
  TColladaImport import("<COLLADA><asset><unit meter='0.01'/></asset><library_animations>" +
                        Animation("a", "B/transform", {0}, key, 1) + "</library_animations></COLLADA>");
  const auto animations = AnimationsOf(import);
  ASSERT_EQ(animations.size(), 1u);
  const TAnimationChannel& channel = animations[0]->GetChannels()[0];
  ASSERT_EQ(channel.rotations.size(), 1u);
  // The file unit of 0.01 metres scales the move, so 100, 200 and 300 become 1, 2 and 3.
  ExpectNear(channel.translations[0], TVec3(1, 2, 3), 1e-4f);
  // Scale is the length of each column: the first column is (2c, 2s, 0), whose length is 2.
  ExpectNear(channel.scales[0], TVec3(2, 3, 4), 1e-4f);
  TVec4 expected = QuatFromMatrix(turn);
  expected.Normalize();
  // The rotation is compared with the normalized quaternion of the unscaled turn, so the scale
  // must be taken out before the rotation is read.
  ExpectNear(channel.rotations[0], expected, 1e-4f);
}

// A scene file: geometry "G" with three triangle elements (symbols mat1,
// mat2, mat3), a skin "C" of it on the one joint "Hips", material m1 and the
// given visual scenes and scenes.
std::string SceneFile(const std::string& visualScenes, const std::string& scenes) {
  // Each element is one triangle over vertices 0, 1 and 2, and differs only in its material
  // symbol.
  std::string triangles;
  for (const char* symbol : {"mat1", "mat2", "mat3"}) {
    triangles += std::string("<triangles material='") + symbol +
                 "' count='1'><input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles>";
  }
  // The skin has one joint with an identity inverse bind and one weight of 1. Each of the three
  // vertices has one influence, and its pair "0 0" names joint 0 and weight 0.
  return "<COLLADA><library_effects><effect id='e1'><profile_COMMON><technique><phong><diffuse><color>1 0 0 1"
         "</color></diffuse></phong></technique></profile_COMMON></effect></library_effects>"
         "<library_materials><material id='m1'><instance_effect url='#e1'/></material></library_materials>"
         "<library_geometries><geometry id='G'><mesh>" +
         FloatSource("p", "0 0 0 1 0 0 0 1 0", 9, 3,
                     "<param name='X' type='float'/><param name='Y' type='float'/><param name='Z' type='float'/>") +
         "<vertices id='v'><input semantic='POSITION' source='#p'/></vertices>" + triangles +
         "</mesh></geometry></library_geometries><library_controllers><controller id='C'><skin source='#G'>"
         "<source id='j'><Name_array id='j-a' count='1'>Hips</Name_array><technique_common><accessor source='#j-a' "
         "count='1'><param name='JOINT' type='name'/></accessor></technique_common></source>" +
         FloatSource("ib", kIdentity, 16, 16, "<param name='TRANSFORM' type='float4x4'/>") +
         FloatSource("w", "1", 1, 1, "<param name='WEIGHT' type='float'/>") +
         "<joints><input semantic='JOINT' source='#j'/><input semantic='INV_BIND_MATRIX' source='#ib'/></joints>"
         "<vertex_weights count='3'><input semantic='JOINT' source='#j'/><input semantic='WEIGHT' source='#w'/>"
         "<vcount>1 1 1</vcount><v>0 0 0 0 0 0</v></vertex_weights></skin></controller></library_controllers>"
         "<library_visual_scenes>" + visualScenes +
         "</library_visual_scenes>" + scenes + "</COLLADA>";
}

TEST_F(GeometryTest, PlacedGeometryKeepsItsNodeAndBoundMaterials) {
  // holder places G with no binding, bound binds mat1 to m1, and nothing names a geometry that
  // does not exist.
  TColladaImport import(SceneFile(
      "<visual_scene id='S'><node id='holder'><instance_geometry url='#G'/></node>"
      "<node id='bound'><instance_geometry url='#G'><bind_material><technique_common>"
      "<instance_material symbol='mat1' target='#m1'/></technique_common></bind_material></instance_geometry>"
      "</node><node id='nothing'><instance_geometry url='#NoSuchGeometry'/></node></visual_scene>",
      "<scene><instance_visual_scene url='#S'/></scene>"));
  EXPECT_TRUE(import.importer->Succeeded());
  const TColladaImporter::TInstanceList* placed = import.importer->FindSceneInstances("S");
  ASSERT_TRUE(placed);
  // 6 is 3 elements for each of the two nodes; the node naming missing geometry adds none.
  ASSERT_EQ(placed->size(), 6u);
  // An unbound symbol stays as the symbol text, while a bound one becomes the material id, so
  // bound's first element reads "m1".
  const char* materials[] = {"mat1", "mat2", "mat3", "m1", "mat2", "mat3"};
  for (size_t i = 0; i < placed->size(); ++i) {
    EXPECT_STREQ((*placed)[i].material.CStr(), materials[i]) << i;
    EXPECT_STREQ((*placed)[i].node.CStr(), i < 3 ? "holder" : "bound") << i;
  }
  const auto models = ModelsOf(import);
  ASSERT_EQ(models.size(), 1u);
  // The model is named after its visual scene, and it has no skeleton because no controller is
  // placed.
  EXPECT_EQ(models[0]->name, TString("S"));
  EXPECT_FALSE(models[0]->GetSkeleton());
  const auto entries = Entries(*models[0]);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_STREQ(entries[0].nodeId.CStr(), "holder");
  // An entry whose symbol was never bound has no effect.
  EXPECT_FALSE(entries[0].effect);
  ASSERT_TRUE(entries[3].effect);
  EXPECT_EQ(entries[3].effect, import.Effect("m1"));
  // Both nodes place the same geometry, so entries 0 and 3 share one mesh object.
  EXPECT_EQ(entries[3].mesh, entries[0].mesh);
}

TEST_F(GeometryTest, TheNodesUnderTheSkeletonRootBecomeBones) {
  // root moves by 100 in x and holds hips, which holds leg and a node with no id around lost. Of
  // the four scenes, one is empty and one names a missing visual scene, so only S and T give
  // models.
  TColladaImport import(
      SceneFile("<visual_scene id='S'><node id='root'><matrix>1 0 0 100 0 1 0 0 0 0 1 0 0 0 0 1</matrix>"
                "<node id='hips' sid='Hips'><node id='leg'/><node><node id='lost' sid='Lost'/></node></node></node>"
                "<node id='holder'><instance_controller url='#C'><skeleton>#root</skeleton></instance_controller>"
                "<instance_geometry url='#G'/></node></visual_scene>"
                "<visual_scene id='T'><node id='other'><instance_geometry url='#G'/>"
                "<instance_controller url='#C'><skeleton>#root</skeleton></instance_controller></node>"
                "</visual_scene>",
                "<scene><instance_visual_scene url='#S'/></scene><scene><instance_visual_scene url='#T'/></scene>"
                "<scene/><scene><instance_visual_scene url='#Nothing'/></scene>"));
  const auto models = ModelsOf(import);
  ASSERT_EQ(models.size(), 2u);
  for (const auto& model : models) {
    ASSERT_TRUE(model->GetSkeleton()) << model->name.CStr();
    const std::vector<TBone>& bones = model->GetSkeleton()->GetBones();
    ASSERT_EQ(bones.size(), 3u);
    // A node with a sid takes it as its joint name; nodes without one read "NOT_A_BONE". The node
    // with no id and the lost node below it give no bone.
    const char* joints[] = {"NOT_A_BONE", "Hips", "NOT_A_BONE"};
    const char* nodes[] = {"root", "hips", "leg"};
    for (size_t i = 0; i < bones.size(); ++i) {
      EXPECT_STREQ(bones[i].GetJointName().CStr(), joints[i]);
      EXPECT_STREQ(bones[i].GetNodeId().CStr(), nodes[i]);
      // The bones form a chain: root has parent -1, hips 0 and leg 1.
      EXPECT_EQ(bones[i].GetParentIndex(), static_cast<int32_t>(i) - 1);
    }
    EXPECT_FLOAT_EQ(BoneMatrixTranslation(bones[0].GetBindMatrix()).x, 100.0f);
    // The skeleton takes the name of its first bone, which is root's "NOT_A_BONE".
    EXPECT_EQ(model->GetSkeleton()->GetName(), TString("NOT_A_BONE"));
  }
  // Each model poses its own copy.
  EXPECT_NE(models[0]->GetSkeleton(), models[1]->GetSkeleton());
  // The skinned meshes lead, then the plain ones of the same node.
  const auto entries = Entries(*models[0]);
  // 6 is the 3 skinned elements of the controller followed by the 3 plain elements of holder's
  // instance_geometry.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_STREQ(entries[0].mesh->GetClassName(), "TSkinMesh");
  EXPECT_STRNE(entries[3].mesh->GetClassName(), "TSkinMesh");
}

TEST_F(GeometryTest, TheSkeletonRootWidensToTheDeepestCommonNode) {
  // spine holds chest (with arm) and hips (with leg); prop is a second top-level node.
  const std::string tree =
      "<visual_scene id='S'><node id='spine'><node id='chest'><node id='arm'/></node>"
      "<node id='hips'><node id='leg'/></node></node><node id='prop'/></visual_scene>";
  TiXmlDocument document;
  document.Parse(tree.c_str());
  const TiXmlElement& scene = *document.RootElement();
  TColladaImport import("<COLLADA/>");
  struct TCase {
    const char* a;
    const char* b;
    const char* common;
  } cases[] = {
      {"spine", "arm", "spine"}, {"arm", "leg", "spine"}, {"arm", "chest", "chest"},
      {"leg", "leg", "leg"},     {"arm", "prop", ""},     {"arm", "nowhere", ""},
  };
  for (const TCase& c : cases) {
    // Starting from "stale" shows the call always overwrites the result. It returns true even when
    // no common node exists, and then writes an empty name, as for arm with prop or an unknown id.
    TString common = "stale";
    EXPECT_TRUE(import.importer->FindCommonAncestor(scene, c.a, c.b, common));
    EXPECT_STREQ(common.CStr(), c.common) << c.a << " " << c.b;
  }

  // In a file: roots arm then leg widen to spine; a root under another
  // top-level node leaves the first one.
  struct TFileCase {
    const char* skeletons;
    const char* root;
  } files[] = {
      {"<skeleton>#arm</skeleton><skeleton>#leg</skeleton>", "spine"},
      {"<skeleton>#arm</skeleton><skeleton>#prop</skeleton>", "arm"},
  };
  // root carries over between the FindSkeletonRoot calls on each top-level node. With arm and leg
  // it widens to spine; with arm and prop it keeps arm, because prop lies under another top-level
  // node.
  for (const TFileCase& f : files) {
    const std::string placed = "<visual_scene id='S'><node id='spine'><node id='chest'><node id='arm'/></node>"
                               "<node id='hips'><node id='leg'/></node></node><node id='prop'/><node id='holder'>"
                               "<instance_controller url='#C'>" +
                               std::string(f.skeletons) + "</instance_controller></node></visual_scene>";
    TiXmlDocument placedDocument;
    placedDocument.Parse(placed.c_str());
    TString root;
    for (const TiXmlElement* node = placedDocument.RootElement()->FirstChildElement("node"); node;
         node = node->NextSiblingElement("node")) {
      import.importer->FindSkeletonRoot(*node, root, *placedDocument.RootElement());
    }
    EXPECT_STREQ(root.CStr(), f.root) << f.skeletons;
  }
}

TEST_F(GeometryTest, AFilePlacingNothingLoadsNoTexture) {
  std::string box = SampleBoxDae();
  const std::string placement = "<instance_visual_scene url=\"#Scene\"/>";
  std::string unplaced = box;
  // With the instance_visual_scene removed, no scene is placed.
  unplaced.replace(unplaced.find(placement), placement.size(), "");
  {
    TColladaImport import(unplaced);
    EXPECT_TRUE(ModelsOf(import).empty());
    // The image library was never read: no texture was asked for.
    EXPECT_FALSE(import.importer->FindImage("wood-image"));
  }
  TColladaImport import(box);
  ASSERT_EQ(ModelsOf(import).size(), 1u);
  ASSERT_TRUE(import.importer->FindImage("wood-image"));
  // Once the scene is placed, the image is read and named with the models/textures folder.
  EXPECT_EQ(import.importer->FindImage("wood-image")->GetName(), TString("models/textures/wood.png"));
}

TEST_F(GeometryTest, TheSampleRigImportsAsASkinnedAnimatedModel) {
  // The sample rig gives one model with two bones and one skinned mesh at TubeNode with a
  // material, plus one animation with two channels lasting 1.0.
  TColladaImport import(SampleRigDae());
  EXPECT_TRUE(import.importer->Succeeded());
  const auto models = ModelsOf(import);
  ASSERT_EQ(models.size(), 1u);
  ASSERT_TRUE(models[0]->GetSkeleton());
  EXPECT_EQ(models[0]->GetSkeleton()->GetBones().size(), 2u);
  const auto entries = Entries(*models[0]);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_STREQ(entries[0].mesh->GetClassName(), "TSkinMesh");
  EXPECT_STREQ(entries[0].nodeId.CStr(), "TubeNode");
  ASSERT_TRUE(entries[0].effect);
  const auto animations = AnimationsOf(import);
  ASSERT_EQ(animations.size(), 1u);
  EXPECT_EQ(animations[0]->GetChannels().size(), 2u);
  EXPECT_FLOAT_EQ(animations[0]->GetDuration(), 1.0f);
}

}  // namespace
}  // namespace RE50
