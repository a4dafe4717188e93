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

#include "tests/model3d/dae_texts.h"
#include "tests/model3d/tool_run.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

class Dae2L3dToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = MakeScratchFolder("re50_dae2l3d");
    ASSERT_FALSE(m_folder.empty());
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

// The sample box whose first accessor claims ten times its elements and
// more (a digit added to its count); empty when the sample did not write.
std::string BoxWithALongAccessor(const std::string& folder) {
  if (RunTool(DAE2L3D_PATH, "--sample '" + folder + "'").exitCode != 0) return std::string();
  std::ifstream in(folder + "/box.dae");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t accessor = text.find("<accessor");
  const size_t count = accessor == std::string::npos ? accessor : text.find("count=", accessor);
  if (count == std::string::npos) return std::string();
  text.insert(count + 7, "9");
  return text;
}

// An accessor that claims more than its array holds would give a model of
// zeros where its values are missing: named, and the import is partial.
TEST_F(Dae2L3dToolTest, AnAccessorPastItsArrayMakesAPartialImport) {
  const std::string text = BoxWithALongAccessor(m_folder);
  ASSERT_FALSE(text.empty());
  std::ofstream(m_folder + "/long.dae") << text;
  const TRun converted = RunTool(DAE2L3D_PATH, "'" + m_folder + "/long.dae' '" + m_folder + "/long.l3d'");
  EXPECT_EQ(converted.exitCode, 3) << converted.output;
  EXPECT_TRUE(Has(converted, "could not be imported")) << converted.output;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The import's own error lines say what it left out and why; each is printed
// once, also when the import notes the same element as not read.
TEST_F(Dae2L3dToolTest, TheImportsErrorLinesArePrintedOnce) {
  const std::string longText = BoxWithALongAccessor(m_folder);
  ASSERT_FALSE(longText.empty());
  struct TCase {
    const char* file;
    std::string text;
    int exitCode;
    const char* line;
  } cases[] = {
      {"long.dae", longText, 3, "dae2l3d: ERROR: Collada accessor of source "},
      {"poly.dae", PolylistDae(true), 3,
       "dae2l3d: ERROR: Collada geometry Quad: a polylist element of 1 polygons is not read"},
      {"bare.dae", CubeDae(1.0, "gone.png"), 0, "dae2l3d: ERROR: Collada image picture: texture "},
  };
  for (const TCase& c : cases) {
    std::ofstream(m_folder + "/" + c.file) << c.text;
    const TRun converted = RunTool(DAE2L3D_PATH, "'" + m_folder + "/" + c.file + "' '" + m_folder + "/out.l3d'");
    EXPECT_EQ(converted.exitCode, c.exitCode) << c.file << "\n" << converted.output;
    EXPECT_EQ(Occurrences(converted.output, c.line), 1u) << c.file << "\n" << converted.output;
  }
  // A texture that is there, in the "textures" folder beside the file, is
  // not called missing.
  std::filesystem::create_directories(m_folder + "/Textures");
  std::ofstream(m_folder + "/Textures/There.png") << "a picture";
  std::ofstream(m_folder + "/there.dae") << CubeDae(1.0, "THERE.PNG");
  const TRun there = RunTool(DAE2L3D_PATH, "'" + m_folder + "/there.dae' '" + m_folder + "/there.l3d'");
  EXPECT_EQ(there.exitCode, 0) << there.output;
  EXPECT_FALSE(Has(there, "Collada image")) << there.output;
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

// Polygon lists are not read: the converter says which, with their count,
// and answers the partial import's code, whether the file had nothing else
// or a cube beside them.
TEST_F(Dae2L3dToolTest, PolygonListsAreNamedAndMakeAPartialImport) {
  struct TCase {
    bool withCube;
    const char* meshes;
  } cases[] = {{false, "0 meshes"}, {true, "1 meshes"}};
  for (const TCase& c : cases) {
    std::ofstream(m_folder + "/poly.dae") << PolylistDae(c.withCube);
    const TRun converted = RunTool(DAE2L3D_PATH, "'" + m_folder + "/poly.dae' '" + m_folder + "/poly.l3d'");
    EXPECT_EQ(converted.exitCode, 3) << converted.output;
    EXPECT_TRUE(Has(converted, "dae2l3d: ERROR: Collada geometry Quad: a polylist element of 1 polygons is not read "
                               "(only triangles, tristrips, trifans, lines and linestrip are); export the model "
                               "triangulated.\n"))
        << converted.output;
    EXPECT_TRUE(Has(converted, c.meshes)) << converted.output;
    EXPECT_TRUE(Has(converted, "could not be imported")) << converted.output;
  }
  std::ofstream(m_folder + "/cube.dae") << CubeDae(1.0);
  const TRun clean = RunTool(DAE2L3D_PATH, "'" + m_folder + "/cube.dae' '" + m_folder + "/cube.l3d'");
  EXPECT_EQ(clean.exitCode, 0) << clean.output;
  EXPECT_FALSE(Has(clean, "not read")) << clean.output;
}

// A skin's bind shape moves positions bound to joint -1 as well as those on
// joints; the L3D file has no field for it, and its posed positions are
// still where the COLLADA file puts them.
TEST_F(Dae2L3dToolTest, TheBindShapeOfPositionsWithoutAJointIsKept) {
  std::ofstream(m_folder + "/bound.dae") << BindShapeDae();
  const TRun converted = RunTool(DAE2L3D_PATH, "'" + m_folder + "/bound.dae' '" + m_folder + "/bound.l3d'");
  ASSERT_EQ(converted.exitCode, 0) << converted.output;
  const TRun posed = RunTool(L3D_DUMP_PATH, "--pose 0 '" + m_folder + "/bound.l3d'");
  ASSERT_EQ(posed.exitCode, 0) << posed.output;
  for (const char* line : {"vertex 0: (1.1, 0, 0)", "vertex 1: (0.1, 1, 0)", "vertex 2: (0.1, 0, 1)"}) {
    EXPECT_TRUE(Has(posed, line)) << line << "\n" << posed.output;
  }
}

}  // namespace
}  // namespace RE50
