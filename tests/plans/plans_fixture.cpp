/*
 * Stages the world the plan tests run in. Before the engine starts, BeforeEngine writes plan,
 * sound, music and popup data, a tone file and a strings sheet into the assets, copying the game's
 * popup and movie scripts only when a test asks for them. SetUp registers the game's window types,
 * loads the tables from those files and creates the movie player, the player data and the session
 * with a new user. TearDown destroys everything in reverse order once all windows are gone. Step
 * moves the manual timer by hand and runs the loader, a frame and the popup update for each step.
 */
#include "tests/plans/plans_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "core/assets/asset_manager.h"
#include "core/engine/engine.h"
#include "core/ui/string_table.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/entry/window_types.h"
#include "game/movie/movie_player.h"
#include "game/popup/popup_manager.h"
#include "tests/sound/sound_test_support.h"

using namespace RE50;

namespace {

// Three one-level plans, with "lair" marked as the default.
constexpr const char* kPlans = R"(<plans>
  <plan id="lair" default="1"><levels><level>l1</level></levels></plan>
  <plan id="moon"><levels><level>m1</level></levels></plan>
  <plan id="volcano"><levels><level>v1</level></levels></plan>
</plans>)";

// Every sound points at the one tone file written in BeforeEngine, so any id a screen plays has
// real audio behind it.
constexpr const char* kSounds = R"(<sounds>
  <sound id="PLAN"><file file="sfx/tone.ogg"/></sound>
  <sound id="PLAN-lair"><file file="sfx/tone.ogg"/></sound>
  <sound id="PLANPLAY"><file file="sfx/tone.ogg"/></sound>
  <sound id="PLANEXECUTE"><file file="sfx/tone.ogg"/></sound>
  <sound id="PLANPARTPURCHASE"><file file="sfx/tone.ogg"/></sound>
  <sound id="PLANPARTPURCHASE-claw"><file file="sfx/tone.ogg"/></sound>
  <sound id="HENCHMEN-BUILD-PART"><file file="sfx/tone.ogg"/></sound>
  <sound id="BONUSMATCH"><file file="sfx/tone.ogg"/></sound>
  <sound id="BLUEPRINT-ENABLED-HOVER"><file file="sfx/tone.ogg"/></sound>
  <sound id="BLUEPRINT-ENABLED-CLICK"><file file="sfx/tone.ogg"/></sound>
  <sound id="BLUEPRINT-DISABLED"><file file="sfx/tone.ogg"/></sound>
</sounds>)";

// PLANMENU and the SHOWCOMIC keys have no file of their own; they alias keys that do.
constexpr const char* kMusic = R"(<music>
  <key id="TITLE"><file file="sfx/tone.ogg"/></key>
  <key id="MAPMENU"><file file="sfx/tone.ogg"/></key>
  <key id="PLANMENU" alias="MAPMENU"/>
  <key id="PLANMETAMENU"><file file="sfx/tone.ogg"/></key>
  <key id="SHOWCOMIC" alias="TITLE"/>
  <key id="SHOWCOMIC-moon" alias="TITLE"/>
  <key id="INTROCOMIC"><file file="sfx/tone.ogg"/></key>
</music>)";

// The briefing's tip: while it is queued or showing, the narration waits.
// The plan screen's tips.
constexpr const char* kPopups = R"(<popups>
  <popup id="planscreen" msg="TIP_PLANSCREEN"/>
  <popup id="planmetascreen" msg="TIP_PLANMETASCREEN"/>
  <popup id="firstexecute" msg="TIP_FIRSTEXECUTE"/>
  <popup id="leveldone-part" msg="TIP_LEVELDONE_PART"/>
  <popup id="leveldone-nopart" msg="TIP_LEVELDONE_NOPART"/>
</popups>)";

}  // namespace

// Subclasses such as the plan screen test override this to supply their own plans.
std::string PlansTest::PlansFile() { return kPlans; }

void PlansTest::BeforeEngine() {
  WriteFile(AssetsFolder() / "data" / "plandata.xml", PlansFile());
  // The scripts are copied from the source tree's assets only on request, because without them a
  // popup ends as soon as it would open.
  if (WithGameScripts()) {
    for (const char* script : {"popup.lua", "moviescreen.lua"}) {
      WriteFile(AssetsFolder() / "scripts" / script,
                ReadFile(std::filesystem::path(RE50_SOURCE_ASSETS) / "scripts" / script));
    }
  }
  WriteFile(AssetsFolder() / "data" / "sounddata.xml", kSounds);
  WriteFile(AssetsFolder() / "data" / "musicdata.xml", kMusic);
  WriteFile(AssetsFolder() / "data" / "popupdata.xml", kPopups);
  // An assertion failing inside a void function returns at once, so a failed tone write also skips
  // the strings and slides below.
  ASSERT_TRUE(WriteToneOgg(AssetsFolder() / "sfx" / "tone.ogg", 22050, 1, 22050, 0.3f));
  // "purchaseconfirm" gives the confirmation the text "Buy it?" that the plan screen test looks
  // for, and PART_RAY gives the ray its shown name.
  WriteFile(AssetsFolder() / "strings.xml", StringsSheet({{"skip", "Skip"}, {"continue", "Continue"}, {"purchaseconfirm", "Buy it?"},
                                                            {"PART_RAY", "Death Ray"}}));
  const std::string slides = SlidesFile();
  // An empty slide file is never written.
  if (!slides.empty()) {
    WriteFile(AssetsFolder() / "data" / "planslides.xml", slides);
  }
}

void PlansTest::SetUp() {
  WidgetTest::SetUp();
  std::srand(1);
  // Window types are registered before any table loads, and the session comes last, after the
  // player data it is created beside.
  RegisterGameWindowTypes(Manager());
  TSoundTable::Load("data/sounddata.xml");
  TMusicTable::Load("data/musicdata.xml");
  TPopupManager::Load("data/popupdata.xml");
  TPlanTable::Load("data/plandata.xml", GetStringTable());
  CreateMoviePlayer();
  CreatePlayerData();
  CreateGameSession();
  Session().CreateNewUser("Ann");
}

void PlansTest::TearDown() {
  // The screens go first: the briefing stops its narration on the way.
  Manager().DestroyAll();
  DestroyGameSession();
  DestroyPlayerData();
  DestroyMoviePlayer();
  DestroyPlanTable();
  DestroyPopupManager();
  DestroyMusicTable();
  DestroySoundTable();
  WidgetTest::TearDown();
}

void PlansTest::Step(uint32_t ms, uint32_t step, bool popups) {
  // The loop counts whole steps and rounds up: Step(4500) runs 90 frames of 50 ms, and Step(30)
  // still runs one frame of 50 ms.
  for (uint32_t passed = 0; passed < ms; passed += step) {
    timer.Advance(step);
    GetAssetManager()->PumpLoader();
    Frame();
    // The popup update is skipped when no popup manager exists.
    if (popups && GetPopupManager() != nullptr) {
      GetPopupManager()->Update();
    }
  }
}

// Build runs the Lua with the screen as its window, so the windows it makes become the screen's
// children; Run runs text with no window.
void PlansTest::Build(const std::string& lua) { Manager().RunScriptOnWindow(&Screen(), lua.c_str()); }

void PlansTest::Run(const std::string& lua) { Manager().GetScript()->DoLuaString(lua.c_str()); }
