#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

#include "platform/host/instance/single_instance.h"

namespace RE50 {
namespace {

// Runs the helper program with the lock folder; answers its exit code.
int RunHelper(const std::string& folder, const char* argument) {
  const std::string command =
      "XDG_RUNTIME_DIR=" + folder + " " + RE50_INSTANCE_HELPER + " " + argument;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/re50_instance_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(RE50_INSTANCE_HELPER, resolved), nullptr);
    name_ = TSingleInstance::NameFromPath(resolved);
  }

  std::string folder_;
  TString name_;
};

TEST_F(SingleInstanceTest, ASecondStartAsksTheFirstForwardAndExitsWithZero) {
  TSingleInstance first;
  ASSERT_EQ(first.Acquire(folder_.c_str(), name_), TSingleInstance::TResult::First);
  EXPECT_FALSE(first.PollRaiseRequest());
  EXPECT_EQ(RunHelper(folder_, ""), 0);
  EXPECT_TRUE(first.PollRaiseRequest()) << "the second start asked to come forward";
  EXPECT_FALSE(first.PollRaiseRequest());
  EXPECT_EQ(RunHelper(folder_, "--multiple"), 7) << "--multiple runs beside the first";
}

TEST_F(SingleInstanceTest, TheLockGoesWithItsHolder) {
  EXPECT_EQ(RunHelper(folder_, ""), 7) << "nobody holds the lock";
  {
    TSingleInstance first;
    ASSERT_EQ(first.Acquire(folder_.c_str(), name_), TSingleInstance::TResult::First);
    TSingleInstance second;
    EXPECT_EQ(second.Acquire(folder_.c_str(), name_), TSingleInstance::TResult::Second);
    EXPECT_TRUE(TSingleInstance::AskToRaise(name_));
    EXPECT_TRUE(first.PollRaiseRequest());
    // Another program's name is another lock.
    TSingleInstance other;
    EXPECT_EQ(other.Acquire(folder_.c_str(), name_ + "x"), TSingleInstance::TResult::First);
  }
  EXPECT_EQ(RunHelper(folder_, ""), 7) << "released with its holder";
  EXPECT_FALSE(TSingleInstance::AskToRaise(name_)) << "nobody listens any more";
}

TEST(SingleInstanceName, PathLowerCasedWithoutSeparatorsAndBounded) {
  EXPECT_STREQ(TSingleInstance::NameFromPath("/Opt/Games/Vexmoor").CStr(), "optgamesvexmoor");
  TString longPath;
  for (int i = 0; i < 40; ++i) {
    longPath += "/folder";
  }
  const TString name = TSingleInstance::NameFromPath(longPath);
  EXPECT_LE(name.ByteLength(), 200);
  EXPECT_NE(name, TSingleInstance::NameFromPath(longPath + "2"));
  EXPECT_STREQ(TSingleInstance::NameFromPath("/Opt/").CStr(), "opt");
}

TEST(SingleInstanceName, AnUnwritableFolderGuardsNothing) {
  TSingleInstance guard;
  EXPECT_EQ(guard.Acquire("/nonexistent/folder", "game"), TSingleInstance::TResult::Failed);
  EXPECT_FALSE(guard.Held());
}

}  // namespace
}  // namespace RE50
