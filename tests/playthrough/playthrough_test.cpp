// The whole game as its program runs it: the engine's main loop with the
// game's own callbacks over the staged assets, under Xvfb, engine time moved
// by hand between frames. A new player goes from the title through the
// comics, every plan's briefing, purchases, levels (played by the greedy
// player clicking the board), execution and comic to the ending and back to
// the title; another player who leaves the board alone loses levels until
// the game over, where the game offers relaxed play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "core/services/engine_services.h"
#include "core/services/manual_timer.h"
#include "core/settings/settings.h"
#include "core/ui/window.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/entry/game_callbacks.h"
#include "game/popup/popup_manager.h"
#include "game/session/default_settings.h"
#include "game/session/game_session.h"
#include "tests/engine/engine_fixture.h"
#include "tests/playthrough/screen_player.h"
#include "tests/support/program_input.h"

namespace RE50 {
namespace {

// A frame of the game as a slow machine makes it, at 25 frames a second
// (the board moves by the time passed); the main loop runs many of them
// between two of its own draws.
constexpr uint32_t kFrameMs = 40;
constexpr int kFramesPerLoop = 50;
// A player who leaves the board alone lets its clock run in long frames.
constexpr uint32_t kIdleLevelFrameMs = 500;
// No screen stands longer than the longest level and its dialogs.
constexpr uint32_t kStuckMs = 400000;

// What one run of the program did, read once the engine has ended.
struct TRun {
  std::unique_ptr<TManualTimer> timer;
  std::unique_ptr<TScreenPlayer> player;
  std::function<bool()> done;
  uint32_t capMs = 0;
  bool playsLevels = true;
  size_t levelsReported = 0;
  bool finished = false;
  std::string failure;
  // Seen at the end, while the engine was up.
  int32_t gameState = -1;
  bool relaxed = false;
  int32_t levelLosses = -1;
  std::vector<int32_t> planStates;
  uint32_t endMs = 0;
};
TRun gRun;

void Finish(const std::string& failure) {
  gRun.finished = true;
  gRun.failure = failure;
  gRun.endMs = gRun.timer->Now();
  if (TGameSession* session = GetGameSession()) {
    gRun.gameState = session->GetUserGameState();
  }
  if (const TPlayerData* player = GetPlayerData()) {
    gRun.relaxed = player->IsRelaxed();
    gRun.levelLosses = player->GetLevelLosses();
  }
  if (const TPlanTable* plans = GetPlanTable()) {
    for (int32_t k = 0; k < plans->Size(); ++k) gRun.planStates.push_back(plans->At(k)->GetState());
  }
  PostQuit(failure.empty() ? 0 : 1);
}

void PlayUpdate(float) {
  for (int i = 0; i < kFramesPerLoop && !gRun.finished; ++i) {
    // A player who leaves the board alone only waits for the level's clock.
    const bool idleLevel = !gRun.playsLevels && gRun.player->Screen() == "gamescreen";
    const uint32_t step = idleLevel ? kIdleLevelFrameMs : kFrameMs;
    gRun.timer->Advance(step);
    OnGameUpdate(static_cast<float>(step) / 1000.0f);
    const uint32_t now = gRun.timer->Now();
    gRun.player->Act(now);
    // Each level's outcome as it comes, so that a run cut short still says
    // how far it got.
    const std::vector<std::string>& details = gRun.player->Journal().levelDetails;
    for (; gRun.levelsReported < details.size(); ++gRun.levelsReported) {
      std::fprintf(stderr, "[%7.1f s] %s\n", now / 1000.0, details[gRun.levelsReported].c_str());
    }
    if (gRun.done()) {
      Finish("");
    } else if (now > gRun.capMs) {
      Finish("engine time ran out: " + gRun.player->Describe());
    } else if (gRun.player->ScreenAge(now) > kStuckMs) {
      Finish("stuck: " + gRun.player->Describe());
    }
  }
}

class PlayThroughTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::copy(RE50_STAGED_ASSETS, AssetsFolder(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    gRun = TRun();
    EngineTest::TearDown();
  }

  // Runs the program until the condition holds (or engine time passes the
  // cap); the program's exit code.
  int32_t RunGame(TScreenPlayer::TPolicy policy, std::function<bool()> done, uint32_t capMs,
                  TGameUpdateCallback update = &PlayUpdate) {
    gRun = TRun();
    gRun.timer = std::make_unique<TManualTimer>(1000);
    gRun.playsLevels = policy.playLevels;
    gRun.player = std::make_unique<TScreenPlayer>(std::move(policy));
    gRun.done = std::move(done);
    gRun.capMs = capMs;
    LoadSettingsXml();
    SetConfig("programdir", (ProgramFolder().string() + "/").c_str());
    SetDefaultSettings();
    return EngineMain("", 1, &OnGameInit, &OnSystemEvent, &OnGameDraw, update, &OnGameShutdown, true);
  }

  std::string Log() const {
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Copperline Works" / "Vxm";
    return ReadFile(folder / "logfile.txt");
  }
  std::string Story() const {
    std::string text;
    const TScreenPlayer::TJournal& journal = gRun.player->Journal();
    for (const std::string& level : journal.levelDetails) text += "level " + level + "\n";
    for (const std::string& part : journal.parts) text += "part " + part + "\n";
    for (const std::string& plan : journal.executed) text += "executed " + plan + "\n";
    for (const std::string& comic : journal.comics) text += "comic " + comic + "\n";
    return text;
  }
  // A whole game's log still holds the run's start-up lines: it never
  // wrapped, the frame rate is not reported unless asked for, and a
  // condition met again and again (every sound without a sound device) is
  // one line and its count at the end.
  void ExpectQuietLog() {
    const std::string log = Log();
    EXPECT_EQ(log.find("LOG WRAP AROUND"), std::string::npos) << log.size() << " bytes";
    EXPECT_NE(log.find(": Vxm, version"), std::string::npos) << log.substr(0, 2000);
    EXPECT_LT(log.find(": Vxm, version"), 40u) << "the first line";
    EXPECT_EQ(log.find(": fps: "), std::string::npos);
    const std::string warning = "Warning: No DirectSound handle found. No sound device on system?";
    size_t lines = 0;
    for (size_t at = log.find(warning + "\n"); at != std::string::npos; at = log.find(warning + "\n", at + 1)) {
      ++lines;
    }
    EXPECT_LE(lines, 1u);
    if (lines == 1) {
      EXPECT_NE(log.find(warning + " (logged once; it came "), std::string::npos) << "its count at the end";
    }
  }
  void ExpectCleanLog() {
    const std::string log = Log();
    EXPECT_FALSE(HasLuaError(log)) << log;
    for (const char* fault : {"Failed to run script", "does not contain", "could not", "failed to load",
                              "not built yet", "#####"}) {
      EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    }
  }
};

TEST_F(PlayThroughTest, ANewPlayerPlaysEveryPlanToTheEndingAndBackToTheTitle) {
  const int32_t code = RunGame(
      {},
      [] {
        TGameSession* session = GetGameSession();
        return session != nullptr && session->GetNumUsers() > 0 && session->GetUserGameState() == 4 &&
               gRun.player->Screen() == "mainmenu";
      },
      4 * 3600 * 1000);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(gRun.finished);
  EXPECT_EQ(gRun.failure, "") << Story();
  const TScreenPlayer::TJournal& journal = gRun.player->Journal();
  EXPECT_EQ(journal.executed, (std::vector<std::string>{"plan1", "plan2", "plan3", "plan4"})) << Story();
  EXPECT_EQ(gRun.planStates, (std::vector<int32_t>{2, 2, 2, 2}));
  // Every level of every plan was won at least once, in the plans' order.
  std::vector<std::string> won;
  for (const std::string& level : journal.levels) {
    if (level.size() > 4 && level.compare(level.size() - 4, 4, " won") == 0) won.push_back(level.substr(0, level.size() - 4));
  }
  for (const char* level : {"lair1", "lair2", "lair3", "lab1", "lab2", "lab3", "harbour1", "harbour2", "harbour3",
                            "harbour4", "tower1", "tower2", "tower3", "tower4"}) {
    EXPECT_NE(std::find(won.begin(), won.end(), level), won.end()) << level << "\n" << Story();
  }
  EXPECT_EQ(journal.parts.size(), 14u) << Story();
  EXPECT_FALSE(journal.upgrades.empty()) << "full upgrades are used from the inventory bar";
  // The new player's comics, each plan's comic, then the ending.
  const std::vector<std::string> comics = {"comics/intro.jpg", "comics/tutorial.jpg", "comics/plan1.jpg",
                                           "comics/plan2.jpg", "comics/plan3.jpg",    "comics/plan4.jpg",
                                           "comics/ending.jpg", "comics/thanks.jpg"};
  EXPECT_EQ(journal.comics, comics) << Story();
  EXPECT_EQ(gRun.gameState, 4);
  EXPECT_GT(gRun.endMs, 40u * 60 * 1000) << "a whole game is long";
  ExpectCleanLog();
  ExpectQuietLog();
}

TEST_F(PlayThroughTest, LevelsLostToAGameOverBringTheRelaxOfferAndAcceptingItRelaxesThePlayer) {
  TScreenPlayer::TPolicy policy;
  policy.name = "Bo";
  policy.playLevels = false;
  policy.acceptRelaxOffer = true;
  const int32_t code = RunGame(
      policy,
      [] {
        const TPlayerData* player = GetPlayerData();
        return player != nullptr && player->IsRelaxed() && gRun.player->Screen() == "planscreen";
      },
      3600 * 1000);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(gRun.finished);
  EXPECT_EQ(gRun.failure, "") << Story();
  const TScreenPlayer::TJournal& journal = gRun.player->Journal();
  // Each loss costs one of a new player's three lives; the third is the
  // game over, which clears the count of lost levels, and a count of 0
  // brings the offer, once.
  EXPECT_EQ(journal.levels, (std::vector<std::string>(3, "lair1 lost"))) << Story();
  EXPECT_EQ(journal.relaxOffers, 1);
  EXPECT_TRUE(gRun.relaxed);
  EXPECT_EQ(gRun.levelLosses, 0);
  ExpectCleanLog();
}

// Closing the window on the plan screen and during a level: the game asks
// first. Cancelled, the game goes on; answered yes, the program ends.
struct TQuitRun {
  int phase = 0;
  uint32_t phaseSince = 0;
  std::string failure;
  int questions = 0;
};
TQuitRun gQuit;

void NextPhase(uint32_t now) {
  ++gQuit.phase;
  gQuit.phaseSince = now;
}

// The quit question fully shown: its button pressed as a player does.
bool AnswerQuitQuestion(int button) {
  TPopupManager* popups = GetPopupManager();
  if (popups == nullptr || popups->GetState() != TPopupManager::kShown || popups->GetPopupWindow() == nullptr ||
      popups->Front() == nullptr || popups->Front()->msg != TString("quitconfirm")) {
    return false;
  }
  ++gQuit.questions;
  ClickWindow(popups->GetPopupWindow()->FindChild(("button-" + std::to_string(button)).c_str()));
  return true;
}

void QuitUpdate(float) {
  for (int i = 0; i < kFramesPerLoop && !gRun.finished; ++i) {
    gRun.timer->Advance(kFrameMs);
    OnGameUpdate(static_cast<float>(kFrameMs) / 1000.0f);
    const uint32_t now = gRun.timer->Now();
    const uint32_t age = now - gQuit.phaseSince;
    TPopupManager* popups = GetPopupManager();
    const bool popupUp = popups != nullptr && (popups->IsShowing() || popups->QueueSize() > 0);
    switch (gQuit.phase) {
      case 0:  // to the plan screen; closing once it stands
        gRun.player->Act(now);
        if (gRun.player->Screen() == "planscreen" && gRun.player->ScreenAge(now) > 2000 && !popupUp) {
          CloseTheWindow();
          NextPhase(now);
        }
        break;
      case 1:  // the question; cancelled
      case 4:  // the question during the level; answered yes
        if (AnswerQuitQuestion(gQuit.phase == 1 ? 2 : 1)) {
          NextPhase(now);
        } else if (age > 20000) {
          Finish("no quit question on " + gRun.player->Screen());
        }
        break;
      case 2:  // the game goes on
        if (age > 3000) {
          if (popupUp) {
            Finish("the question stayed");
          }
          NextPhase(now);
        }
        break;
      case 3:  // on to a level; closing while it runs
        gRun.player->Act(now);
        if (gRun.player->Screen() == "gamescreen" && gRun.player->ScreenAge(now) > 3000 && !popupUp) {
          CloseTheWindow();
          NextPhase(now);
        }
        break;
      case 5:  // the program ends by itself
        if (age > 20000) {
          Finish("the program did not end after the answer");
        }
        break;
    }
    if (now > gRun.capMs) {
      Finish("engine time ran out in phase " + std::to_string(gQuit.phase) + ": " + gRun.player->Describe());
    }
  }
}

TEST_F(PlayThroughTest, ClosingOnThePlanScreenOrDuringALevelAsksFirst) {
  gQuit = TQuitRun();
  const int32_t code = RunGame({}, [] { return false; }, 3600 * 1000, &QuitUpdate);
  EXPECT_EQ(gRun.failure, "");
  EXPECT_FALSE(gRun.finished) << "the program ended by the answer, not by the test";
  EXPECT_EQ(gQuit.phase, 5);
  EXPECT_EQ(gQuit.questions, 2);
  EXPECT_EQ(code, 0);
  ExpectCleanLog();
}

}  // namespace
}  // namespace RE50
