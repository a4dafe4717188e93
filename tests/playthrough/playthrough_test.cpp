// The whole game as its program runs it: the engine's main loop with the
// game's own callbacks over the staged assets, under Xvfb, engine time moved
// by hand between frames. A new player goes from the title through the
// comics, every plan's briefing, purchases, levels (played by the greedy
// player clicking the board), execution and comic to the ending and back to
// the title; another player who leaves the board alone loses levels until
// the game over, where the game offers relaxed play. Closing the window
// during a level asks first; a signal there ends the program at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/services/engine_services.h"
#include "core/services/manual_timer.h"
#include "core/ui/window.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/entry/game_callbacks.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "platform/host/instance/single_instance.h"
#include "tests/playthrough/screen_player.h"
#include "tests/support/program_input.h"
#include "tests/support/small_disk.h"
#include "tests/support/staged_game.h"

namespace RE50 {
namespace {

// A frame of the game as a slow machine makes it, at 25 frames a second
// (the board moves by the time passed); the main loop runs many of them
// between two of its own draws.
constexpr uint32_t kFrameMs = 40;
constexpr int kFramesPerLoop = 50;
// A player who leaves the board alone lets its clock run in long frames.
constexpr uint32_t kIdleLevelFrameMs = 500;
// No screen stands longer than the longest level and its dialogs, in engine
// time; nor longer than this in real time (frames made slowly move engine
// time slowly too).
constexpr uint32_t kStuckMs = 400000;
constexpr std::chrono::seconds kStuckReal{600};

// What one run of the program did, read once the engine has ended.
struct TRun {
  std::unique_ptr<TManualTimer> timer;
  std::unique_ptr<TScreenPlayer> player;
  std::function<bool()> done;
  // Looks at the game after every frame (may be empty).
  std::function<void(uint32_t nowMs)> watch;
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
  // The player's screen as last seen, and since when in real time.
  std::string screenSeen;
  std::chrono::steady_clock::time_point screenSeenSince{};
};
TRun gRun;

// Whether the player's screen has stood longer than kStuckReal of real time.
bool StuckInRealTime() {
  const auto now = std::chrono::steady_clock::now();
  if (gRun.screenSeenSince == std::chrono::steady_clock::time_point{} ||
      gRun.player->Screen() != gRun.screenSeen) {
    gRun.screenSeen = gRun.player->Screen();
    gRun.screenSeenSince = now;
  }
  return now - gRun.screenSeenSince > kStuckReal;
}

std::string StuckInRealTimeReport() {
  return "stuck for " + std::to_string(kStuckReal.count()) + " s of real time: " + gRun.player->Describe();
}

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
    if (gRun.watch) gRun.watch(now);
    if (gRun.done()) {
      Finish("");
    } else if (now > gRun.capMs) {
      Finish("engine time ran out: " + gRun.player->Describe());
    } else if (gRun.player->ScreenAge(now) > kStuckMs) {
      Finish("stuck: " + gRun.player->Describe());
    } else if (StuckInRealTime()) {
      Finish(StuckInRealTimeReport());
    }
  }
}

class PlayThroughTest : public StagedGameTest {
 protected:
  void TearDown() override {
    gRun = TRun();
    StagedGameTest::TearDown();
  }

  // Runs the program until the condition holds (or engine time passes the
  // cap); the program's exit code.
  int32_t RunGame(TScreenPlayer::TPolicy policy, std::function<bool()> done, uint32_t capMs,
                  TGameUpdateCallback update = &PlayUpdate, bool multipleInstances = true,
                  std::function<void(uint32_t nowMs)> watch = {}) {
    gRun = TRun();
    gRun.watch = std::move(watch);
    gRun.timer = std::make_unique<TManualTimer>(1000);
    gRun.playsLevels = policy.playLevels;
    gRun.player = std::make_unique<TScreenPlayer>(std::move(policy));
    gRun.done = std::move(done);
    gRun.capMs = capMs;
    return StagedGameTest::RunGame({.update = update}, multipleInstances);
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
    const std::string log = GameLog();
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
    const std::string log = GameLog();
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
  // Over half an hour of game time (about 37 minutes on this seed, the level
  // tips paced one at a time).
  EXPECT_GT(gRun.endMs, 30u * 60 * 1000) << "a whole game is long";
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
  // The offer promises only what the game does: the options have no switch
  // back, the mode stays with this player and a new one plays with the
  // clock. Read as drawn, its lines joined, all of it inside its box.
  ASSERT_EQ(journal.relaxOfferTexts.size(), 1u);
  std::string offer = journal.relaxOfferTexts[0];
  std::replace(offer.begin(), offer.end(), '\n', ' ');
  offer.erase(std::unique(offer.begin(), offer.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
              offer.end());
  EXPECT_EQ(offer.find("option"), std::string::npos) << offer;
  EXPECT_NE(offer.find("This player then keeps relax mode for good; a new player plays with the clock."),
            std::string::npos)
      << offer;
  EXPECT_TRUE(journal.relaxOfferFits[0]) << offer;
  EXPECT_TRUE(gRun.relaxed);
  EXPECT_EQ(gRun.levelLosses, 0);
  ExpectCleanLog();
}

// The disk fills up during the first level: every save from then on fails
// (the tips seen, the level won, the plan screen's). The player is told
// once, with the popup that tells of a folder that cannot be written, wins
// the level and plays on.
TEST_F(PlayThroughTest, SavesFailingOnAFullDiskAreToldOnceAndTheGameGoesOn) {
  const std::filesystem::path data(std::getenv("XDG_DATA_HOME"));
  TSmallDisk disk(data, "16m");
  if (!disk.Mounted()) {
    GTEST_SKIP() << "mounting a small file system needs root: " << std::strerror(errno);
  }
  // What the run saw of the full disk.
  struct TFullDisk {
    bool filled = false;
    std::string toldOn;         // the screen under the notice when it first showed
    uint32_t planScreenAt = 0;  // when the plan screen came up after the level was won
  };
  TFullDisk full;
  const auto levelWon = [] {
    const std::vector<std::string>& levels = gRun.player->Journal().levels;
    return std::find(levels.begin(), levels.end(), "lair1 won") != levels.end();
  };
  const auto watch = [&](uint32_t now) {
    // Full once the first level stands, its opening tips answered.
    TPopupManager* popups = GetPopupManager();
    const bool popupUp = popups != nullptr && (popups->IsShowing() || popups->QueueSize() > 0);
    if (!full.filled && gRun.player->Screen() == "gamescreen" && gRun.player->ScreenAge(now) > 3000 && !popupUp) {
      full.filled = disk.Fill();
    }
    if (full.toldOn.empty() && popups != nullptr && popups->IsShowing() && popups->Front() != nullptr &&
        popups->Front()->title == TString("store-title")) {
      full.toldOn = gRun.player->Screen();
    }
    if (full.planScreenAt == 0 && levelWon() && gRun.player->Screen() == "planscreen") {
      full.planScreenAt = now;
    }
  };
  // The game goes on: the plan screen after the level, and a while of it
  // (saving again, in vain) with nothing more to tell.
  const int32_t code = RunGame(
      {}, [&] { return full.planScreenAt > 0 && gRun.timer->Now() - full.planScreenAt > 20000; }, 3600 * 1000,
      &PlayUpdate, true, watch);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(gRun.finished);
  EXPECT_EQ(gRun.failure, "") << Story();
  EXPECT_TRUE(full.filled);
  EXPECT_TRUE(levelWon()) << Story();

  const std::string notice = "#The folder " + (data / "Copperline Works" / "Vxm").string() +
                             " cannot be written: progress made now cannot be saved.";
  const std::vector<std::string>& popups = gRun.player->Journal().popups;
  std::string answered;
  for (const std::string& text : popups) answered += text + "\n";
  EXPECT_EQ(std::count(popups.begin(), popups.end(), notice), 1) << "popups answered:\n" << answered;
  EXPECT_TRUE(full.toldOn == "gamescreen" || full.toldOn == "levelend") << full.toldOn;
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
    } else if (StuckInRealTime()) {
      Finish("in phase " + std::to_string(gQuit.phase) + ", " + StuckInRealTimeReport());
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

// A signal during a level (a desktop logout, Ctrl+C, the terminal closing)
// ends the program at once without the quit question: a save made as it
// came is kept, the shutdown runs, the lock file goes and the exit code
// is 0.
struct TSignalRun {
  int signalNumber = 0;
  std::string lockFile;
  bool sent = false;
  bool lockHeldAtSignal = false;
  int updatesAfterSignal = 0;
  bool asked = false;
  int32_t livesAtStart = -1;
};
TSignalRun gSignal;

// After the signal the game goes on as it would (its frames, no player):
// a close request it was turned into would bring the quit question up.
constexpr int kUpdatesWithoutEnd = 300;

void SignalUpdate(float) {
  if (gSignal.sent) {
    ++gSignal.updatesAfterSignal;
    gRun.timer->Advance(kFrameMs);
    OnGameUpdate(static_cast<float>(kFrameMs) / 1000.0f);
    TPopupManager* popups = GetPopupManager();
    gSignal.asked = gSignal.asked || (popups != nullptr && popups->IsShowing());
    if (gSignal.updatesAfterSignal == kUpdatesWithoutEnd) {
      Finish(gSignal.asked ? "the signal asked the quit question" : "the signal did not end the program");
    }
    return;
  }
  for (int i = 0; i < kFramesPerLoop && !gRun.finished; ++i) {
    gRun.timer->Advance(kFrameMs);
    OnGameUpdate(static_cast<float>(kFrameMs) / 1000.0f);
    const uint32_t now = gRun.timer->Now();
    gRun.player->Act(now);
    TPopupManager* popups = GetPopupManager();
    const bool popupUp = popups != nullptr && (popups->IsShowing() || popups->QueueSize() > 0);
    if (gRun.player->Screen() == "gamescreen" && gRun.player->ScreenAge(now) > 3000 && !popupUp) {
      gSignal.lockHeldAtSignal = access(gSignal.lockFile.c_str(), F_OK) == 0;
      gSignal.sent = true;
      ASSERT_EQ(kill(getpid(), gSignal.signalNumber), 0);
      // A save under way as the signal comes is finished and kept.
      GetPlayerData()->SetLives(77);
      GetPlayerData()->Save();
      return;
    }
    if (now > gRun.capMs) {
      Finish("engine time ran out before a level: " + gRun.player->Describe());
    } else if (StuckInRealTime()) {
      Finish("before a level, " + StuckInRealTimeReport());
    }
  }
}

bool ReadLivesInit(const char* commandLine) {
  OnGameInit(commandLine);
  if (const TPlayerData* player = GetPlayerData()) {
    gSignal.livesAtStart = player->GetLives();
  }
  return false;
}

class SignalTest : public PlayThroughTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    PlayThroughTest::SetUp();
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = saved != nullptr;
    savedRuntime_ = hadRuntime_ ? saved : "";
    runtime_ = ProgramFolder().parent_path() / "run";
    std::filesystem::create_directories(runtime_);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    if (hadRuntime_) {
      setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    gSignal = TSignalRun();
    PlayThroughTest::TearDown();
  }

  std::filesystem::path runtime_;

 private:
  bool hadRuntime_ = false;
  std::string savedRuntime_;
};

TEST_P(SignalTest, ASignalDuringALevelEndsTheProgramWithoutAsking) {
  gSignal = TSignalRun();
  gSignal.signalNumber = GetParam();
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  gSignal.lockFile =
      (runtime_ / (std::string(TSingleInstance::NameFromPath(program.c_str()).CStr()) + "_MUTEX")).string();

  // The program as the player starts it: one copy only, so with the lock.
  const int32_t code = RunGame({}, [] { return false; }, 3600 * 1000, &SignalUpdate, false);
  ASSERT_TRUE(gSignal.sent) << gRun.failure;
  EXPECT_EQ(gRun.failure, "");
  EXPECT_FALSE(gSignal.asked);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(gSignal.lockHeldAtSignal) << gSignal.lockFile;
  EXPECT_NE(access(gSignal.lockFile.c_str(), F_OK), 0) << "the lock file is removed";
  std::fprintf(stderr, "signal %d: %d updates after it\n", gSignal.signalNumber, gSignal.updatesAfterSignal);
  const std::string log = GameLog();
  EXPECT_NE(log.find("Signal " + std::to_string(gSignal.signalNumber) + " ("), std::string::npos) << log;
  ExpectCleanLog();

  // The next start finds what was saved as the signal came.
  EXPECT_EQ(StagedGameTest::RunGame({.init = &ReadLivesInit}), 0);
  EXPECT_EQ(gSignal.livesAtStart, 77);
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, SignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Hup");
                         });

}  // namespace
}  // namespace RE50
