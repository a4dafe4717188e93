// The dae2l3d program as a user runs it: the sample box is written, converted
// with its repeated geometry id named as the registration names it, and the
// dump program reads the result; the sample rig converts with its skin,
// model and animation; a file without a COLLADA root is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/model3d/tool_run.h"

namespace RE50 {
namespace {

class Dae2L3dToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/re50_dae2l3d_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    m_folder = folder;
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  std::string m_folder;
};

TEST_F(Dae2L3dToolTest, TheSampleBoxConvertsAndDumps) {
  const TRun sample = RunTool(DAE2L3D_PATH, "--sample '" + m_folder + "/samples'");
  ASSERT_EQ(sample.exitCode, 0) << sample.output;
  ASSERT_TRUE(std::filesystem::exists(m_folder + "/samples/box.dae"));

  const TRun converted = RunTool(DAE2L3D_PATH, "'" + m_folder + "/samples/box.dae' '" + m_folder + "/box.l3d'");
  ASSERT_EQ(converted.exitCode, 0) << converted.output;
  EXPECT_TRUE(Has(converted, "2 meshes")) << converted.output;
  // The box's scene places its meshes without a skeleton.
  EXPECT_TRUE(Has(converted, "model Scene has no skeleton; it is written with an empty one")) << converted.output;

  const TRun dumped = RunTool(L3D_DUMP_PATH, "'" + m_folder + "/box.l3d'");
  ASSERT_EQ(dumped.exitCode, 0) << dumped.output;
  for (const char* line : {
           "meshes: 2\n",
           "  mesh \"Cube\":\n    16 vertices, vertex type 1 (position, normal, texture), 24 indices (0 out of "
           "range), primitive type 1 (renderer 4)\n",
           "  mesh \"Cube_\":\n    8 vertices, vertex type 1 (position, normal, texture), 12 indices",
       }) {
    EXPECT_TRUE(Has(dumped, line)) << line << "\n" << dumped.output;
  }
}

TEST_F(Dae2L3dToolTest, TheSampleRigConvertsWithItsSkinModelAndAnimation) {
  ASSERT_EQ(RunTool(DAE2L3D_PATH, "--sample '" + m_folder + "'").exitCode, 0);
  ASSERT_TRUE(std::filesystem::exists(m_folder + "/rig.dae"));
  const TRun converted = RunTool(DAE2L3D_PATH, "'" + m_folder + "/rig.dae' '" + m_folder + "/rig.l3d'");
  ASSERT_EQ(converted.exitCode, 0) << converted.output;
  for (const char* line : {"1 meshes", "1 skins", "1 models", "1 animations"}) {
    EXPECT_TRUE(Has(converted, line)) << line << "\n" << converted.output;
  }
  EXPECT_FALSE(Has(converted, "no skeleton")) << converted.output;

  const TRun dumped = RunTool(L3D_DUMP_PATH, "'" + m_folder + "/rig.l3d'");
  ASSERT_EQ(dumped.exitCode, 0) << dumped.output;
  for (const char* text : {"\"Tube\"", "\"TubeSkin\"", "\"RigScene\"", "\"animation\"", "joint1_node", "TubeNode"}) {
    EXPECT_TRUE(Has(dumped, text)) << text << "\n" << dumped.output;
  }
}

// An accessor that claims more than its array holds would give a model of
// zeros where its values are missing: named, and the import is partial.
TEST_F(Dae2L3dToolTest, AnAccessorPastItsArrayMakesAPartialImport) {
  ASSERT_EQ(RunTool(DAE2L3D_PATH, "--sample '" + m_folder + "'").exitCode, 0);
  std::ifstream in(m_folder + "/box.dae");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t accessor = text.find("<accessor");
  ASSERT_NE(accessor, std::string::npos);
  const size_t count = text.find("count=", accessor);
  ASSERT_NE(count, std::string::npos);
  text.insert(count + 7, "9");  // a digit more: ten times the elements and more
  std::ofstream(m_folder + "/long.dae") << text;
  const TRun converted = RunTool(DAE2L3D_PATH, "'" + m_folder + "/long.dae' '" + m_folder + "/long.l3d'");
  EXPECT_EQ(converted.exitCode, 3) << converted.output;
  EXPECT_TRUE(Has(converted, "could not be imported")) << converted.output;
}

TEST_F(Dae2L3dToolTest, FilesWithoutAColladaRootAreRefused) {
  std::ofstream(m_folder + "/lower.dae") << "<collada/>";
  const TRun lower = RunTool(DAE2L3D_PATH, "'" + m_folder + "/lower.dae' '" + m_folder + "/lower.l3d'");
  EXPECT_EQ(lower.exitCode, 1);
  EXPECT_TRUE(Has(lower, "missing 'COLLADA' element.")) << lower.output;
  EXPECT_FALSE(std::filesystem::exists(m_folder + "/lower.l3d"));
  const TRun missing = RunTool(DAE2L3D_PATH, "'" + m_folder + "/none.dae' '" + m_folder + "/none.l3d'");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(RunTool(DAE2L3D_PATH, "").exitCode, 2);
}

}  // namespace
}  // namespace RE50
