#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/hiscores/hiscores.h"
#include "core/services/engine_services.h"
#include "platform/host/http/http_library.h"
#include "platform/http/simple_http.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/http_test_server.h"

namespace RE50 {
namespace {

using Clock = std::chrono::steady_clock;

// The game's part: the key comes from settings.xml, the client is made in
// init and deleted in shutdown, as the game does.
class HiscoresEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    WriteFile(AssetsFolder() / "settings.xml",
              "<settings><encryptionkey>c2VjcmV0a2V5MTI=</encryptionkey></settings>");
    setenv("no_proxy", "127.0.0.1", 1);
  }
};

TEST_F(HiscoresEngineTest, ScoresLoggedInOneRunAreThereInTheNext) {
  std::unique_ptr<TZtHiscores> hiscores;
  GameRecord().onInit = [&] {
    hiscores = std::make_unique<TZtHiscores>(true);
    hiscores->SetOption(TZtHiscores::kOptionUser, "ann");
    hiscores->SetOption(TZtHiscores::kOptionGameMode, "classic");
    hiscores->LogScore(700, true, "");
  };
  GameRecord().onShutdown = [&] { hiscores.reset(); };
  ASSERT_EQ(RunEngine(""), 0);

  struct stat info {};
  ASSERT_EQ(stat((UserFolder() / "hiscore.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  int32_t count = -1;
  int32_t score = 0;
  GameRecord() = TGameRecord();
  GameRecord().onInit = [&] {
    TZtHiscores again(true);
    again.SetOption(TZtHiscores::kOptionUser, "ann");
    again.SetOption(TZtHiscores::kOptionGameMode, "classic");
    count = again.GetScoreTable(true);
    again.GetUserScore(TZtHiscores::kBestLocal, &score, nullptr, nullptr);
  };
  ASSERT_EQ(RunEngine(""), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(score, 700);
  EXPECT_EQ(IndexOfPrefix(LogMessages(), "ERROR"), -1);
}

// A request the game still holds when the program ends: the engine's
// shutdown stops it at once and joins its worker.
TEST_F(HiscoresEngineTest, AStalledRequestEndsAtShutdown) {
  THttpTestServer server;
  ASSERT_TRUE(server.Start());
  auto http = std::make_unique<TSimpleHttp>();
  int32_t completed = -1;
  GameRecord().quitAfterUpdates = 0;
  GameRecord().onInit = [&] {
    TSimpleHttp first;
    first.Begin(server.Url("/small").c_str(), true, "");
    first.Start(kHttpNoCacheWrite);
    while (first.GetStatus() == kHttpRunning) {
      PlatformSleep(1);
    }
    completed = first.GetStatus();
    http->Begin(server.Url("/stall").c_str(), false, "");
    http->Start(kHttpNoCacheWrite);
  };
  Clock::time_point quit;
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates == 3) {
      quit = Clock::now();
      PostQuit(0);
    }
  };
  ASSERT_EQ(RunEngine(""), 0);
  EXPECT_LT(Clock::now() - quit, std::chrono::seconds(5));
  EXPECT_EQ(completed, kHttpComplete);
  EXPECT_EQ(HttpWorkerCount(), 0u);
  EXPECT_EQ(http->GetStatus(), kHttpFailed);
  http.reset();
}

}  // namespace
}  // namespace RE50
