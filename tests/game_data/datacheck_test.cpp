// game_datacheck run as a program on the game's assets and on broken copies.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game_data/game_data_fixture.h"

namespace RE50 {
namespace {

using DataCheckTest = GameDataTest;

struct TRun {
  int status = -1;
  std::string output;
};

// Builds a shell command that single-quotes the program path RE50_DATACHECK and the folder, and
// adds 2>&1 so stderr lands in the same pipe; faults the checker prints on either stream then end
// up in output.
TRun RunDataCheck(const std::string& folder) {
  TRun run;
  const std::string command = std::string("'") + RE50_DATACHECK + "' '" + folder + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  // If the shell cannot be started, the run keeps status -1 and empty output, which fails every
  // status the tests expect (0, 1 or 2).
  if (pipe == nullptr) {
    return run;
  }
  std::array<char, 4096> buffer;
  size_t count = 0;
  // Reads in chunks of up to 4096 bytes until fread returns 0 at the end of the pipe; appending by
  // count keeps exactly the bytes read.
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.output.append(buffer.data(), count);
  }
  // pclose waits for the child and returns its wait status. Only a normal exit is decoded to its
  // code; a run ended by a signal reports -1, so it can never pass as 0, 1 or 2.
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The unbroken assets must exit 0. Each expected fragment may appear anywhere in the output, in
// any order, and a miss prints the fragment followed by the whole output.
TEST_F(DataCheckTest, TheGamesAssetsPrintAndPass) {
  const TRun run = RunDataCheck(RE50_ASSETS_DIR);
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* part : {"tokens: 16 kinds", "blank 1, component 4, charge 8, wildcard 1, brick 1, timebomb 1",
                           "upgrades: 11", "level lair1:", "level lair2:", "plan plan1 (default), 5 lives",
                           "levels: lair1 lair2 lair3", "part deathray \"Death Ray\": chemical 720, mechanical 1010, coins 530",
                           "data ok"}) {
    EXPECT_TRUE(Contains(run.output, part)) << part << "\n" << run.output;
  }
  // Both maps: fifteen rows each, a hole and ice on the second.
  EXPECT_TRUE(Contains(run.output, "   4  1  3  1  1  .  1  1  3  1  .  .  .  .  .  .")) << run.output;
}

// A copy of the game's assets with one text replaced in one file.
struct TBreak {
  // Path of the file to edit inside the copied asset folder, such as "data/leveldata.xml".
  const char* file;
  // Text searched for in that file; null means the file is deleted instead of edited.
  const char* from;
  // Text put in place of the first match of from; it may be empty to cut the text out.
  const char* to;
};

// Each case breaks a fresh copy of the assets and expects exit code 1, with a line "FAILED:
// <fault>" for every listed fault. For example, "no token file" deletes data/tokens.xml and
// expects "FAILED: data/tokens.xml has no token kinds".
TEST_F(DataCheckTest, BrokenCopiesAnswerOneNamingEachFault) {
  struct Case {
    const char* what;
    std::vector<TBreak> breaks;
    std::vector<const char*> faults;
  };
  const std::vector<Case> cases = {
      {"unknown token and time 0",
       {{"data/leveldata.xml", "<token name=\"coins\"", "<token name=\"goblin\""},
        {"data/leveldata.xml", "time=\"240\"", "time=\"0\""}},
       {"level 'lair1' deals the unknown token 'goblin'", "level 'lair2' has time 0"}},
      {"plan naming a missing level",
       {{"data/plandata.xml", "<level>lair2</level>", "<level>lair9</level>"}},
       {"plan plan1 names the level 'lair9'"}},
      {"plan without levels and one without id",
       {{"data/plandata.xml", "<level>lair1</level>\n      <level>lair2</level>\n      <level>lair3</level>", ""},
        {"data/plandata.xml", "</plans>", "<plan/></plans>"}},
       {"plan plan1 has no levels", "plan #5 (no id) has no levels"}},
      {"too few kinds for the fill",
       {{"data/leveldata.xml", "<token name=\"monster\" odds=\"30\"/>", "<token name=\"monster\" odds=\"0\"/>"},
        {"data/leveldata.xml", "<token name=\"coins\" odds=\"20\"/>", "<token name=\"wildcard\" odds=\"20\"/>"}},
       {"level 'lair1' has 2 kinds besides wildcards with odds above 0"}},
      {"no coloured cell and block size 0",
       {{"data/leveldata.xml", "gridw=\"8\" gridh=\"8\" blocksize=\"50\"", "gridw=\"2\" gridh=\"2\" blocksize=\"0\""}},
       {"level 'lair1' has no coloured cell", "level 'lair1' has block size 0"}},
      {"unknown upgrade and unknown upgrade token",
       {{"data/leveldata.xml", "name=\"hammer\" token=\"hammercharge\"", "name=\"mallet\" token=\"hammercharge\""},
        {"data/leveldata.xml", "token=\"clockcharge\"", "token=\"tick\""}},
       {"level 'lair1' lists the unknown upgrade 'mallet'",
        "level 'lair1' charges upgrade 'clock' with the unknown token 'tick'"}},
      {"charge token of another upgrade",
       {{"data/tokens.xml", "chargetype=\"bomb\"", "chargetype=\"hammer\""}},
       {"level 'lair2': token 'bombcharge' of upgrade 'bomb' charges 'hammer', not the upgrade's 'bomb'"}},
      {"wild var1",
       {{"data/upgradedata.xml", "var1=\"8\"", "var1=\"eight\""},
        {"data/upgradedata.xml", "var1=\"15\"", "var1=\"-15\""}},
       {"upgrade 'freezeray' has a wild var1 'eight'", "upgrade 'clock' has a wild var1 '-15'"}},
      {"unknown token type", {{"data/tokens.xml", "type=\"brick\"", "type=\"Brick\""}}, {"token 'brick' has an unknown type"}},
      {"no token file", {{"data/tokens.xml", nullptr, nullptr}}, {"data/tokens.xml has no token kinds"}},
      {"grid wider than the mask's rows",
       {{"data/leveldata.xml", "gridw=\"8\" gridh=\"8\" blocksize=\"50\" time=\"180\"",
         "gridw=\"16\" gridh=\"8\" blocksize=\"50\" time=\"180\""}},
       {"data/leveldata.xml: level 'lair1' has a 16x8 grid"}},
      {"time past 32-bit milliseconds",
       {{"data/leveldata.xml", "time=\"240\"", "time=\"3000000\""}},
       {"data/leveldata.xml: level 'lair2' has time 3000000"}},
      {"more upgrade draws than upgrades listed",
       {{"data/leveldata.xml", "<upgrades active=\"2\">", "<upgrades active=\"2000000000\">"}},
       {"data/leveldata.xml: level 'lair1' has active 2000000000, more than the 2 upgrades it lists"}},
      {"a block larger than the window",
       {{"data/leveldata.xml", "blocksize=\"50\" time=\"240\"", "blocksize=\"300000000\" time=\"240\""}},
       {"data/leveldata.xml: level 'lair2' has block size 300000000; 600 at the most"}},
      {"slots past the window's right edge",
       {{"data/leveldata.xml", "gridx=\"320\"", "gridx=\"500\""}},
       {"data/leveldata.xml: level 'lair2' puts slot (6, 0) at (800, 100), outside the 800x600 window"}},
      {"a board far left of the window",
       {{"data/leveldata.xml", "name=\"lair2\" x=\"0\"", "name=\"lair2\" x=\"-2147483000\""}},
       {"data/leveldata.xml: level 'lair2' has its board at x=-2147483000 y=0 w=800 h=600, "
        "outside the 800x600 window"}},
      {"two plans of one id",
       {{"data/plandata.xml", "<plan id=\"plan2\"", "<plan id=\"plan1\""}},
       {"data/plandata.xml: plan id 'plan1' is used by two plans"}},
      {"unreadable upgrade file",
       {{"data/upgradedata.xml", "<upgrades", "<upgrades <"}},
       {"data/upgradedata.xml has no upgrades"}},
  };
  // The copy is rebuilt for every case, so the breaks of earlier cases never carry over into later
  // ones.
  for (const Case& c : cases) {
    const std::filesystem::path copy = Path("copy");
    // Removes the previous case's copy first, because the next case needs a copy of the unbroken
    // assets.
    std::filesystem::remove_all(copy);
    std::filesystem::copy(RE50_ASSETS_DIR, copy, std::filesystem::copy_options::recursive);
    for (const TBreak& change : c.breaks) {
      const std::string relative = "copy/" + std::string(change.file);
      // A null from deletes the file outright, which tests a missing file rather than a bad value.
      if (change.from == nullptr) {
        std::filesystem::remove(relative);
        continue;
      }
      std::string text = ReadFile(relative);
      // Only the first occurrence is replaced. The ASSERT ends the test if the text is not found,
      // since an unbroken copy would make the case check nothing.
      const size_t at = text.find(change.from);
      ASSERT_NE(at, std::string::npos) << c.what << ": " << change.from;
      text.replace(at, std::string(change.from).size(), change.to);
      WriteFile(relative, text);
    }
    const TRun run = RunDataCheck(copy.string());
    // Exit code 1 means the data was read and faults were found, as opposed to 2 for a bad command
    // line.
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
    // When the upgrade file cannot be parsed, that file must be reported as the fault on its own,
    // without a cascade of per-level "unknown upgrade" faults.
    if (std::string(c.what) == "unreadable upgrade file") {
      EXPECT_FALSE(Contains(run.output, "lists the unknown upgrade")) << "the file is the fault\n" << run.output;
    }
    for (const char* fault : c.faults) {
      // Every fault must be printed with the "FAILED: " prefix, so a mere mention of the same
      // words elsewhere in the output does not count.
      EXPECT_TRUE(Contains(run.output, std::string("FAILED: ") + fault)) << c.what << ": " << fault << "\n"
                                                                         << run.output;
    }
  }
}

// The level file is replaced by its compressed form; the check must still pass and still read
// lair2's 9x9 grid.
TEST_F(DataCheckTest, CompressedFilesAreReadAsTheGameReadsThem) {
  const std::filesystem::path copy = Path("copy");
  std::filesystem::copy(RE50_ASSETS_DIR, copy, std::filesystem::copy_options::recursive);
  WriteFile("copy/data/leveldata.xml", BuildCompressedXml(ReadFile("copy/data/leveldata.xml")));
  const TRun run = RunDataCheck(copy.string());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "level lair2: grid 9x9")) << run.output;
}

// A folder that does not exist must give exit code 2, kept apart from 1, which means the data has
// faults.
TEST_F(DataCheckTest, AWrongCommandLineAnswersTwo) {
  EXPECT_EQ(RunDataCheck(Path("nowhere")).status, 2);
}

}  // namespace
}  // namespace RE50
