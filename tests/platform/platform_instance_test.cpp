#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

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

TEST_F(SingleInstanceTest, TheLockFileGoesWithTheLock) {
  const std::string file = folder_ + "/" + name_.CStr() + "_MUTEX";
  {
    TSingleInstance first;
    ASSERT_EQ(first.Acquire(folder_.c_str(), name_), TSingleInstance::TResult::First);
    EXPECT_EQ(access(file.c_str(), F_OK), 0);
    EXPECT_STREQ(first.Path().CStr(), file.c_str());
  }
  EXPECT_NE(access(file.c_str(), F_OK), 0) << "removed at exit";
  TSingleInstance again;
  EXPECT_EQ(again.Acquire(folder_.c_str(), name_), TSingleInstance::TResult::First);
}

TEST_F(SingleInstanceTest, AnyProgramPathGivesAShortNameThatLocks) {
  std::string emoji;
  for (int i = 0; i < 80; ++i) emoji += "/\xF0\x9F\x8E\xAE";
  const std::string paths[] = {"/opt/My Games/Vexmoor's Villainy/vexmoor",
                               "/opt/games\n/vexmoor",
                               "/home/ann/Spiele/\xE9l\xE8ve/vexmoor",  // Latin-1 bytes, no UTF-8
                               "/opt/%s%d%n/vexmoor",
                               "/opt/\xE6\xB8\xB8\xE6\x88\x8F/vexmoor",
                               emoji + "/vexmoor",
                               "/opt/a:b*c?d|e<f>g\"h\\i/vexmoor"};
  std::vector<std::string> names;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const TString name = TSingleInstance::NameFromPath(TString::FromBytes(path.data(), path.size()));
    const std::string text = name.CStr();
    EXPECT_LE(text.size(), 200u);
    EXPECT_EQ(text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._-"), std::string::npos) << text;
    EXPECT_EQ(std::find(names.begin(), names.end(), text), names.end()) << "two paths, one name";
    names.push_back(text);
    TSingleInstance first;
    EXPECT_EQ(first.Acquire(folder_.c_str(), name), TSingleInstance::TResult::First);
    TSingleInstance second;
    EXPECT_EQ(second.Acquire(folder_.c_str(), name), TSingleInstance::TResult::Second);
  }
}

TEST(SingleInstanceFolder, TheRuntimeFolderElseTheDataFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/tmp", 1);
  EXPECT_STREQ(TSingleInstance::LockFolder("/data/Vxm").CStr(), "/tmp");
  for (const char* unusable : {"", "relative/run", "/nonexistent/run"}) {
    setenv("XDG_RUNTIME_DIR", unusable, 1);
    EXPECT_STREQ(TSingleInstance::LockFolder("/data/Vxm").CStr(), "/data/Vxm") << unusable;
  }
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_STREQ(TSingleInstance::LockFolder("/data/Vxm").CStr(), "/data/Vxm");
  TSingleInstance guard;
  EXPECT_EQ(guard.Acquire(TSingleInstance::LockFolder(""), "game"), TSingleInstance::TResult::Failed)
      << "no folder: nothing is guarded";
  if (saved != nullptr) {
    setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  }
}

TEST(SingleInstanceName, AnUnwritableFolderGuardsNothing) {
  TSingleInstance guard;
  EXPECT_EQ(guard.Acquire("/nonexistent/folder", "game"), TSingleInstance::TResult::Failed);
  EXPECT_FALSE(guard.Held());
}

}  // namespace
}  // namespace RE50
