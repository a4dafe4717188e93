// COLLADA skin controllers: a placed controller becomes a skinned mesh with
// at most four renormalised influences per vertex, spread to every vertex
// of a position; a skin whose lists do not fit is refused whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model3d/bone_matrix.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "tests/model3d/collada_fixture.h"
#include "tests/model3d/geometry_fixture.h"

namespace RE50 {
namespace {

// Sixteen values of a 4x4 identity matrix. The trailing space keeps the copies joined by Repeat
// apart, so n copies read as 16*n numbers.
const char* kIdentity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";

// Returns text joined to itself times times. A count of zero or less gives an empty string, which
// is what binds set to 0 writes.
std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// A skin "C" over geometry "G": three positions, each drawn with three
// normals, so position 0 is used by mesh vertices 0, 3 and 6.
struct TSkinSpec {
  // The weight half of each influence pair indexes this list from 0 to 7: index 1 is 0.4, index 6
  // is 1 and index 7 is 0, and the cases below pick these to get known sums.
  std::string weights = "0.1 0.4 0.05 0.2 0.15 0.1 1 0";
  // This is written both as the float_array count and as the accessor count, so it must change
  // together with weights.
  int weightCount = 8;
  // JOINT is listed first and WEIGHT second, so each influence in v is a pair of a joint index and
  // a weight index.
  std::string inputs =
      "<input semantic='JOINT' source='#C-joints' offset='0'/><input semantic='WEIGHT' source='#C-weights' "
      "offset='1'/>";
  // The influence count for each described position in turn; the default gives position 0 one
  // influence.
  std::string vcount = "1";
  // Joint 0 with weight index 6, so position 0 is bound wholly to j0 with weight 1.
  std::string v = "0 6";
  // The vertex_weights count, the number of positions described; positions past it get no entry.
  int count = 1;
  // Joints are named j0, j1 and so on, so j0 matches the sid of the root node in scene.
  int joints = 6;
  // Sets both the accessor count and the float_array count of 16 values per matrix, apart from
  // joints, so the two can disagree.
  int binds = 6;
  // Placed as written inside the inverse-bind accessor, so a case can drop the parameter name.
  std::string bindParams = "<param name='TRANSFORM' type='float4x4'/>";
  std::string bindValues;  // identities when empty
  // When empty, the bind_shape_matrix element is left out of the document.
  std::string bindShape;
  // When set, an asset unit element carries this meter value; null writes no asset.
  const char* meter = nullptr;
  // The holder node places controller C with root as its skeleton, and root's sid j0 names the
  // first joint.
  std::string scene =
      "<node id='root' sid='j0'/><node id='holder'><instance_controller url='#C'>"
      "<skeleton>#root</skeleton></instance_controller></node>";
};

// Mesh vertex 3t+p draws position p. Each triangle t pairs positions 0, 1 and 2 with normal t in
// the p list. Every count attribute is taken from the spec, not from the text it describes, so the
// cases can make them disagree.
std::string SkinFile(const TSkinSpec& s) {
  std::string names;
  for (int j = 0; j < s.joints; ++j) names += "j" + std::to_string(j) + " ";
  // A non-empty bindValues replaces the generated identities, while binds still sets the counts
  // written around it.
  const std::string binds = s.bindValues.empty() ? Repeat(kIdentity, s.binds) : s.bindValues;
  // The asset and bind_shape_matrix elements are emitted only when meter and bindShape are given.
  return std::string("<COLLADA>") + (s.meter ? std::string("<asset><unit meter='") + s.meter + "'/></asset>" : "") +
         "<library_geometries><geometry id='G'><mesh>"
         "<source id='pos'><float_array id='pos-a' count='9'>0 0 0 1 0 0 0 1 0</float_array><technique_common>"
         "<accessor source='#pos-a' count='3' stride='3'><param name='X' type='float'/><param name='Y' "
         "type='float'/><param name='Z' type='float'/></accessor></technique_common></source>"
         "<source id='nrm'><float_array id='nrm-a' count='9'>1 0 0 0 1 0 0 0 1</float_array><technique_common>"
         "<accessor source='#nrm-a' count='3' stride='3'><param name='X' type='float'/><param name='Y' "
         "type='float'/><param name='Z' type='float'/></accessor></technique_common></source>"
         "<vertices id='verts'><input semantic='POSITION' source='#pos'/></vertices>"
         "<triangles material='sym' count='3'><input semantic='VERTEX' source='#verts' offset='0'/>"
         "<input semantic='NORMAL' source='#nrm' offset='1'/><p>0 0 1 0 2 0  0 1 1 1 2 1  0 2 1 2 2 2</p>"
         "</triangles></mesh></geometry></library_geometries>"
         "<library_controllers><controller id='C'><skin source='#G'>" +
         (s.bindShape.empty() ? "" : "<bind_shape_matrix>" + s.bindShape + "</bind_shape_matrix>") +
         "<source id='C-joints'><Name_array id='C-joints-a' count='" + std::to_string(s.joints) + "'>" + names +
         "</Name_array><technique_common><accessor source='#C-joints-a' count='" + std::to_string(s.joints) +
         "'><param name='JOINT' type='name'/></accessor></technique_common></source>"
         "<source id='C-binds'><float_array id='C-binds-a' count='" + std::to_string(16 * s.binds) + "'>" + binds +
         "</float_array><technique_common><accessor source='#C-binds-a' count='" + std::to_string(s.binds) +
         "' stride='16'>" + s.bindParams + "</accessor></technique_common></source>"
         "<source id='C-weights'><float_array id='C-weights-a' count='" + std::to_string(s.weightCount) + "'>" +
         s.weights + "</float_array><technique_common><accessor source='#C-weights-a' count='" +
         std::to_string(s.weightCount) + "'><param name='W' type='float'/></accessor></technique_common></source>"
         "<joints><input semantic='JOINT' source='#C-joints'/><input semantic='INV_BIND_MATRIX' "
         "source='#C-binds'/></joints>"
         "<vertex_weights count='" + std::to_string(s.count) + "'>" + s.inputs + "<vcount>" + s.vcount +
         "</vcount><v>" + s.v + "</v></vertex_weights></skin></controller></library_controllers>"
         "<library_visual_scenes><visual_scene id='S'>" + s.scene + "</visual_scene></library_visual_scenes>"
         "<scene><instance_visual_scene url='#S'/></scene></COLLADA>";
}

// Keeps only the importer meshes whose dynamic type is TSkinMesh, so a refused controller shows up
// as an empty result.
std::vector<std::shared_ptr<TSkinMesh>> SkinsOf(const TColladaImport& import) {
  std::vector<std::shared_ptr<TSkinMesh>> skins;
  ForEachItem(import.importer->meshes, [&](const std::shared_ptr<TMesh>& mesh) {
    if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh)) skins.push_back(skin);
  });
  return skins;
}

// Builds an expected record from parallel lists. Slots past the lists keep the TSkinVertex
// defaults, and weights must be at least as long as slots.
TSkinVertex Record(std::vector<uint16_t> slots, std::vector<float> weights) {
  TSkinVertex vertex;
  for (size_t k = 0; k < slots.size(); ++k) {
    vertex.slots[k] = slots[k];
    vertex.weights[k] = weights[k];
  }
  return vertex;
}

TEST_F(GeometryTest, SkinInfluencesAreSortedKeptAndRenormalised) {
  constexpr uint16_t kNone = TSkinVertex::kNoBone;
  // made tells whether exactly one skinned mesh is expected. position0 is the record expected at
  // vertices 0, 3 and 6.
  struct TCase {
    const char* name;
    TSkinSpec spec;
    bool made;
    TSkinVertex position0;
  };
  // Starts from the default spec and applies one change, so each case states only what differs.
  auto spec = [](auto change) {
    TSkinSpec s;
    change(s);
    return s;
  };
  const TCase cases[] = {
      {"six influences keep four, the tie going to the larger slot", spec([](TSkinSpec& s) {
         // Joints 0 to 5 take weights 0.1, 0.4, 0.05, 0.2, 0.15 and 0.1. Sorted downward, j1, j3
         // and j4 are kept, j5 beats j0 on the 0.1 tie and j2 is dropped. The kept sum of 0.85 is
         // then divided out.
         s.vcount = "6";
         s.v = "0 0 1 1 2 2 3 3 4 4 5 5";
       }),
       true, Record({1, 3, 4, 5}, {0.4f / 0.85f, 0.2f / 0.85f, 0.15f / 0.85f, 0.1f / 0.85f})},
      {"vcount 0 keeps the default record", spec([](TSkinSpec& s) {
         // Position 0 gets no influences, so its record stays as constructed.
         s.vcount = "0";
         s.v = "";
       }),
       true, TSkinVertex()},
      {"kept weights summing to 0 keep the default record", spec([](TSkinSpec& s) {
         // Both influences use weight index 7, which is 0. The kept sum is 0, so no division is
         // made.
         s.vcount = "2";
         s.v = "0 7 1 7";
       }),
       true, TSkinVertex()},
      {"joint -1 stays the no-bone slot and wins a tie", spec([](TSkinSpec& s) {
         // Joints 1 and -1 each get weight 1. The -1 becomes kNoBone and is listed first on the
         // tie, and the sum of 2 halves each.
         s.vcount = "2";
         s.v = "1 6 -1 6";
       }),
       true, Record({kNone, 1}, {0.5f, 0.5f})},
      {"JOINT then WEIGHT are read by place, whatever the offsets say", spec([](TSkinSpec& s) {
         // The offsets are swapped, yet "2 1 4 3" still reads as joint 2 with 0.4 and joint 4 with
         // 0.2, renormalised by their sum of 0.6.
         s.inputs =
             "<input semantic='JOINT' source='#C-joints' offset='1'/><input semantic='WEIGHT' "
             "source='#C-weights' offset='0'/>";
         s.vcount = "2";
         s.v = "2 1 4 3";
       }),
       true, Record({2, 4}, {0.4f / 0.6f, 0.2f / 0.6f})},
      {"WEIGHT then JOINT", spec([](TSkinSpec& s) {
         s.inputs =
             "<input semantic='WEIGHT' source='#C-weights' offset='0'/><input semantic='JOINT' "
             "source='#C-joints' offset='1'/>";
         s.vcount = "1";
         // With WEIGHT listed first, this is weight index 1 (0.4) on joint 5, which alone
         // renormalises to 1.
         s.v = "1 5";
       }),
       true, Record({5}, {1.0f})},
      {"a \"v\" list too short", spec([](TSkinSpec& s) {
         s.vcount = "3";
         // Three influences need six indices but only five are given.
         s.v = "0 0 1 1 2";
       }),
       false, TSkinVertex()},
      {"a negative vcount", spec([](TSkinSpec& s) { s.vcount = "-1"; }), false, TSkinVertex()},
      {"a joint index past the joints", spec([](TSkinSpec& s) { s.v = "6 0"; }), false, TSkinVertex()},
      {"a joint index below -1", spec([](TSkinSpec& s) { s.v = "-2 0"; }), false, TSkinVertex()},
      {"a weight index past its accessor", spec([](TSkinSpec& s) { s.v = "0 8"; }), false, TSkinVertex()},
      {"no WEIGHT input", spec([](TSkinSpec& s) {
         // Only the JOINT input remains.
         s.inputs = "<input semantic='JOINT' source='#C-joints' offset='0'/>";
       }),
       false, TSkinVertex()},
      {"fewer inverse binds than joints", spec([](TSkinSpec& s) { s.binds = 5; }), false, TSkinVertex()},
      {"inverse binds without a named parameter", spec([](TSkinSpec& s) { s.bindParams = "<param type='float4x4'/>"; }),
       false, TSkinVertex()},
      {"more joints than a bone slot can name", spec([](TSkinSpec& s) {
         // binds set to 0 with a non-empty blank bindValues skips Repeat and writes no matrix
         // values.
         s.joints = 65536;
         s.binds = 0;
         s.bindValues = " ";
       }),
       false, TSkinVertex()},
  };
  for (const TCase& c : cases) {
    // Tags every failure below with the case name.
    SCOPED_TRACE(c.name);
    TColladaImport import(SkinFile(c.spec));
    const auto skins = SkinsOf(import);
    // A refused skin must leave no skinned mesh at all.
    ASSERT_EQ(skins.size(), c.made ? 1u : 0u);
    // A refused case has nothing more to check.
    if (!c.made) continue;
    const std::vector<TSkinVertex>& vertices = skins[0]->GetSkinVertices();
    // Three triangles of three corners each give nine mesh vertices.
    ASSERT_EQ(vertices.size(), 9u);
    // Position 0 is drawn by three vertices; the others were given nothing.
    for (size_t w : {0u, 3u, 6u}) {
      // Every slot is compared, unused ones included, so leftover values in unused slots also
      // fail.
      for (int k = 0; k < TSkinVertex::kMaxInfluences; ++k) {
        EXPECT_EQ(vertices[w].slots[k], c.position0.slots[k]) << "vertex " << w << " slot " << k;
        EXPECT_NEAR(vertices[w].weights[k], c.position0.weights[k], 1e-6f) << "vertex " << w << " slot " << k;
      }
    }
    // Vertex 1 draws position 1, which a count of 1 leaves out. It must carry a full weight on the
    // no-bone slot.
    EXPECT_EQ(vertices[1].slots[0], TSkinVertex::kNoBone);
    EXPECT_EQ(vertices[1].weights[0], 1.0f);
  }
}

// COLLADA's joint -1 is the bind shape itself: a position weighted on it,
// and one given no influence, sit where the bind shape puts them.
TEST_F(GeometryTest, JointMinusOneAndUninfluencedPositionsTakeTheBindShape) {
  TSkinSpec spec;
  spec.joints = 1;
  spec.binds = 1;
  // In the file's row order, this scales x by 1.1 and lifts z by 0.5.
  spec.bindShape = "1.1 0 0 0  0 1 0 0  0 0 1 0.5  0 0 0 1";
  spec.weights = "1";
  spec.weightCount = 1;
  // Position 0 takes joint 0 with weight 1, and position 1 takes joint -1 with weight 1. Position
  // 2, with vcount 0, takes nothing.
  spec.count = 3;
  spec.vcount = "1 1 0";
  spec.v = "0 0 -1 0";
  TColladaImport import(SkinFile(spec));
  const auto skins = SkinsOf(import);
  ASSERT_EQ(skins.size(), 1u);
  // A single root bone named j0, matching the only joint name in the skin.
  std::shared_ptr<TSkeleton> skeleton = TSkeleton::Make("rig", {TBone("j0", "root", -1, TMat4())});
  ASSERT_TRUE(skeleton);
  skins[0]->Skin(*skeleton);
  const TMeshColorVertex* colored = skins[0]->GetColorVertices();
  const TMeshVertex* lit = skins[0]->GetLitVertices();
  // The mesh may keep colored or lit vertices, and either one is accepted.
  ASSERT_TRUE(colored != nullptr || lit != nullptr);
  // Reads vertex i from the lit vertices when there are any, else from the colored ones.
  auto at = [&](int i) { return lit ? TVec3(lit[i].x, lit[i].y, lit[i].z) : TVec3(colored[i].x, colored[i].y, colored[i].z); };
  // Positions (0, 0, 0), (1, 0, 0) and (0, 1, 0), each drawn by three vertices.
  for (int w : {0, 3, 6}) ExpectNear(at(w), TVec3(0, 0, 0.5f));
  // Position 1 rests on joint -1, so the bind shape alone takes (1, 0, 0) to (1.1, 0, 0.5).
  for (int w : {1, 4, 7}) ExpectNear(at(w), TVec3(1.1f, 0, 0.5f));
  // Position 2 has no influence: the x scale leaves (0, 1, 0) unchanged, and only the z lift
  // shows.
  for (int w : {2, 5, 8}) ExpectNear(at(w), TVec3(0, 1, 0.5f));
}

TEST_F(GeometryTest, TheUnitScalesTheBindShapeAndTheBindPoses) {
  TSkinSpec spec;
  // Meter 0.01 scales translations: the bind pose's 100 becomes 1 and the bind shape's 300 becomes
  // 3, while the rotation parts stay.
  spec.meter = "0.01";
  spec.joints = 1;
  spec.binds = 1;
  // A quarter turn about z whose bind pose stands 100 units along x.
  spec.bindValues = "0 1 0 0  -1 0 0 100  0 0 1 0  0 0 0 1";
  spec.bindShape = "1 0 0 0  0 1 0 0  0 0 1 300  0 0 0 1";
  spec.v = "0 6";
  TColladaImport import(SkinFile(spec));
  const auto skins = SkinsOf(import);
  ASSERT_EQ(skins.size(), 1u);
  // The file's inverse bind rows after unit scaling, with translation 1.
  const TMat4 inverseBind = TMat4(0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1);
  // The bind shape after unit scaling, with a lift of 3 along z.
  const TMat4 bindShape = TMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1);
  // The stored inverse bind is the scaled inverse bind multiplied by the scaled bind shape, so the
  // bind shape is folded into each bone.
  ExpectNear(skins[0]->GetSkinBones()[0].inverseBind, TMat4::Multiply(inverseBind, bindShape));
  // Bone names are taken from the joints Name_array.
  EXPECT_EQ(skins[0]->GetBoneNames()[0], TString("j0"));
  // The skin wraps the geometry's mesh, which is the first mesh the importer holds.
  EXPECT_EQ(skins[0]->GetInnerMesh(), import.importer->meshes.Front());
  // The skin is registered in the fixture's assets under the controller id C.
  EXPECT_EQ(assets.FindAsset("C"), skins[0]);
}

TEST_F(GeometryTest, TwoPlacementsOfAControllerShareItsSkinnedMeshes) {
  TSkinSpec spec;
  spec.scene =
      "<node id='root' sid='j0'/>"
      "<node id='a'><instance_controller url='#C'><skeleton>#root</skeleton></instance_controller></node>"
      "<node id='b'><instance_controller url='#C'><skeleton>#root</skeleton></instance_controller></node>";
  TColladaImport import(SkinFile(spec));
  const auto skins = SkinsOf(import);
  // Two placements still yield only one skinned mesh.
  ASSERT_EQ(skins.size(), 1u);
  // Placements of scene S, listed in document order.
  const TColladaImporter::TInstanceList* placed = import.importer->FindSceneInstances("S");
  ASSERT_TRUE(placed);
  ASSERT_EQ(placed->size(), 2u);
  EXPECT_EQ((*placed)[0].mesh, skins[0]);
  EXPECT_EQ((*placed)[1].mesh, skins[0]);
  EXPECT_STREQ((*placed)[0].node.CStr(), "a");
  EXPECT_STREQ((*placed)[1].node.CStr(), "b");
  // The skeleton reference #root is kept without its leading '#'.
  EXPECT_STREQ((*placed)[1].skeleton.CStr(), "root");
  // A controller placed by no scene makes no skinned mesh.
  TSkinSpec unplaced;
  // The root node stays so that j0 still resolves; only the placement is gone.
  unplaced.scene = "<node id='root' sid='j0'/>";
  TColladaImport none(SkinFile(unplaced));
  EXPECT_TRUE(SkinsOf(none).empty());
}

}  // namespace
}  // namespace RE50
