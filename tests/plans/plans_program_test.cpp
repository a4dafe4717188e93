// The map and the briefing in the game as its program runs them: the
// engine's main loop with the game's own callbacks over the staged assets,
// the title menu's "Play" opening the map (after the new player's comics)
// and the map's "start" the briefing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "game/audio/music_table.h"
#include "game/entry/game_callbacks.h"
#include "game/popup/popup_manager.h"
#include "game/plans/map_menu.h"
#include "game/plans/plan_menu.h"
#include "game/session/game_session.h"
#include "game/ui/anim_button.h"
#include "game/ui/state_window.h"
#include "game/ui/vxm_character.h"
#include "tests/support/program_input.h"
#include "tests/support/program_screens.h"
#include "tests/support/staged_game.h"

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
    RE50::CloseTheWindow();
    return;
  }
  switch (gRun.phase) {
    case 0:
      if (RE50::OnScreen("mainmenu")) {
        RE50::RunLua("CreateNewUser('Ann') PlayGame()");
        gRun.phase = 1;
      }
      break;
    case 1: {
      if (RE50::ClickAwayComic(&gRun.comics)) {
        break;
      }
      auto* map = RE50::WindowCast<TMapMenu>(RE50::FindOnTop("map"));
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
      RE50::ClickWindow(start);
      gRun.phase = 2;
      break;
    }
    case 2: {
      auto* briefing = RE50::WindowCast<TPlanMenu>(RE50::FindOnTop("briefing"));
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
      RE50::CloseTheWindow();
      break;
    default:
      break;
  }
}

class PlansProgramTest : public RE50::StagedGameTest {};

TEST_F(PlansProgramTest, TheTitleLeadsToTheMapAndTheMapToATalkingBriefing) {
  gRun = TPlansRun();
  const int32_t exitCode = RunGame({.update = &ProgramUpdate});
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

  const std::string log = GameLog();
  EXPECT_FALSE(RE50::HasLuaError(log)) << log;
  for (const char* fault : {"Failed to run script", "ERROR: game data data/planslides.xml",
                            "does not contain", "could not"}) {
    EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
  }
}

}  // namespace
