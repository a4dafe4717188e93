// The game as its program runs it: the engine's main loop with the game's
// own five callbacks over the game's staged assets, a key and the close
// request delivered through SDL's event queue like the player's.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "core/ui/button.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/text_widget.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/board/board_model.h"
#include "game/board/gameboard.h"
#include "game/data/level_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/entry/game_callbacks.h"
#include "game/hud/custom_cursor.h"
#include "game/level/gamescreen.h"
#include "game/movie/movie_player.h"
#include "game/popup/popup_manager.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tests/support/game_area.h"
#include "tests/support/http_test_server.h"
#include "tests/support/program_input.h"
#include "tests/support/program_screens.h"
#include "tests/support/program_steps.h"
#include "tests/support/staged_game.h"

namespace {

using TClock = std::chrono::steady_clock;
// The runs below count their own frames; none waits longer than this in
// real time either (a loaded machine's frames are slow, a fast build's many).
constexpr std::chrono::seconds kMostWait{60};

// Whether the run that began at `since` (its first frame, noted here) has
// waited longer than it may.
bool WaitedTooLong(TClock::time_point& since) {
  const TClock::time_point now = TClock::now();
  if (since == TClock::time_point{}) {
    since = now;
  }
  return now - since > kMostWait;
}

// What the run saw, read by the test after the engine has ended.
struct TProgramRun {
  int singletonsAfterInit = 0;
  int singletonsAfterShutdown = -1;
  std::string userName;
  std::string windowTitle;
  std::string music;
  bool menu = false;
  bool cursor = false;
  int titleUpdate = 0;
  bool fullScreenBefore = false;
  bool fullScreenAfter = false;
  int updates = 0;
  TClock::time_point since{};
  bool gaveUp = false;
};
TProgramRun gRun;

int LiveSingletons() {
  return (GetPlayerData() != nullptr) + (GetGameSession() != nullptr) + (GetMoviePlayer() != nullptr) +
         (GetPopupManager() != nullptr) + (GetSoundTable() != nullptr) + (GetMusicTable() != nullptr) +
         (GetTokenTable() != nullptr) + (GetPlanTable() != nullptr) + (GetUpgradeTable() != nullptr) +
         (GetLevelTable() != nullptr);
}

bool ProgramInit(const char* commandLine) {
  const bool result = OnGameInit(commandLine);
  gRun.singletonsAfterInit = LiveSingletons();
  gRun.windowTitle = RE50::GetConfig("windowtitle", "").CStr();
  if (TGameSession* session = GetGameSession()) {
    gRun.userName = session->GetCurrentUserName().CStr();
    gRun.fullScreenBefore = session->IsFullScreen();
  }
  if (TMusicTable* music = GetMusicTable()) {
    gRun.music = music->GetCurrentId().CStr();
  }
  return result;
}

// A few frames in 'F' switches the display; once the title music plays
// the window's close request ends the program through
// "scripts/quitverify.lua".
void ProgramUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  ++gRun.updates;
  // A first-visit tip that comes up over the title is closed as a player
  // would.
  if (TPopupManager* popups = GetPopupManager(); popups != nullptr && popups->IsShowing()) {
    popups->ClosePopup(1);
  }
  if (RE50::OnScreen("mainmenu")) {
    gRun.menu = true;
  }
  gRun.cursor = gRun.cursor || GetCustomCursor() != nullptr;
  const bool title = GetMusicTable() != nullptr && GetMusicTable()->GetCurrentId() == RE50::TString("TITLE");
  if (gRun.updates == 3) {
    RE50::PressKey(SDLK_f);
  } else if (gRun.updates >= 8 && title && gRun.titleUpdate == 0) {
    gRun.titleUpdate = gRun.updates;
    gRun.fullScreenAfter = GetGameSession()->IsFullScreen();
    RE50::CloseTheWindow();
  } else if ((gRun.updates >= 600 || WaitedTooLong(gRun.since)) && !gRun.gaveUp) {
    gRun.gaveUp = true;
    ADD_FAILURE() << "waited in vain for "
                  << (gRun.titleUpdate == 0 ? "the title music" : "the close request to end the program") << " ("
                  << gRun.updates << " frames)";
    RE50::PostQuit(3);
  }
}

void ProgramShutdown() {
  OnGameShutdown();
  gRun.singletonsAfterShutdown = LiveSingletons();
}

class GameProgramTest : public RE50::StagedGameTest {};

TEST_F(GameProgramTest, OpensTheTitleMenuSwitchesFullScreenAndClosesCleanly) {
  gRun = TProgramRun();
  const int32_t exitCode = RunGame({.init = &ProgramInit, .update = &ProgramUpdate, .shutdown = &ProgramShutdown});
  EXPECT_EQ(exitCode, 0);

  EXPECT_EQ(gRun.singletonsAfterInit, 10);
  EXPECT_EQ(gRun.singletonsAfterShutdown, 0);
  EXPECT_EQ(gRun.windowTitle, "Vexmoor's Villainy");
  EXPECT_EQ(gRun.userName, "") << "the first start has no player yet";
  EXPECT_EQ(gRun.music, "") << "the title music waits for the menu";
  EXPECT_TRUE(gRun.menu) << "the title menu is on top";
  EXPECT_TRUE(gRun.cursor) << "the menu made the game's pointer";
  EXPECT_GT(gRun.titleUpdate, 0) << "the title music started";
  EXPECT_NE(gRun.fullScreenAfter, gRun.fullScreenBefore) << "'F' switches full screen";
  EXPECT_LT(gRun.updates, 600);

  const std::filesystem::path folder = GameDataFolder();
  for (const char* name : {"logfile.txt", "prefsdb.dat", "flashvolume.xml"}) {
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  }
  struct stat info {};
  ASSERT_EQ(stat((folder / "prefsdb.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string log = ReadFile(folder / "logfile.txt");
  // The popup definitions were read without complaint.
  EXPECT_EQ(log.find("data/popupdata.xml"), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed to run script"), std::string::npos) << log;
}

// What a run of the program at the title saw, for the moved-folder test.
struct TTitleRun {
  bool makePlayer = false;
  bool done = false;
  int users = -1;
  std::string welcome;
  int updates = 0;
  TClock::time_point since{};
  bool gaveUp = false;
};
TTitleRun gTitle;

// Once the title menu is up: the greeting and the players are read, a new
// player is made when the run asks for one (as the chooser makes it), and
// the program ends.
void TitleUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  ++gTitle.updates;
  if (TPopupManager* popups = GetPopupManager(); popups != nullptr && popups->IsShowing()) {
    popups->ClosePopup(1);
  }
  if (!gTitle.done && RE50::OnScreen("mainmenu")) {
    gTitle.done = true;
    TGameSession* session = GetGameSession();
    gTitle.users = session->GetNumUsers();
    if (auto* welcome = RE50::WindowCast<RE50::TText>(RE50::FindOnTop("welcome"))) {
      gTitle.welcome = welcome->GetText().CStr();
    }
    if (gTitle.makePlayer) {
      session->CreateNewUser("Ann");
    }
    RE50::PostQuit(0);
  } else if (!gTitle.done && !gTitle.gaveUp && (gTitle.updates >= 600 || WaitedTooLong(gTitle.since))) {
    gTitle.gaveUp = true;
    ADD_FAILURE() << "waited in vain for the title menu (" << gTitle.updates << " frames)";
    RE50::PostQuit(3);
  }
}

// The game's folder moved or copied elsewhere (a new disk, a reinstall)
// still greets its players: they are filed under the installation the
// store selected last, not under the folder's path. A store written by a
// build that filed them under the old folder's path (its assets without the
// shipped "install.txt") is read the same way.
TEST_F(GameProgramTest, AMovedOrCopiedGameFolderStillGreetsItsPlayers) {
  namespace fs = std::filesystem;
  struct TCase {
    const char* name;
    bool storeKeyedByFolder;  // the first run's assets lack "install.txt"
    bool copy;                // the old folder stays beside the new one
  };
  const TCase cases[] = {
      {"a store filed under the old folder, the folder moved", true, false},
      {"a store filed under the old folder, the folder copied", true, true},
      {"a store of this build, the folder moved", false, false},
      {"a store of this build, the folder copied", false, true},
  };
  const fs::path root = ProgramFolder().parent_path();
  const auto runAt = [](const fs::path& folder, bool makePlayer) {
    gTitle = TTitleRun();
    gTitle.makePlayer = makePlayer;
    EXPECT_EQ(RunGameIn(folder, {.update = &TitleUpdate}), 0);
  };
  int n = 0;
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    const fs::path place = root / ("case" + std::to_string(++n));
    const fs::path before = place / "games" / "Vexmoor";
    const fs::path after = place / "elsewhere" / "Vexmoor's Villainy";
    fs::create_directories(before.parent_path());
    fs::create_directories(after.parent_path());
    fs::copy(ProgramFolder(), before, fs::copy_options::recursive);
    ASSERT_TRUE(fs::exists(before / "assets" / "install.txt")) << "the game ships it";
    if (test.storeKeyedByFolder) {
      fs::remove(before / "assets" / "install.txt");
    }
    // Each case has a player folder of its own.
    setenv("XDG_DATA_HOME", (place / "data").c_str(), 1);

    runAt(before, true);
    ASSERT_TRUE(gTitle.done);
    EXPECT_EQ(gTitle.users, 0) << "a first start has no player yet";

    if (test.copy) {
      fs::copy(before, after, fs::copy_options::recursive);
    } else {
      fs::rename(before, after);
    }
    // The new folder holds this build, with what it ships.
    std::ofstream(after / "assets" / "install.txt", std::ios::binary | std::ios::trunc);
    runAt(after, false);
    ASSERT_TRUE(gTitle.done);
    EXPECT_EQ(gTitle.users, 1);
    EXPECT_EQ(gTitle.welcome, "Welcome, Ann!");
    fs::current_path(ProgramFolder());
  }
}

// What a run that lost the focus at the title saw.
struct TFocusRun {
  int updates = 0;
  int phase = 0;
  std::string topInBackground;
  uint64_t framesInBackground = 0;
  uint64_t framesBack = 0;
  TClock::time_point since{};
  bool gaveUp = false;
};
TFocusRun gFocus;

uint64_t FramesRendered() { return RE50::GetEngine()->GetPlatform()->Framework().FramesRendered(); }

// At the title the window loses the focus as SDL tells it; the frame after
// is moved while the game is in the background, and the focus comes back.
void FocusUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  ++gFocus.updates;
  if (TPopupManager* popups = GetPopupManager(); popups != nullptr && popups->IsShowing()) {
    popups->ClosePopup(1);
  }
  RE50::TModalWindow* top = RE50::GetWindowManager(RE50::GetEngine())->GetTopModal();
  if (gFocus.phase == 0 && top != nullptr && top->FindChild("mainmenu") != nullptr && gFocus.updates > 5) {
    RE50::FocusThroughQueue(false);
    gFocus.phase = 1;
  } else if (gFocus.phase == 1 && !gAppActive) {
    gFocus.topInBackground = top != nullptr && top->FindChild("resume") != nullptr ? "paused" : "not paused";
    gFocus.framesInBackground = FramesRendered();
    RE50::FocusThroughQueue(true);
    gFocus.phase = 2;
  } else if (gFocus.phase == 2 && gAppActive) {
    gFocus.framesBack = FramesRendered();
    RE50::PostQuit(0);
    gFocus.phase = 3;
  }
  if (gFocus.phase < 3 && !gFocus.gaveUp && (gFocus.updates >= 600 || WaitedTooLong(gFocus.since))) {
    static const char* const kWaitedFor[] = {"the title menu", "the game in the background, the focus gone",
                                             "the focus back"};
    ADD_FAILURE() << "waited in vain for " << kWaitedFor[gFocus.phase] << " (" << gFocus.updates << " frames)";
    gFocus.gaveUp = true;
    RE50::PostQuit(3);
  }
}

// Losing the focus pauses, and the pause is seen at once: the frame after
// the focus went shows the pause dialog and stays the window's picture
// until the focus comes back.
TEST_F(GameProgramTest, LosingTheFocusShowsThePauseAtOnce) {
  gFocus = TFocusRun();
  EXPECT_EQ(RunGame({.update = &FocusUpdate}), 0);
  EXPECT_EQ(gFocus.phase, 3);
  EXPECT_EQ(gFocus.topInBackground, "paused");
  EXPECT_EQ(gFocus.framesBack, gFocus.framesInBackground + 1) << "the paused frame was drawn in the background";
}

// The score submission's name in the program: a letter beyond ASCII typed
// through SDL's text input stays as typed, and Send names the one the
// server does not take, as it does for a name that came filled in.
struct TSubmitRun {
  std::string typed;
  std::string refusal;
  bool refusalShown = false;
};
TSubmitRun gSubmit;
RE50::TProgramSteps gSubmitSteps(600);

// A frame of a run taken in steps: the game's own, a first-visit tip closed
// as a player would (but the popup of that text, a question the run answers
// itself), then the next step; the run ends with the last step, or with a
// failure when a step was waited for in vain.
void StepFrame(RE50::TProgramSteps& steps, float elapsedSeconds, const char* questionLeftOpen = nullptr) {
  OnGameUpdate(elapsedSeconds);
  if (TPopupManager* popups = GetPopupManager();
      popups != nullptr && popups->IsShowing() &&
      (questionLeftOpen == nullptr || popups->Front() == nullptr ||
       popups->Front()->msg != RE50::TString(questionLeftOpen))) {
    popups->ClosePopup(1);
  }
  RE50::AdvanceRun(steps);
}

void SubmitUpdate(float elapsedSeconds) { StepFrame(gSubmitSteps, elapsedSeconds); }

// From the title menu to the score submission of a new player "Ann" with a
// score, then the steps there.
std::vector<RE50::TProgramStep> ToTheSubmission(std::vector<RE50::TProgramStep> there) {
  std::vector<RE50::TProgramStep> steps = {
      {"the title menu", [] { return RE50::OnScreen("mainmenu") && RE50::ActiveOnTop("hiscores"); },
       [] {
         GetGameSession()->CreateNewUser("Ann");
         GetGameSession()->LogHighScore(4200, false, false);
         RE50::ClickWindow(RE50::FindOnTop("hiscores"));
       }},
      {"the hiscore screen", [] { return RE50::ActiveOnTop("submit"); },
       [] { RE50::ClickWindow(RE50::FindOnTop("submit")); }},
  };
  steps.insert(steps.end(), there.begin(), there.end());
  return steps;
}

TEST_F(GameProgramTest, ALetterTypedInTheSubmissionsNameStaysAndSendNamesIt) {
  gSubmit = TSubmitRun();
  gSubmitSteps.Set(ToTheSubmission({
      {"the submission dialog", [] { return RE50::ActiveOnTop("nameedit"); },
       [] {
         RE50::ClickWindow(RE50::FindOnTop("nameedit"));
         RE50::TypeThroughQueue("Zo");
         RE50::TypeThroughQueue("\xc3\xab");  // ë
       }},
      {"the name typed", [] { return RE50::TextOnTop("nameedit").find("Zo") != std::string::npos; },
       [] {
         gSubmit.typed = RE50::TextOnTop("nameedit");
         RE50::ClickWindow(RE50::FindOnTop("submittoserver"));
       }},
      {"the refusal", [] { return RE50::ActiveOnTop("submiterror"); },
       [] {
         gSubmit.refusalShown = true;
         gSubmit.refusal = RE50::TextOnTop("submiterror");
       }},
  }));
  // A server is named; nothing reaches it.
  std::filesystem::create_directories(GameDataFolder());
  std::ofstream(GameDataFolder() / "hiscoreserver.txt") << "http://127.0.0.1:9/go/hiscore\n";
  EXPECT_EQ(RunGame({.update = &SubmitUpdate}), 0);
  EXPECT_EQ(gSubmit.typed, "AnnZo\xc3\xab");
  EXPECT_TRUE(gSubmit.refusalShown);
  EXPECT_EQ(gSubmit.refusal, "Nothing was sent: the server does not take the letter \"\xc3\xab\" (U+00EB) in a name.");
}

// Keys typed while the submission's form is hidden, as the score is on its
// way to a server that does not answer or as the server's failure is shown,
// change nothing in it: letters, Backspace and Enter typed then reach no
// hidden field. Esc brings the form back with the name as it was sent, and
// the name field has the keyboard again: a letter typed then lands in it.
struct THiddenFormRun {
  const char* view = "";  // the window that stands in the form's place
  std::string back;       // the name as the form came back
  std::string after;      // the name once a letter was typed after that
  int framesSinceAfter = 0;
  std::vector<uint32_t> shot;
};
THiddenFormRun gHiddenForm;
RE50::TProgramSteps gHiddenFormSteps(600);

void HiddenFormUpdate(float elapsedSeconds) { StepFrame(gHiddenFormSteps, elapsedSeconds); }

struct THiddenFormCase {
  const char* name;
  const char* serverPath;  // what the named server does with the request
  const char* view;
};

void PrintTo(const THiddenFormCase& c, std::ostream* out) { *out << c.name; }

class HiddenFormTest : public GameProgramTest, public ::testing::WithParamInterface<THiddenFormCase> {};

TEST_P(HiddenFormTest, KeysTypedWhileTheSubmissionsFormIsHiddenLeaveTheNameAsSent) {
  const THiddenFormCase& c = GetParam();
  RE50::THttpTestServer server;
  ASSERT_TRUE(server.Start());
  std::filesystem::create_directories(GameDataFolder());
  std::ofstream(GameDataFolder() / "hiscoreserver.txt") << server.Url(c.serverPath) << "\n";
  gHiddenForm = THiddenFormRun();
  gHiddenForm.view = c.view;
  gHiddenFormSteps.Set(ToTheSubmission({
      {"the submission dialog", [] { return RE50::ActiveOnTop("nameedit") && RE50::TextOnTop("nameedit") == "Ann"; },
       [] {
         RE50::ClickWindow(RE50::FindOnTop("nameedit"));
         RE50::TypeThroughQueue("a!");
       }},
      {"the name typed", [] { return RE50::TextOnTop("nameedit") == "Anna!"; },
       [] { RE50::ClickWindow(RE50::FindOnTop("submittoserver")); }},
      // All through SDL's queue, in the order typed: Esc comes last.
      {"the form hidden", [] { return !RE50::ActiveOnTop("nameedit") && RE50::ActiveOnTop(gHiddenForm.view); },
       [] {
         RE50::TypeThroughQueue("zq");
         RE50::PressKey(SDLK_BACKSPACE);
         RE50::PressKey(SDLK_RETURN);
         RE50::PressKey(SDLK_ESCAPE);
       }},
      // A popup that opens over the form would take the letter typed, and
      // hide the field as well: what the field holds is read with it on top.
      {"the form back, no popup showing or queued",
       [] { return RE50::ActiveOnTop("nameedit") && RE50::NoPopupShownOrQueued(); },
       [] {
         gHiddenForm.back = RE50::TextOnTop("nameedit");
         RE50::TypeThroughQueue("e");
       }},
      {"a letter typed in the form",
       [] { return RE50::ActiveOnTop("nameedit") && RE50::TextOnTop("nameedit") != gHiddenForm.back; },
       [] { gHiddenForm.after = RE50::TextOnTop("nameedit"); }},
      // The frame drawn as the letter came may still show the name before.
      {"the name drawn", [] { return ++gHiddenForm.framesSinceAfter > 3; },
       [] { gHiddenForm.shot = RE50::ReadGameArea(); }},
  }));
  EXPECT_EQ(RunGame({.update = &HiddenFormUpdate}), 0);
  EXPECT_EQ(gHiddenFormSteps.Next(), gHiddenFormSteps.Count()) << "the run stopped at "
                                                                 << gHiddenFormSteps.WaitingFor();
  EXPECT_EQ(gHiddenForm.back, "Anna!") << "typed while the form was hidden";
  EXPECT_EQ(gHiddenForm.after, "Anna!e") << "typed once the form was back";
  RE50::SaveGameAreaShot(gHiddenForm.shot, 800, 600,
                         std::filesystem::path(RE50_SHOT_FOLDER) / (std::string("hidden-form-") + c.name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Views, HiddenFormTest,
                         ::testing::Values(THiddenFormCase{"Sending", "/stall", "stopwaiting"},
                                           THiddenFormCase{"Failure", "/status/503", "submiterrorok"}),
                         [](const ::testing::TestParamInfo<THiddenFormCase>& info) {
                           return std::string(info.param.name);
                         });


// The player chooser with two or three players, one of them current: a
// click on a player lights him alone, and "Done" makes him current, or
// "Remove", answered yes, removes him. Removing a player who is not current
// keeps the current one, and lit; removing the current one selects the
// player before him.
struct TChooserCase {
  const char* name;
  std::vector<std::string> players;  // slot by slot
  int32_t current;                   // the slot current as the chooser opens
  int32_t clicked;
  const char* button;  // "done" or "delete"
  std::vector<std::string> playersAfter;
  std::string currentAfter;
};

void PrintTo(const TChooserCase& c, std::ostream* out) { *out << c.name; }

// The players as the title menu greets them: every player slot by slot, the
// current one and the title's greeting.
struct TPlayersSeen {
  std::vector<std::string> players;
  std::string current;
  std::string welcome;
};

struct TChooserRun {
  std::vector<bool> lit;  // the player buttons' toggle states after the click
  std::vector<bool> litAfterRemoval;
  TPlayersSeen after;
};
TChooserRun gChooser;
RE50::TProgramSteps gChooserSteps(600);
// The case the run plays.
const TChooserCase* gChooserCase = nullptr;

// The text of the question "Remove" asks.
const char* const kRemovalQuestion = "CHOOSE_DELETE_CONFIRM";

std::string Welcome() {
  auto* welcome = RE50::WindowCast<RE50::TText>(RE50::FindOnTop("welcome"));
  return welcome != nullptr ? welcome->GetText().CStr() : "";
}

// The last step of a run through the chooser: the title menu back, the
// players as it greets them noted.
RE50::TProgramStep TitleGreeting(const char* name, TPlayersSeen& seen) {
  return {name, [] { return RE50::OnScreen("mainmenu") && RE50::ActiveOnTop("changeplayer"); },
          [&seen] {
            TGameSession* session = GetGameSession();
            for (int32_t slot = 0; slot < session->GetNumUsers(); ++slot) {
              seen.players.push_back(session->GetUserName(slot).CStr());
            }
            seen.current = session->GetCurrentUserName().CStr();
            seen.welcome = Welcome();
          }};
}

bool RemovalAsked() {
  TPopupManager* popups = GetPopupManager();
  return popups != nullptr && popups->GetState() == TPopupManager::kShown && popups->Front() != nullptr &&
         popups->Front()->msg == RE50::TString(kRemovalQuestion) && popups->GetPopupWindow() != nullptr;
}

RE50::TButton* PlayerButton(int32_t slot) {
  return RE50::WindowCast<RE50::TButton>(RE50::FindOnTop(("button" + std::to_string(slot)).c_str()));
}

// Which of the chooser's player buttons are lit, for so many players.
std::vector<bool> LitPlayers(size_t count) {
  std::vector<bool> lit;
  for (size_t slot = 0; slot < count; ++slot) {
    RE50::TButton* button = PlayerButton(static_cast<int32_t>(slot));
    lit.push_back(button != nullptr && button->IsActive() && button->GetToggleState());
  }
  return lit;
}

void ChooserUpdate(float elapsedSeconds) { StepFrame(gChooserSteps, elapsedSeconds, kRemovalQuestion); }

class ChooserTest : public GameProgramTest, public ::testing::WithParamInterface<TChooserCase> {};

TEST_P(ChooserTest, TheClickedPlayerIsTheOneChosenOrRemoved) {
  const TChooserCase& c = GetParam();
  gChooserCase = &c;
  gChooser = TChooserRun();
  std::vector<RE50::TProgramStep> steps = {
      {"the title",
       [] { return RE50::OnScreen("mainmenu") && RE50::ActiveOnTop("hiscores"); },
       [] {
         TGameSession* session = GetGameSession();
         for (const std::string& name : gChooserCase->players) {
           session->CreateNewUser(name.c_str());
         }
         session->SetCurrentUser(gChooserCase->current);
         // The title is built again, as the chooser's return builds it, to
         // greet the player.
         RE50::RunLua("ProcessStart('scripts/mainmenu.lua')");
       }},
      {"the title greeting the current player",
       [] {
         return RE50::OnScreen("mainmenu") && RE50::ActiveOnTop("changeplayer") &&
                Welcome() == "Welcome, " + gChooserCase->players[gChooserCase->current] + "!";
       },
       [] { RE50::ClickWindow(RE50::FindOnTop("changeplayer")); }},
      {"the chooser",
       [] {
         return RE50::OnScreen("chooser") &&
                RE50::ActiveOnTop(("button" + std::to_string(gChooserCase->players.size() - 1)).c_str());
       },
       [] { RE50::ClickWindow(PlayerButton(gChooserCase->clicked)); }},
      {"the click taken",
       [] {
         RE50::TButton* clicked = PlayerButton(gChooserCase->clicked);
         return clicked != nullptr && clicked->GetToggleState();
       },
       [] {
         gChooser.lit = LitPlayers(gChooserCase->players.size());
         RE50::ClickWindow(RE50::FindOnTop(gChooserCase->button));
       }},
  };
  if (std::string(c.button) == "delete") {
    steps.push_back({"the question", [] { return RemovalAsked(); },
                     [] { RE50::ClickWindow(GetPopupManager()->GetPopupWindow()->FindChild("button-1")); }});
    steps.push_back({"the player removed",
                     [] {
                       return GetGameSession()->GetNumUsers() == static_cast<int32_t>(gChooserCase->players.size()) - 1 &&
                              RE50::OnScreen("chooser") && !RemovalAsked();
                     },
                     [] {
                       gChooser.litAfterRemoval = LitPlayers(gChooserCase->players.size() - 1);
                       RE50::ClickWindow(RE50::FindOnTop("done"));
                     }});
  }
  steps.push_back(TitleGreeting("the title again", gChooser.after));
  gChooserSteps.Set(std::move(steps));
  EXPECT_EQ(RunGame({.update = &ChooserUpdate}), 0);
  EXPECT_EQ(gChooserSteps.Next(), gChooserSteps.Count()) << "the run stopped at " << gChooserSteps.WaitingFor();
  std::vector<bool> lit(c.players.size(), false);
  lit[c.clicked] = true;
  EXPECT_EQ(gChooser.lit, lit) << "the player clicked is lit alone";
  EXPECT_EQ(gChooser.after.players, c.playersAfter);
  EXPECT_EQ(gChooser.after.current, c.currentAfter);
  EXPECT_EQ(gChooser.after.welcome, "Welcome, " + c.currentAfter + "!");
  if (std::string(c.button) == "delete") {
    std::vector<bool> litAfter(c.playersAfter.size(), false);
    for (size_t slot = 0; slot < c.playersAfter.size(); ++slot) {
      litAfter[slot] = c.playersAfter[slot] == c.currentAfter;
    }
    EXPECT_EQ(gChooser.litAfterRemoval, litAfter) << "the player current after the removal is lit alone";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Players, ChooserTest,
    ::testing::Values(
        TChooserCase{"FirstCurrentSecondDone", {"Tom", "Ann"}, 0, 1, "done", {"Tom", "Ann"}, "Ann"},
        TChooserCase{"FirstCurrentSecondRemoved", {"Tom", "Ann"}, 0, 1, "delete", {"Tom"}, "Tom"},
        TChooserCase{"SecondCurrentFirstDone", {"Tom", "Ann"}, 1, 0, "done", {"Tom", "Ann"}, "Tom"},
        TChooserCase{"SecondCurrentFirstRemoved", {"Tom", "Ann"}, 1, 0, "delete", {"Ann"}, "Ann"},
        TChooserCase{"ThirdCurrentSecondRemoved", {"Tom", "Ann", "Zed"}, 2, 1, "delete", {"Tom", "Zed"}, "Zed"},
        TChooserCase{"SecondCurrentThirdRemoved", {"Tom", "Ann", "Zed"}, 1, 2, "delete", {"Tom", "Ann"}, "Ann"},
        TChooserCase{"SecondCurrentRemovedItself", {"Tom", "Ann", "Zed"}, 1, 1, "delete", {"Tom", "Zed"}, "Tom"}),
    [](const ::testing::TestParamInfo<TChooserCase>& info) { return std::string(info.param.name); });


// A level left by its Quit and the level-end dialog's Continue, back to the
// title, then the chooser's name box left without a name: by Esc, by
// Cancel, or by Esc after a name was typed. No player is made, and the
// player who played stays the only one, and current.
struct TNameBoxCase {
  const char* name;
  const char* typed;  // typed into the name box before it is left; "" for nothing
  bool byCancel;      // false: Esc
};

void PrintTo(const TNameBoxCase& c, std::ostream* out) { *out << c.name; }

struct TNameBoxRun {
  std::string ending;  // the level-end dialog's title
  TPlayersSeen after;
};
TNameBoxRun gNameBox;
RE50::TProgramSteps gNameBoxSteps(1500);
const TNameBoxCase* gNameBoxCase = nullptr;

void NameBoxUpdate(float elapsedSeconds) { StepFrame(gNameBoxSteps, elapsedSeconds); }

// An animated button of the top screen that takes clicks, with no popup
// showing or queued to come up over it.
RE50::TWindow* ReadyOnTop(const char* name) {
  return RE50::NoPopupShownOrQueued() ? RE50::ReadyButton(RE50::TopModal(), name) : nullptr;
}

// The screen on top, the window of that name in it taking input, no popup
// showing or queued to take a click or a key meant for it.
bool ReadyThere(const char* screen, const char* window) {
  return RE50::OnScreen(screen) && RE50::ActiveOnTop(window) && RE50::NoPopupShownOrQueued();
}

// The level on top, its board slid in, no popup showing or queued.
bool LevelReady() {
  auto* screen = RE50::WindowCast<TGamescreen>(RE50::FindOnTop("gamescreen"));
  TGameboard* board = screen != nullptr ? screen->GetBoard() : nullptr;
  return board != nullptr && RE50::BoardSlidIn(board->Board()) && ReadyOnTop("quit") != nullptr;
}

// The name box leaves as the case says.
void LeaveTheNameBox() {
  if (gNameBoxCase->byCancel) {
    RE50::ClickWindow(RE50::FindOnTop("cancel"));
  } else {
    RE50::PressKey(SDLK_ESCAPE);
  }
}

class NameBoxTest : public GameProgramTest, public ::testing::WithParamInterface<TNameBoxCase> {};

TEST_P(NameBoxTest, ANameBoxLeftWithoutANameAfterALevelMakesNoPlayer) {
  gNameBoxCase = &GetParam();
  gNameBox = TNameBoxRun();
  std::vector<RE50::TProgramStep> steps = {
      {"the title", [] { return ReadyThere("mainmenu", "play"); },
       [] {
         GetGameSession()->CreateNewUser("Ann");
         RE50::ClickWindow(RE50::FindOnTop("play"));
       }},
      // The comics a new player meets on the way are clicked away.
      {"the map", [] { return !RE50::ClickAwayComic() && RE50::OnScreen("map") && ReadyOnTop("relax") != nullptr; },
       [] { RE50::ClickWindow(ReadyOnTop("relax")); }},
      // Its question is answered "Leave" as it comes (the run's frame closes
      // every popup with its first button).
      {"the relax game", [] { return LevelReady(); }, [] { RE50::ClickWindow(ReadyOnTop("quit")); }},
      {"the level-end dialog", [] { return RE50::OnScreen("levelend") && ReadyOnTop("continuebutton") != nullptr; },
       [] {
         gNameBox.ending = RE50::TextOnTop("levelend-title");
         RE50::ClickWindow(ReadyOnTop("continuebutton"));
       }},
      {"the map again", [] { return RE50::OnScreen("map") && ReadyOnTop("back") != nullptr; },
       [] { RE50::ClickWindow(ReadyOnTop("back")); }},
      {"the title again", [] { return ReadyThere("mainmenu", "changeplayer"); },
       [] { RE50::ClickWindow(RE50::FindOnTop("changeplayer")); }},
      {"the chooser", [] { return ReadyThere("chooser", "new"); }, [] { RE50::ClickWindow(RE50::FindOnTop("new")); }},
  };
  if (*gNameBoxCase->typed != '\0') {
    steps.push_back({"the name box", [] { return ReadyThere("newplayer", "namefield"); },
                     [] { RE50::TypeThroughQueue(gNameBoxCase->typed); }});
    steps.push_back({"the name typed",
                     [] {
                       return ReadyThere("newplayer", "cancel") && RE50::TextOnTop("namefield") == gNameBoxCase->typed;
                     },
                     &LeaveTheNameBox});
  } else {
    steps.push_back({"the name box", [] { return ReadyThere("newplayer", "cancel"); }, &LeaveTheNameBox});
  }
  // Back from the chooser the title is built again: by then the chooser has
  // done all it does with the name box's answer.
  steps.push_back({"the chooser again", [] { return ReadyThere("chooser", "back"); },
                   [] { RE50::ClickWindow(RE50::FindOnTop("back")); }});
  steps.push_back(TitleGreeting("the title at last", gNameBox.after));
  gNameBoxSteps.Set(std::move(steps));
  EXPECT_EQ(RunGame({.update = &NameBoxUpdate}), 0);
  EXPECT_EQ(gNameBoxSteps.Next(), gNameBoxSteps.Count()) << "the run stopped at " << gNameBoxSteps.WaitingFor();
  EXPECT_EQ(gNameBox.ending, "Level Abandoned");
  EXPECT_EQ(gNameBox.after.players, std::vector<std::string>{"Ann"});
  EXPECT_EQ(gNameBox.after.current, "Ann");
  EXPECT_EQ(gNameBox.after.welcome, "Welcome, Ann!");
}

INSTANTIATE_TEST_SUITE_P(Leaving, NameBoxTest,
                         ::testing::Values(TNameBoxCase{"Escape", "", false}, TNameBoxCase{"Cancel", "", true},
                                           TNameBoxCase{"NameThenEscape", "Zed", false}),
                         [](const ::testing::TestParamInfo<TNameBoxCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
