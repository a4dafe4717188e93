#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class HiscoreToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/re50-hiscore-tool-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Runs the tool on the test's folder (a path of our own making, so it is
  // safe in the shell's command) and answers what it printed.
  std::string Run(const std::string& arguments, const std::string& key = "c2VjcmV0") {
    const std::string command =
        std::string(RE50_HISCORE_TOOL) + " --folder " + folder_.string() + " --key " + key + " " + arguments + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      return "<no tool>";
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
      output += buffer;
    }
    pclose(pipe);
    return output;
  }

  fs::path folder_;
};

TEST_F(HiscoreToolTest, ScoresLoggedInOneRunAreListedInTheNext) {
  Run("--user ann log 700");
  Run("--user bob log 900");
  Run("--user cid log 700");
  EXPECT_EQ(Run("list"),
            "   1         900  bob\n"
            "   2         700  ann\n"
            "   2         700  cid\n");
  EXPECT_EQ(Run("--mode timed list"), "no scores\n");
  Run("--user ann medal gold 0");
  EXPECT_EQ(Run("--user ann medals"), "gold  game\n");
  Run("delete ann");
  EXPECT_EQ(Run("list"),
            "   1         900  bob\n"
            "   2         700  cid\n");
  EXPECT_EQ((fs::status(folder_ / "hiscore.dat").permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(HiscoreToolTest, AnotherKeyKeepsTheFileAside) {
  Run("--user ann log 700");
  EXPECT_NE(Run("list", "b3RoZXI=").find("could not be read (another key?) and was kept aside"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_ / "hiscore.dat.bad"));
}

TEST_F(HiscoreToolTest, BadArgumentsShowTheUsage) {
  for (const char* arguments : {"", "log", "log seven", "medal gold", "frobnicate"}) {
    EXPECT_NE(Run(arguments).find("usage: hiscore_tool"), std::string::npos) << arguments;
  }
}

}  // namespace
