/*
 * Drives the hiscore command-line tool as a child process through the shell and checks what it
 * prints and what it leaves in a scratch folder. SetUp gives each test a fresh folder, and
 * TearDown removes it. Run and RunWithInput build a command line that names that folder and a key,
 * merge stderr into stdout, and pass it to RunCommand, which collects the whole output through
 * popen. A test calls the tool several times in a row, so state passes between runs only through
 * the files in the folder and, for submissions, through the local test server.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/cipher/cipher.h"
#include "tests/support/hiscore_test_server.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class HiscoreToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = RE50::MakeScratchFolder("re50-hiscore-tool");
    // An empty path means the folder could not be made; a fatal failure in SetUp skips the test
    // body, so no command runs against it.
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    // The error_code overload keeps remove_all from throwing in TearDown.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Runs the tool on the test's folder (a path of our own making, so it is
  // safe in the shell's command) and answers what it printed.
  std::string Run(const std::string& arguments, const std::string& key = "c2VjcmV0") {
    // Every call uses the same default key, so the runs share one readable file. The 2>&1 folds
    // the tool's error messages into the returned text, which is where the usage and warning
    // checks look.
    return RunCommand(std::string(RE50_HISCORE_TOOL) + " --folder " + folder_.string() + " --key " + key + " " +
                      arguments + " 2>&1");
  }
  // The same with the text (no quotes of its own) on the tool's input.
  std::string RunWithInput(const std::string& input, const std::string& arguments) {
    // The input goes inside single quotes as printf's format, so escapes such as \n are expanded
    // and a percent sign would be read as a conversion.
    return RunCommand("printf '" + input + "' | " + RE50_HISCORE_TOOL + " --folder " + folder_.string() +
                      " --key c2VjcmV0 " + arguments + " 2>&1");
  }
  static std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      // A popen failure becomes a marker text that no expectation matches, so the test fails on
      // the comparison instead of crashing.
      return "<no tool>";
    }
    char buffer[256];
    // fgets reads at most 255 bytes at a time, so a longer line arrives in pieces that are joined
    // here.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
      output += buffer;
    }
    // pclose waits for the tool to exit, so its file is complete before the next run reads it. The
    // exit status is dropped; only the text is checked.
    pclose(pipe);
    return output;
  }

  fs::path folder_;
};

TEST_F(HiscoreToolTest, ScoresLoggedInOneRunAreListedInTheNext) {
  Run("--user ann log 700");
  Run("--user bob log 900");
  Run("--user cid log 700");
  // ann and cid tie at 700 and share rank 2, in the order they were logged.
  EXPECT_EQ(Run("list"),
            "   1         900  bob\n"
            "   2         700  ann\n"
            "   2         700  cid\n");
  // Scores belong to a game mode, and the timed mode has none.
  EXPECT_EQ(Run("--mode timed list"), "no scores\n");
  Run("--user ann medal gold 0");
  EXPECT_EQ(Run("--user ann medals"), "gold  game\n");
  Run("delete ann");
  EXPECT_EQ(Run("list"),
            "   1         900  bob\n"
            "   2         700  cid\n");
  // Masking with perms::all keeps only the permission bits; the saved file must be readable and
  // writable by its owner alone.
  EXPECT_EQ((fs::status(folder_ / "hiscore.dat").permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(HiscoreToolTest, AnotherKeyKeepsTheFileAside) {
  Run("--user ann log 700");
  // A different key cannot read the saved file. The tool reports this and renames the file with a
  // .bad suffix instead of overwriting it.
  EXPECT_NE(Run("list", "b3RoZXI=").find("could not be read (another key?) and was kept aside"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_ / "hiscore.dat.bad"));
}

// The user's best score goes to the test server, which deciphers it with
// the same key.
TEST_F(HiscoreToolTest, ASubmittedScoreQualifies) {
  fs::create_directories(folder_ / "server");
  RE50::THiscoreTestServer server;
  ASSERT_TRUE(server.Start((folder_ / "server").string(), RE50::TCipher::NormalizeKey("c2VjcmV0").CStr()));
  // The setenv calls change this process's environment, which every tool started through popen
  // inherits.
  setenv("no_proxy", "127.0.0.1", 1);
  Run("--user ann --mode classic log 500");
  Run("--user ann --mode classic log 700");
  Run("--user ann --mode classic medal gold 0");
  // The password never stands on the command line.
  EXPECT_NE(Run("--user ann --mode classic submit --server " + server.Url() + " --account annie --password pw")
                .find("a password on the command line is visible to every user"),
            std::string::npos);
  // The refused submission must not reach the server at all.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(RunWithInput("pw\n", "--user ann --mode classic submit --server " + server.Url() +
                                      " --account annie --password-stdin"),
            "qualified\n");
  const std::vector<RE50::THiscoreRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The server recorded no errors while reading the request.
  EXPECT_TRUE(requests[0].List("errors").empty());
  const std::string document = requests[0].Text("document");
  EXPECT_NE(document.find("name=\"annie\" password=\"pw\" type=\"classic\""), std::string::npos) << document;
  EXPECT_NE(document.find("score=\"700\""), std::string::npos) << document;
  EXPECT_NE(document.find("<medal name=\"gold\" per=\"game\" />"), std::string::npos) << document;

  // Medals alone: every medal of the user's list goes again.
  EXPECT_EQ(Run("--user ann --mode classic submit --medals-only"), "success\n");
  EXPECT_EQ(server.Requests().back().Text("field.action"), "medals");
  // The environment's password.
  setenv("HISCORE_TOOL_PASSWORD", "from-env", 1);
  EXPECT_EQ(Run("--user ann --mode classic submit --account annie"), "qualified\n");
  unsetenv("HISCORE_TOOL_PASSWORD");
  EXPECT_NE(server.Requests().back().Text("document").find("name=\"annie\" password=\"from-env\""),
            std::string::npos)
      << server.Requests().back().Text("document");
  // bob has logged nothing in this folder, so the tool sends no request.
  EXPECT_EQ(Run("--user bob --mode classic submit"), "nothing to submit\n");
  // The queued reply carries a message, which the tool prints after "failed:".
  server.Queue("<hiscore><message>Closed for the night</message></hiscore>");
  EXPECT_EQ(Run("--user ann --mode classic submit"), "failed: Closed for the night\n");
}

TEST_F(HiscoreToolTest, BadArgumentsShowTheUsage) {
  // Each case is malformed: nothing at all, a missing or non-numeric score, a medal without its
  // kind, an unknown command, --server without a value, and an unknown option.
  for (const char* arguments : {"", "log", "log seven", "medal gold", "frobnicate", "submit --server",
                                "submit --frob"}) {
    EXPECT_NE(Run(arguments).find("usage: hiscore_tool"), std::string::npos) << arguments;
  }
}

}  // namespace
