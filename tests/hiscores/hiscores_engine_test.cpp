#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/hiscores/hiscores.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "platform/host/http/http_library.h"
#include "platform/http/simple_http.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/hiscore_test_server.h"
#include "tests/support/http_test_server.h"

namespace RE50 {
namespace {

using Clock = std::chrono::steady_clock;

// The game's part: the key is the game's own default, the client is made in
// init and deleted in shutdown, as the game does.
class HiscoresEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    WriteFile(AssetsFolder() / "settings.xml", "<settings></settings>");
    setenv("no_proxy", "127.0.0.1", 1);
  }
  void LoadSettings() override {
    EngineTest::LoadSettings();
    SetConfig("encryptionkey", "c2VjcmV0a2V5MTI=");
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

// The game's settings file fixes the language and the error text; the
// server file in the player's folder names the server.
TEST_F(HiscoresEngineTest, TheSettingsFileAndTheServerFileShapeRequests) {
  WriteFile(AssetsFolder() / "settings.xml",
            "<settings><ztgamehandle>Vx.M</ztgamehandle>"
            "<hiscorelanguage>de</hiscorelanguage><hiscoredefaulterror>Kein Server</hiscoredefaulterror>"
            "</settings>");
  LoadSettings();
  std::string noServer;
  GameRecord().onInit = [&] {
    TZtHiscores hiscores(true);
    hiscores.RequestCategoryInformation();
    TString message;
    if (hiscores.PollResponse(&message, nullptr) == TZtHiscores::kPollFailed) {
      noServer = message.CStr();
    }
  };
  ASSERT_EQ(RunEngine(""), 0);
  EXPECT_EQ(noServer, "Kein Server");

  std::filesystem::create_directories(ProgramFolder() / "server");
  THiscoreTestServer server;
  ASSERT_TRUE(server.Start((ProgramFolder() / "server").string(), "c2VjcmV0ak3N"));
  WriteFile(UserFolder() / "hiscoreserver.txt", server.Url() + "\n");
  int32_t result = -1;
  // The game's own failure text stands also for a server that answers with
  // an error status.
  std::string errorShown;
  GameRecord() = TGameRecord();
  GameRecord().onInit = [&] {
    TZtHiscores hiscores(true);
    hiscores.SetOption(TZtHiscores::kOptionLanguage, "fr");
    const auto poll = [&](TString* message) {
      const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
      do {
        result = hiscores.PollResponse(message, nullptr);
        PlatformSleep(5);
      } while (result == TZtHiscores::kPollWaiting && Clock::now() < deadline);
    };
    server.Queue("<hiscore><message>Down for repairs</message></hiscore>", 503);
    hiscores.RequestCategoryInformation();
    TString message;
    poll(&message);
    errorShown = message.CStr();
    hiscores.RequestCategoryInformation();
    poll(nullptr);
  };
  ASSERT_EQ(RunEngine(""), 0);
  EXPECT_EQ(errorShown, "Kein Server");
  EXPECT_EQ(result, TZtHiscores::kPollDone);
  const std::vector<THiscoreRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Text("field.lang"), "de");
  EXPECT_EQ(requests[0].Text("field.game"), "Vx.M");
}

// A server library in the program folder serves the requests from start-up
// to shutdown.
TEST_F(HiscoresEngineTest, TheProgramFolderLibraryServes) {
  std::filesystem::copy_file(RE50_STUB_FULL, ProgramFolder() / "ztservlet_stub.so");
  const std::filesystem::path calls = ProgramFolder() / "calls.txt";
  setenv("RE50_STUB_CALLS", calls.c_str(), 1);
  int32_t result = -1;
  GameRecord().onInit = [&] {
    TZtHiscores hiscores(true);
    hiscores.RequestCategoryInformation();
    result = hiscores.PollResponse(nullptr, nullptr);
  };
  ASSERT_EQ(RunEngine(""), 0);
  unsetenv("RE50_STUB_CALLS");
  // The stub has no reply to give: an empty reply is no hiscore document.
  EXPECT_EQ(result, TZtHiscores::kPollFailed);
  // No "ztgamehandle": the library reads its own definition file.
  EXPECT_EQ(ReadFile(calls),
            "CreateLocalServer\nLoadServerDefFile\t7\nRequestCategoryInformation\t7\tEngineTest\nFreeLocalServer\t7\n");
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
