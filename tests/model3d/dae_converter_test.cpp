// The converter's file: names made unique across the file's objects, model
// mesh entries renamed with their meshes, and what L3D cannot keep noted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model3d/geometry_fixture.h"
#include "tools/dae2l3d/dae_converter.h"
#include "tools/dae2l3d/dae_sample.h"

namespace RE50 {
namespace {

// True when any note holds the text anywhere in it; an empty list gives false.
bool Noted(const std::vector<std::string>& notes, const std::string& text) {
  for (const std::string& note : notes) {
    if (note.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(GeometryTest, ConvertedNamesAreUniqueAndLossesAreNoted) {
  std::string rig = SampleRigDae();
  // The skin takes its geometry's id, and the elbow's bind pose a scale.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"controller id=\"TubeSkin\"", "controller id=\"Tube\""},
           {"instance_controller url=\"#TubeSkin\"", "instance_controller url=\"#Tube\""},
           {"<matrix sid=\"transform\">1 0 0 0 0 1 0 1", "<matrix sid=\"transform\">2 0 0 0 0 1 0 1"}}) {
    const size_t at = rig.find(from);
    // Fails when the sample no longer holds the text, instead of going on with an unedited file.
    ASSERT_NE(at, std::string::npos) << from;
    rig.replace(at, from.size(), to);
  }
  RuZadidIzu::L3dFile file;
  bool imported = false;
  TString reason;
  std::vector<std::string> notes;
  // The last argument collects notes on what the L3D file cannot keep.
  ASSERT_TRUE(ConvertDaeText(rig, "rig.dae", file, imported, reason, &notes));
  ASSERT_EQ(file.meshes_size(), 1);
  ASSERT_EQ(file.skins_size(), 1);
  EXPECT_EQ(file.meshes(0).name(), "Tube");
  // The mesh keeps "Tube", so the skin that shares the id takes "Tube_", while its embedded mesh
  // keeps the plain name.
  EXPECT_EQ(file.skins(0).name(), "Tube_");
  EXPECT_EQ(file.skins(0).mesh().name(), "Tube");
  ASSERT_EQ(file.models_size(), 1);
  ASSERT_EQ(file.models(0).meshes_size(), 1);
  // The model's mesh entry follows the skin's new name.
  EXPECT_EQ(file.models(0).meshes(0).mesh_name(), "Tube_");
  EXPECT_EQ(file.models(0).meshes(0).node_id(), "TubeNode");
  EXPECT_EQ(file.models(0).skeleton().bones_size(), 2);
  EXPECT_TRUE(Noted(notes, "model RigScene: bone joint1_node loses its scale 2.0")) << notes.size();
  // The first joint keeps its scale of one, so it gets no note.
  EXPECT_FALSE(Noted(notes, "joint0_node"));

  std::vector<std::string> boxNotes;
  RuZadidIzu::L3dFile box;
  ASSERT_TRUE(ConvertDaeText(SampleBoxDae(), "box.dae", box, imported, reason, &boxNotes));
  ASSERT_EQ(box.models_size(), 1);
  // The box has no skeleton in its scene, yet gets one named after the scene and holding no bones,
  // and a note says so.
  EXPECT_TRUE(box.models(0).has_skeleton());
  EXPECT_EQ(box.models(0).skeleton().name(), "Scene");
  EXPECT_EQ(box.models(0).skeleton().bones_size(), 0);
  ASSERT_EQ(box.models(0).meshes_size(), 2);
  // The second mesh with the repeated geometry id is entered as "Cube_".
  EXPECT_EQ(box.models(0).meshes(1).mesh_name(), "Cube_");
  EXPECT_TRUE(Noted(boxNotes, "model Scene has no skeleton"));
}

}  // namespace
}  // namespace RE50
