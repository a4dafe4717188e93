// The l3d_dump program as a user runs it: writing the sample scenes, printing
// them, and refusing a damaged file with its reason and exit code 1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/model3d/tool_run.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

// RunDump runs the dump binary with the whole argument string. Paths inside it are wrapped in
// single quotes, and the TRun it returns holds the exit code and the captured output that Has
// searches.
TRun RunDump(const std::string& arguments) { return RunTool(L3D_DUMP_PATH, arguments); }

class L3dDumpToolTest : public ::testing::Test {
 protected:
  // Each test gets its own scratch folder. If the folder cannot be made, the empty name stops the
  // test here, before any run writes samples into a path built from it.
  void SetUp() override {
    m_folder = MakeScratchFolder("re50_l3d_dump");
    ASSERT_FALSE(m_folder.empty());
  }
  // Removes the samples and any cut copies with the folder, so no test sees another's files.
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  // The folder path has no trailing slash, so every use appends "/samples", "/box.l3d" and the
  // like.
  std::string m_folder;
};

TEST_F(L3dDumpToolTest, WritesTheSamplesAndPrintsEveryObject) {
  // "--sample" writes the sample scenes into the named folder. Its output names each file written,
  // followed by " (".
  const TRun written = RunDump("--sample '" + m_folder + "/samples'");
  ASSERT_EQ(written.exitCode, 0) << written.output;
  // Has matches a substring, so this suffix matches whatever absolute scratch path comes before
  // it.
  EXPECT_TRUE(Has(written, "/samples/box.l3d (")) << written.output;

  const TRun box = RunDump("'" + m_folder + "/samples/box.l3d'");
  ASSERT_EQ(box.exitCode, 0) << box.output;
  // Each fragment is searched on its own, so the lines inside one fragment must be adjacent but
  // the fragments may appear in any order.
  for (const char* line : {
           "cameras: 1\n  camera \"camera\": transform (1, 0, 0, 0) (0, 1, 0, 0) (0, 0, 1, 0) (0, 0, -5, 1)\n",
           "  mesh \"box\":\n    24 vertices, vertex type 1 (position, normal, texture), 36 indices (0 out of "
           "range), primitive type 1 (renderer 4)\n",
           "    skeleton \"box_skeleton\": 1 bones\n      bone 0 \"root\", node \"root_node\", parent -1,",
           "    entry 0: mesh \"box\", node \"root_node\", flag 0\n      effect 1: T3dEffect\n"
           "        blend 1, cull 3, depth write 1, depth test 1, colour write 1\n"
           "        texture \"box.png\", filter 1, address 1, 1\n",
           "      effect 2: TInkingEffect\n",
           "        ink colour FF000000, line width 2\n",
       }) {
    EXPECT_TRUE(Has(box, line)) << line << "\nin\n" << box.output;
  }

  // A relative path, from another working folder.
  const std::string previous = std::filesystem::current_path();
  // The child process inherits the working folder, so the relative path below resolves inside
  // m_folder. The folder is restored before the exit code is asserted, so a failed run cannot
  // leave this process inside a folder that TearDown deletes.
  ASSERT_EQ(::chdir(m_folder.c_str()), 0);
  const TRun rig = RunDump("samples/two_bone_rig.l3d");
  ASSERT_EQ(::chdir(previous.c_str()), 0);
  ASSERT_EQ(rig.exitCode, 0) << rig.output;
  for (const char* line : {
           "  animation \"wave\": duration 1 s, 2 channels\n"
           "    channel \"shoulder_node\": 3 keys (3 rotations, 3 translations, 3 scales)\n",
           "  skin \"arm\": mesh \"arm_mesh\", 2 bones, 2 inverse bind matrices, 12 influence records\n",
           "    bone 1 \"elbow\": inverse bind (1, 0, 0, 0) (0, 1, 0, -1) (0, 0, 1, 0) (0, 0, 0, 1)\n",
           "    vertex 0: 0:1\n", "    vertex 4: 0:0.5 1:0.5\n", "    vertex 11: 1:1\n",
           "      bone 1 \"elbow\", node \"elbow_node\", parent 0, translation (0, 1, 0), rotation (0, 0, 0, 1)\n",
           "    entry 0: mesh \"arm\", node \"shoulder_node\", flag 1\n      effect 1: TToonShadingEffect\n",
       }) {
    EXPECT_TRUE(Has(rig, line)) << line << "\nin\n" << rig.output;
  }
}

TEST_F(L3dDumpToolTest, PosePrintsBoneMatricesAndSkinnedPositionsAtTheTime) {
  // Here the samples go straight into m_folder, so later paths have no "/samples" part.
  ASSERT_EQ(RunDump("--sample '" + m_folder + "'").exitCode, 0);
  // The wave's three keys over 1 s: at 0.5 s the elbow is half way back
  // from its quarter turn, 45 degrees about z, one unit up the shoulder.
  const TRun rig = RunDump("--pose 0.5 '" + m_folder + "/two_bone_rig.l3d'");
  ASSERT_EQ(rig.exitCode, 0) << rig.output;
  // Worked tip: vertex 8 is at (-0.2, 2, -0.2) at 0 s. The elbow's inverse bind lowers it to
  // (-0.2, 1, -0.2). The 45-degree matrix, with its translation in the fourth column, then gives x
  // = 0.707107*(-0.2) + 0.707107*1 = 0.565685 and y = 0.707107*0.2 + 0.707107 + 1 = 1.84853.
  for (const char* line : {
           "pose at 0.5 s under 1 animations\n  skeleton \"arm_skeleton\" of model \"arm_model\":\n"
           "    bone 0 \"shoulder\": (1, 0, 0, 0) (0, 1, 0, 0) (0, 0, 1, 0) (0, 0, 0, 1)\n"
           "    bone 1 \"elbow\": (0.707107, 0.707107, 0, 0) (-0.707107, 0.707107, 0, 1) (0, 0, 1, 0) (0, 0, 0, 1)\n",
           "  skin \"arm\" on skeleton \"arm_skeleton\": first 12 of 12 positions\n    vertex 0: (-0.2, 0, -0.2)\n",
           // Half on each bone, then the tip on the elbow alone.
           "    vertex 4: (-0.170711, 1.07071, -0.2)\n",
           "    vertex 8: (0.565685, 1.84853, -0.2)\n",
       }) {
    EXPECT_TRUE(Has(rig, line)) << line << "\nin\n" << rig.output;
  }
  // At 0 s the tip is at its unposed place, the starting point of the 0.5 s trace above.
  const TRun start = RunDump("--pose 0 '" + m_folder + "/two_bone_rig.l3d'");
  EXPECT_TRUE(Has(start, "    vertex 8: (-0.2, 2, -0.2)\n")) << start.output;

  // The box has no animations, yet a time past any duration still prints its skeleton.
  const TRun box = RunDump("--pose 2 '" + m_folder + "/box.l3d'");
  EXPECT_TRUE(Has(box, "pose at 2 s under 0 animations\n  skeleton \"box_skeleton\" of model \"box_model\":\n"))
      << box.output;
  // A negative time, a non-number and an over-large time are usage errors with code 2, kept apart
  // from code 1 for files that are refused.
  for (const char* time : {"-1", "soon", "1e9"}) {
    EXPECT_EQ(RunDump(std::string("--pose ") + time + " '" + m_folder + "/box.l3d'").exitCode, 2) << time;
  }
  // A valid time does not rescue a file that will not open: that is a refusal, so the code is 1.
  EXPECT_EQ(RunDump("--pose 1 '" + m_folder + "/absent.l3d'").exitCode, 1);
}

TEST_F(L3dDumpToolTest, RefusedFilesGiveTheirReasonAndExitCodeOne) {
  ASSERT_EQ(RunDump("--sample '" + m_folder + "'").exitCode, 0);
  std::ifstream in(m_folder + "/box.l3d", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This makes sure the 110-byte prefix really cuts the file short.
  ASSERT_GT(bytes.size(), 110u);
  // The temporary stream is closed at the end of this statement, so the cut file is complete on
  // disk before the tool reads it.
  std::ofstream(m_folder + "/cut.l3d", std::ios::binary) << bytes.substr(0, 110);

  const TRun cut = RunDump("'" + m_folder + "/cut.l3d'");
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_TRUE(Has(cut, "cut.l3d is refused: the data is malformed, truncated or nested too deeply\n")) << cut.output;

  const TRun absent = RunDump("'" + m_folder + "/absent.l3d'");
  EXPECT_EQ(absent.exitCode, 1);
  EXPECT_TRUE(Has(absent, "absent.l3d is refused: it does not open\n")) << absent.output;

  // Both a missing file argument and an unknown option give the usage code 2.
  EXPECT_EQ(RunDump("").exitCode, 2);
  EXPECT_EQ(RunDump("--bogus x").exitCode, 2);
}

// The description goes out as it is made; output that cannot be written is
// a failure, not a success.
TEST_F(L3dDumpToolTest, OutputThatCannotBeWrittenFails) {
  ASSERT_EQ(RunDump("--sample '" + m_folder + "'").exitCode, 0);
  // Both the plain description and pose mode must detect a failed write.
  for (const std::string& arguments : {std::string(), std::string("--pose 0.5 ")}) {
    SCOPED_TRACE(arguments);
    // The shell redirects the tool's standard output to /dev/full, where every write fails. The
    // "could not be written" message must therefore reach the captured output by some other
    // stream.
    const TRun full = RunTool("sh", std::string("-c \"'") + L3D_DUMP_PATH + "' " + arguments + "'" + m_folder +
                                        "/two_bone_rig.l3d' >/dev/full\"");
    EXPECT_EQ(full.exitCode, 1) << full.output;
    EXPECT_TRUE(Has(full, "could not be written")) << full.output;
  }
}

}  // namespace
}  // namespace RE50
