// The game as its program runs it: the engine's main loop with the game's
// own five callbacks over the game's staged assets, a key and the close
// request delivered through SDL's event queue like the player's.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/data/level_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/entry/game_callbacks.h"
#include "game/hud/custom_cursor.h"
#include "game/movie/movie_player.h"
#include "game/popup/popup_manager.h"
#include "game/session/default_settings.h"
#include "game/session/game_session.h"
#include "tests/engine/engine_fixture.h"

namespace {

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
};
TProgramRun gRun;

int LiveSingletons() {
  return (GetPlayerData() != nullptr) + (GetGameSession() != nullptr) + (GetMoviePlayer() != nullptr) +
         (GetPopupManager() != nullptr) + (GetSoundTable() != nullptr) + (GetMusicTable() != nullptr) +
         (GetTokenTable() != nullptr) + (GetPlanTable() != nullptr) + (GetUpgradeTable() != nullptr) +
         (GetLevelTable() != nullptr);
}

void PushKey(SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
  }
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
  RE50::TModalWindow* top = RE50::GetWindowManager(RE50::GetEngine())->GetTopModal();
  if (top != nullptr && top->FindChild("mainmenu") != nullptr) {
    gRun.menu = true;
  }
  gRun.cursor = gRun.cursor || GetCustomCursor() != nullptr;
  const bool title = GetMusicTable() != nullptr && GetMusicTable()->GetCurrentId() == RE50::TString("TITLE");
  if (gRun.updates == 3) {
    PushKey(SDLK_f);
  } else if (gRun.updates >= 8 && title && gRun.titleUpdate == 0) {
    gRun.titleUpdate = gRun.updates;
    gRun.fullScreenAfter = GetGameSession()->IsFullScreen();
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  } else if (gRun.updates == 600) {
    ADD_FAILURE() << "the close request did not end the program";
    RE50::PostQuit(3);
  }
}

void ProgramShutdown() {
  OnGameShutdown();
  gRun.singletonsAfterShutdown = LiveSingletons();
}

class GameProgramTest : public RE50::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::copy(RE50_STAGED_ASSETS, AssetsFolder(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(GameProgramTest, OpensTheTitleMenuSwitchesFullScreenAndClosesCleanly) {
  gRun = TProgramRun();
  RE50::LoadSettingsXml();
  RE50::SetConfig("programdir", (ProgramFolder().string() + "/").c_str());
  SetDefaultSettings();
  const int32_t exitCode = RE50::EngineMain("", 1, &ProgramInit, &OnSystemEvent, &OnGameDraw, &ProgramUpdate,
                                            &ProgramShutdown, true);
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

  const std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Copperline Works" / "Vxm";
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

}  // namespace
