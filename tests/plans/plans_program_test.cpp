// The map and the briefing in the game as its program runs them: the
// engine's main loop with the game's own callbacks over the staged assets,
// the title menu's "Play" opening the map (after the new player's comics)
// and the map's "start" the briefing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/platform/event.h"
#include "core/files/settings_xml.h"
#include "core/settings/settings.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/entry/game_callbacks.h"
#include "game/popup/popup_manager.h"
#include "game/movie/movie_player.h"
#include "game/plans/map_menu.h"
#include "game/plans/plan_menu.h"
#include "game/session/default_settings.h"
#include "game/session/game_session.h"
#include "game/ui/anim_button.h"
#include "game/ui/small_windows.h"
#include "game/ui/vxm_character.h"
#include "tests/engine/engine_fixture.h"

namespace {

// What the run saw, read by the test after the engine has ended.
struct TPlansRun {
  int phase = 0;
  uint32_t started = 0;
  std::string planButton;
  std::string currentPlan;
  std::string mapMusic;
  std::vector<std::string> comics;
  int gameState = -1;
  bool startShown = false;
  size_t slides = 0;
  std::string skipLabel;
  bool villain = false;
  std::string typed;
};
TPlansRun gRun;

RE50::TModalWindow* Top() { return RE50::GetWindowManager(RE50::GetEngine())->GetTopModal(); }

void RunLua(const char* text) { RE50::GetWindowManager(RE50::GetEngine())->GetScript()->DoLuaString(text); }

// A left click as the platform hands it to the game's event callback.
void Click(int32_t x, int32_t y) {
  for (int32_t type : {RE50::kEventLeftDown, RE50::kEventLeftUp}) {
    RE50::TEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    OnSystemEvent(&event);
  }
}

// Clicks away the comic on the movie screen, keeping its picture; false when
// no comic shows.
bool ClickAwayComic(std::vector<std::string>& seen) {
  if (Top() == nullptr || Top()->GetName() != RE50::TString(TMoviePlayer::kScreenName)) {
    return false;
  }
  if (GetMoviePlayer()->IsShowingPicture()) {
    seen.push_back(GetMoviePlayer()->ShownPicture().CStr());
    Click(400, 300);
  }
  return true;
}

void Quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

// The player's road, one phase at a time: a new player on the title menu
// plays, the map after its first tick, a click on "start", the briefing
// typing its first slide.
void ProgramUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  // A new player's first-visit tips (title, map, briefing) come up on the
  // way; the player closes each.
  if (TPopupManager* popups = GetPopupManager(); popups != nullptr && popups->IsShowing()) {
    popups->ClosePopup(1);
  }
  if (gRun.started == 0) {
    gRun.started = SDL_GetTicks();
  }
  if (SDL_GetTicks() - gRun.started > 30000 && gRun.phase < 4) {
    ADD_FAILURE() << "stuck in phase " << gRun.phase;
    gRun.phase = 4;
    Quit();
    return;
  }
  switch (gRun.phase) {
    case 0:
      if (Top() != nullptr && Top()->FindChild("mainmenu") != nullptr) {
        RunLua("CreateNewUser('Ann') PlayGame()");
        gRun.phase = 1;
      }
      break;
    case 1: {
      if (ClickAwayComic(gRun.comics)) {
        break;
      }
      auto* map = Top() != nullptr ? RE50::WindowCast<TMapMenu>(Top()->FindChild("map")) : nullptr;
      auto* start = map != nullptr ? RE50::WindowCast<TAnimButton>(map->FindChild("start")) : nullptr;
      // The button takes clicks once its picture has come from the loader.
      if (start == nullptr || start->GetShownSprite() == nullptr ||
          GetMusicTable()->GetCurrentId() != RE50::TString("MAPMENU")) {
        break;
      }
      if (auto* button = RE50::WindowCast<TStateWindow>(map->FindChild("plan1"))) {
        gRun.planButton = button->GetState().CStr();
      }
      gRun.currentPlan = GetGameSession()->GetCurrentPlan().CStr();
      gRun.mapMusic = GetMusicTable()->GetCurrentId().CStr();
      gRun.gameState = GetGameSession()->GetUserGameState();
      gRun.startShown = (start->GetFlags() & RE50::kVisible) != 0;
      const RE50::TRect rect = start->GetScreenRect();
      Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
      gRun.phase = 2;
      break;
    }
    case 2: {
      auto* briefing = Top() != nullptr ? RE50::WindowCast<TPlanMenu>(Top()->FindChild("briefing")) : nullptr;
      auto* text = briefing != nullptr ? RE50::WindowCast<RE50::TText>(briefing->FindChild("plantext")) : nullptr;
      if (text == nullptr || text->GetText().IsEmpty()) {
        break;
      }
      gRun.slides = briefing->Slides().size();
      if (auto* button = RE50::WindowCast<TAnimButton>(briefing->FindChild("continue"))) {
        gRun.skipLabel = button->GetLabelText().CStr();
      }
      gRun.villain = RE50::WindowCast<TVxmCharacter>(briefing->FindChild("vxmcharacter")) != nullptr;
      gRun.typed = text->GetText().CStr();
      gRun.phase = 3;
      break;
    }
    case 3:
      gRun.phase = 4;
      Quit();
      break;
    default:
      break;
  }
}

class PlansProgramTest : public RE50::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::copy(RE50_STAGED_ASSETS, AssetsFolder(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(PlansProgramTest, TheTitleLeadsToTheMapAndTheMapToATalkingBriefing) {
  gRun = TPlansRun();
  RE50::LoadSettingsXml();
  RE50::SetConfig("programdir", (ProgramFolder().string() + "/").c_str());
  SetDefaultSettings();
  const int32_t exitCode = RE50::EngineMain("", 1, &OnGameInit, &OnSystemEvent, &OnGameDraw, &ProgramUpdate,
                                            &OnGameShutdown, true);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(gRun.phase, 4);

  EXPECT_EQ(gRun.planButton, "on") << "the demo's default plan opens";
  EXPECT_EQ(gRun.currentPlan, "plan1");
  EXPECT_EQ(gRun.mapMusic, "MAPMENU");
  EXPECT_EQ(gRun.comics, (std::vector<std::string>{"comics/intro.jpg", "comics/tutorial.jpg"}))
      << "a new player's intro and tutorial, shown as pictures one after the other";
  EXPECT_EQ(gRun.gameState, 2);
  EXPECT_TRUE(gRun.startShown);

  EXPECT_GT(gRun.slides, 0u) << "the demo plan's slides";
  EXPECT_EQ(gRun.skipLabel, "Skip");
  EXPECT_TRUE(gRun.villain);
  EXPECT_EQ(std::string("Good evening. Wren here").rfind(gRun.typed, 0), 0u) << "typing the first slide: " << gRun.typed;

  const std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Copperline Works" / "Vxm";
  const std::string log = ReadFile(folder / "logfile.txt");
  EXPECT_FALSE(RE50::HasLuaError(log)) << log;
  for (const char* fault : {"Failed to run script", "ERROR: game data data/planslides.xml",
                            "does not contain", "could not"}) {
    EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
  }
}

}  // namespace
