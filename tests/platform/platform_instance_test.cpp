#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/instance/single_instance.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

// Runs the helper program with the lock folder (and more of its
// environment, "NAME=value ..."); answers its exit code.
int RunHelper(const std::string& folder, const char* argument, const std::string& environment = "") {
  const std::string command =
      "XDG_RUNTIME_DIR=" + folder + " " + environment + " " + RE50_INSTANCE_HELPER + " " + argument;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder("re50_instance");
    ASSERT_FALSE(folder_.empty());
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

// Sets XDG_RUNTIME_DIR for the life of the object.
class TRuntimeFolder {
 public:
  explicit TRuntimeFolder(const std::string& folder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    had_ = saved != nullptr;
    saved_ = had_ ? saved : "";
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~TRuntimeFolder() {
    if (had_) {
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

 private:
  bool had_ = false;
  std::string saved_;
};

// A runtime folder the lock cannot be made in leaves it to the data folder,
// as when there is no runtime folder: one copy still runs on the player's
// files. The second start is the program's own start-up (the helper), whose
// data folder is the default game's under XDG_DATA_HOME.
TEST_F(SingleInstanceTest, ALockTheRuntimeFolderCannotTakeGoesToTheDataFolder) {
  const std::string blocked = folder_ + "/blocked";
  std::filesystem::create_directories(blocked + "/" + name_.CStr() + "_MUTEX");
  const std::string dataHome = folder_ + "/xdg";
  const std::string data = dataHome + "/Zanthic/Lumeris Application";
  std::filesystem::create_directories(data);
  struct TCase {
    const char* what;
    std::string runtime;
  } const cases[] = {{"nobody writes in it", "/proc"}, {"a folder holds the lock's name", blocked}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TRuntimeFolder runtime(c.runtime);
    TSingleInstance first;
    ASSERT_EQ(first.AcquireWithFallback(data.c_str(), name_), TSingleInstance::TResult::First)
        << first.LastError().CStr();
    EXPECT_EQ(std::string(first.Path().CStr()), data + "/" + name_.CStr() + "_MUTEX");
    TSingleInstance second;
    EXPECT_EQ(second.AcquireWithFallback(data.c_str(), name_), TSingleInstance::TResult::Second);
    EXPECT_EQ(RunHelper(c.runtime, "", "XDG_DATA_HOME=" + dataHome), 0) << "the program's second start ends";
    EXPECT_TRUE(first.PollRaiseRequest()) << "and asks the first forward";
  }
  EXPECT_EQ(RunHelper("/proc", "", "XDG_DATA_HOME=" + dataHome), 7) << "nobody holds the lock";
}

TEST_F(SingleInstanceTest, ALockThatCannotBeMadeAnywhereSaysWhereItWasTried) {
  const std::string data = folder_ + "/data";
  std::filesystem::create_directories(data + "/" + name_.CStr() + "_MUTEX");
  TRuntimeFolder runtime("/proc");
  TSingleInstance guard;
  EXPECT_EQ(guard.AcquireWithFallback(data.c_str(), name_), TSingleInstance::TResult::Failed);
  EXPECT_FALSE(guard.Held());
  const std::string error = guard.LastError().CStr();
  EXPECT_EQ(error.find("cannot open /proc/"), 0u) << error;
  EXPECT_NE(error.find("; cannot open " + data + "/" + name_.CStr() + "_MUTEX: Is a directory"), std::string::npos)
      << error;
}

// The address of a user's listener, for a test that plays another user.
socklen_t AddressOf(const TString& name, uint32_t user, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  const TString text = TSingleInstance::SocketName(name, user);
  std::memcpy(address.sun_path + 1, text.CStr(), static_cast<size_t>(text.ByteLength()));
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.ByteLength());
}

constexpr uid_t kOtherUser = 65534;

TEST(SingleInstanceSocket, EachUserHasANameOfItsOwn) {
  EXPECT_NE(TSingleInstance::SocketName("game", 0), TSingleInstance::SocketName("game", kOtherUser));
  EXPECT_NE(TSingleInstance::SocketName("game", 1000), TSingleInstance::SocketName("gamf", 1000));
  EXPECT_LE(TSingleInstance::SocketName("game", 4294967295u).ByteLength(), 100);
}

// Two users on one machine, the second played by a child that takes
// another user's id (which only root may do).
class TwoUsersTest : public SingleInstanceTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "not root: cannot run a child as a second user, so the two-user cases are not checked here";
    }
    SingleInstanceTest::SetUp();
  }

  // Runs the body in a child as the other user and waits until the body
  // has written a byte to the descriptor it is given (false when it never
  // did: the child could not become the other user, or its body failed).
  // The body may then wait in AwaitRelease; what it answers is the child's
  // exit code.
  bool StartOtherUser(const std::function<int(int readyFd)>& body) {
    if (pipe(release_) != 0) {
      return false;
    }
    bool answered = false;
    child_ = ForkAndAwaitByte(
        [&](int readyFd) {
          close(release_[1]);
          const bool other = setgroups(0, nullptr) == 0 && setgid(kOtherUser) == 0 && setuid(kOtherUser) == 0;
          _exit(other ? body(readyFd) : 10);
        },
        byte_, answered);
    close(release_[0]);
    return child_ >= 0 && answered;
  }
  // In the child: until the test calls FinishOtherUser.
  void AwaitRelease() {
    char ignored;
    (void)!read(release_[0], &ignored, 1);
  }
  // Lets the child go on; its exit code (-1 when it did not exit).
  int FinishOtherUser() {
    close(release_[1]);
    int status = 0;
    if (child_ < 0 || waitpid(child_, &status, 0) != child_ || !WIFEXITED(status)) {
      return -1;
    }
    return WEXITSTATUS(status);
  }

  char byte_ = 0;  // what the child wrote when ready

 private:
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
};

// The same program run by two users: each holds a lock of its own and
// listens on a name of its own; neither start raises the other's game.
TEST_F(TwoUsersTest, EachUsersCopyHearsOnlyItsOwnStarts) {
  const std::string otherFolder = folder_ + "/other";
  std::filesystem::create_directories(otherFolder);
  ASSERT_EQ(chmod(folder_.c_str(), 0711), 0);
  ASSERT_EQ(chown(otherFolder.c_str(), kOtherUser, kOtherUser), 0);
  const TString name = name_;
  const bool started = StartOtherUser([&](int readyFd) {
    TSingleInstance other;
    if (other.Acquire(otherFolder.c_str(), name) != TSingleInstance::TResult::First) return 11;
    (void)!write(readyFd, "h", 1);
    AwaitRelease();  // until the first user is through
    // A start of the first user never reached this copy.
    return other.PollRaiseRequest() ? 12 : 0;
  });
  ASSERT_TRUE(started) << "the other user's copy did not start";

  EXPECT_FALSE(TSingleInstance::AskToRaise(name_)) << "this user runs no copy yet";
  TSingleInstance mine;
  ASSERT_EQ(mine.Acquire(folder_.c_str(), name_), TSingleInstance::TResult::First);
  EXPECT_TRUE(TSingleInstance::AskToRaise(name_)) << "this user's copy listens beside the other's";
  EXPECT_TRUE(mine.PollRaiseRequest());
  EXPECT_EQ(FinishOtherUser(), 0) << "12: the other user's copy was raised";
}

// Another user who reaches this user's socket cannot raise the game.
TEST_F(TwoUsersTest, AnotherUsersConnectionRaisesNothing) {
  TSingleInstance mine;
  ASSERT_EQ(mine.Acquire(folder_.c_str(), name_), TSingleInstance::TResult::First);
  const TString name = name_;
  const bool connected = StartOtherUser([&](int readyFd) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    const socklen_t length = AddressOf(name, 0, address);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) return 11;
    (void)!send(fd, "raise\n", 6, MSG_NOSIGNAL);
    // Its own start asks its own name, where nobody listens.
    (void)!write(readyFd, TSingleInstance::AskToRaise(name) ? "r" : "c", 1);
    return 0;
  });
  EXPECT_EQ(FinishOtherUser(), 0);
  ASSERT_TRUE(connected) << "the other user did not connect";
  EXPECT_EQ(byte_, 'c');
  EXPECT_FALSE(mine.PollRaiseRequest()) << "the other user's connection is no request";
  EXPECT_TRUE(TSingleInstance::AskToRaise(name_));
  EXPECT_TRUE(mine.PollRaiseRequest()) << "this user's still is";
}

// Another user who took this user's name first is not this user's game:
// a start neither counts it as reached nor tells it anything.
TEST_F(TwoUsersTest, AStartTellsAnotherUsersListenerNothing) {
  const TString name = name_;
  const bool listening = StartOtherUser([&](int readyFd) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    const socklen_t length = AddressOf(name, 0, address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) return 11;
    (void)!write(readyFd, "l", 1);
    AwaitRelease();  // until the start has been made
    const int client = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK);
    if (client < 0) return 12;
    char heard[16];
    return recv(client, heard, sizeof(heard), 0) > 0 ? 13 : 0;
  });
  ASSERT_TRUE(listening) << "the other user could not listen";
  EXPECT_FALSE(TSingleInstance::AskToRaise(name_));
  EXPECT_EQ(FinishOtherUser(), 0) << "12: the start never connected; 13: it was told to raise";
}
}  // namespace
}  // namespace RE50
