// The map of plans made by a screen table through the registered window
// types: the comics a player's progress queues, the plan buttons' states,
// the selection with its marker and "start", "relax" and the map music.
#include <algorithm>
#include <string>
#include <vector>

#include "core/ui/modal_window.h"
#include "game/audio/music_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/movie/movie_player.h"
#include "game/plans/map_menu.h"
#include "game/popup/popup_manager.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/state_window.h"
#include "tests/plans/plans_fixture.h"

using namespace RE50;

namespace {

// Formats a point as "x,y" so positions compare as plain text.
std::string Xy(const TPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// A plan button with the three states the map chooses from.
std::string PlanButton(const std::string& name) {
  // The three child windows supply the state names the map switches a button between: "on",
  // "complete" and "hidden".
  return "StateWindow{ name='" + name + "', w=40, h=40, Window{ name='on' }, Window{ name='complete' }," +
         " Window{ name='hidden' } },";
}

class MapMenuTest : public PlansTest {
 protected:
  void SetUp() override {
    PlansTest::SetUp();
    // SendMapGameMessage becomes a Lua function that keeps its text in gLeft, so tests can see
    // what the map sends and when.
    Run("gLeft = nil function SendMapGameMessage(text) gLeft = text end");
    // Each popup request is recorded as "tip <id>" or "popup <id>", in order.
    GetPopupManager()->SetObserver([this](const TString& id, bool tip) {
      requests.push_back(std::string(tip ? "tip " : "popup ") + id.CStr());
    });
  }

  // The map in a dialog of its own, as a screen script makes it.
  static constexpr const char* kPlans =
      "{ {plan='lair', posX=100.9, posY=-20.7, button='btn-lair'}, 'not a table',"
      "  {plan='moon', posX=300, posY=200, button='btn-moon'},"
      "  {plan='volcano', posX=500, posY=50, button='btn-volcano'},"
      "  {plan='nowhere', posX=1, posY=1, button='btn-nowhere'} }";
  // The marker's style fields may add its animations.
  TMapMenu* BuildMap(const std::string& plansList = kPlans, const std::string& markerFields = "") {
    // kPlans mixes a plan with fractional coordinates, a string that is no table and a plan the
    // plan table lacks. Marker style fields are spliced into the vxm table before its closing
    // brace.
    Build("PlansList = " + plansList +
          " MakeDialog{ MapMenu{ name='map', x=0, y=0, w=800, h=600, " + PlanButton("btn-lair") +
          PlanButton("btn-moon") + PlanButton("btn-volcano") + PlanButton("btn-nowhere") +
          " AnimSprite{ name='vxm', x=5, y=6, " + markerFields +
          " }, Window{ name='start', x=700, y=500, w=80, h=40 } } }");
    map = WindowCast<TMapMenu>(Screen().FindChild("map"));
    EXPECT_NE(map, nullptr);
    return map;
  }
  TStateWindow* Button(const char* name) { return WindowCast<TStateWindow>(map->FindChild(name)); }
  TWindow* Start() { return map->FindChild("start"); }
  TAnimSprite* Marker() { return CastToAnimSprite(map->FindChild("vxm")); }
  // Shown needs both kEnabled and kVisible, and Hidden needs neither, so a window with only one
  // flag is neither.
  static bool Shown(const TWindow* window) {
    return (window->GetFlags() & (kEnabled | kVisible)) == (kEnabled | kVisible);
  }
  static bool Hidden(const TWindow* window) { return (window->GetFlags() & (kEnabled | kVisible)) == 0; }
  std::vector<std::string> Comics() {
    std::vector<std::string> lines;
    // Each queued movie becomes "movie picture music input" or the same ending in "no input".
    for (const TQueuedMovie& movie : GetMoviePlayer()->Queue()) {
      lines.push_back(std::string(movie.movie.CStr()) + " " + movie.picture.CStr() + " " + movie.music.CStr() +
                      (movie.allowInput ? " input" : " no input"));
    }
    return lines;
  }

  TMapMenu* map = nullptr;
  std::vector<std::string> requests;
};

TEST_F(MapMenuTest, ANewPlayersFirstVisitQueuesIntroAndTutorialOnce) {
  // Game state 0 marks a new player: the intro and the tutorial are queued and the state moves to
  // 2.
  ASSERT_EQ(Session().GetUserGameState(), 0);
  BuildMap();
  EXPECT_EQ(Comics(), (std::vector<std::string>{"comics/intro.swf comics/intro.jpg INTROCOMIC input",
                                                "comics/tutorial.swf comics/tutorial.jpg TUTORIAL input"}));
  EXPECT_EQ(Session().GetUserGameState(), 2);
  EXPECT_TRUE(requests.empty()) << "the tip waits for the first tick";
  // The map tip is requested only on the first tick, and only once however long the map stays up.
  Step(100);
  EXPECT_EQ(requests, std::vector<std::string>{"tip mapscreen"});
  Step(500);
  EXPECT_EQ(requests.size(), 1u) << "asked for once per visit";

  // The second visit.
  BuildMap();
  // At state 2 nothing more is queued; the two comics from the first visit are still waiting.
  EXPECT_EQ(Comics().size(), 2u);
  EXPECT_EQ(Session().GetUserGameState(), 2);
}

TEST_F(MapMenuTest, APlayerWithAWinGetsTheIntroOnly) {
  // A player with a win gets the intro without the tutorial and still reaches state 2.
  GetPlayerData()->AddWin();
  BuildMap();
  EXPECT_EQ(Comics(), std::vector<std::string>{"comics/intro.swf comics/intro.jpg INTROCOMIC input"});
  EXPECT_EQ(Session().GetUserGameState(), 2);
}

TEST_F(MapMenuTest, EveryPlanCompleteQueuesTheEndAndLeavesAtTheFirstTick) {
  // States 1, 2 and 4 queue nothing and are left as they are.
  for (int32_t state : {1, 2, 4}) {
    Session().SetUserGameState(state);
    BuildMap();
    EXPECT_TRUE(Comics().empty()) << state;
    EXPECT_EQ(Session().GetUserGameState(), state);
  }
  // State 3 queues the ending and thanks comics and moves to 4. The map then sends "back" on its
  // first tick, not during the build, and only once.
  Session().SetUserGameState(3);
  BuildMap();
  EXPECT_EQ(Comics(), (std::vector<std::string>{"comics/ending.swf comics/ending.jpg ENDCOMIC input",
                                                "comics/thanks.swf comics/thanks.jpg ENDCOMIC input"}));
  EXPECT_EQ(Session().GetUserGameState(), 4);
  EXPECT_EQ(LuaGlobalText("gLeft"), "nil") << "not while the screen is being built";
  ASSERT_NE(map->FindChild("btn-lair", 1), nullptr) << "the screen is whole";
  Step(100);
  EXPECT_EQ(LuaGlobalText("gLeft"), "back");
  Run("gLeft = nil");
  Step(300);
  EXPECT_EQ(LuaGlobalText("gLeft"), "nil") << "once";
}

TEST_F(MapMenuTest, ButtonsShowThePlansStatesAndTheFirstOpenPlanIsSelected) {
  // Volcano is made complete (2) before the build. Lair, the default plan, is opened (1) when the
  // map is made, and moon stays locked (0).
  GetPlanTable()->FindPlan("volcano")->SetState(2);
  BuildMap();
  EXPECT_STREQ(Button("btn-lair")->GetState().CStr(), "on") << "a default plan opens";
  EXPECT_EQ(GetPlanTable()->FindPlan("lair")->GetState(), 1);
  EXPECT_STREQ(Button("btn-moon")->GetState().CStr(), "hidden");
  EXPECT_EQ(GetPlanTable()->FindPlan("moon")->GetState(), 0);
  EXPECT_STREQ(Button("btn-volcano")->GetState().CStr(), "complete");
  EXPECT_STREQ(Button("btn-nowhere")->GetState().CStr(), "") << "no such plan: left as made";

  // The string entry is skipped, leaving four plans, and lair's 100.9 and -20.7 become 100 and
  // -20.
  EXPECT_EQ(map->PlanPositions().size(), 4u) << "the string element is skipped";
  EXPECT_EQ(Xy(map->PlanPositions().at("lair")), "100,-20") << "truncated towards zero";
  // Lair, the first open plan, becomes current, and the marker and the start button follow it.
  EXPECT_STREQ(Session().GetCurrentPlan().CStr(), "lair");
  EXPECT_EQ(Xy(Marker()->GetSpritePosition()), "100,-20");
  EXPECT_TRUE(Marker()->GetFlags() & kVisible);
  EXPECT_TRUE(Shown(Start()));

  // Lua picks another plan; one the list does not name hides "start" but
  // still becomes the current plan, and the marker stays.
  Run("SelectPlan('volcano')");
  EXPECT_EQ(Xy(Marker()->GetSpritePosition()), "500,50");
  EXPECT_STREQ(Session().GetCurrentPlan().CStr(), "volcano");
  Run("SelectPlan('atlantis')");
  EXPECT_TRUE(Hidden(Start()));
  EXPECT_EQ(Xy(Marker()->GetSpritePosition()), "500,50");
  EXPECT_STREQ(Session().GetCurrentPlan().CStr(), "atlantis");
  // An empty name clears the current plan and keeps start hidden.
  Run("SelectPlan('')");
  EXPECT_TRUE(Hidden(Start()));
  EXPECT_STREQ(Session().GetCurrentPlan().CStr(), "");
}

// A marker whose animation plays once and starts again: every start applies
// the place of the animation's entry.
class MapMarkerTest : public MapMenuTest {
 protected:
  void BeforeEngine() override {
    MapMenuTest::BeforeEngine();
    // A 40 by 10 picture split into two 20 by 10 frames, played by the 'main' timeline at 50 ms a
    // frame.
    WritePng(AssetsFolder() / "marker.png", 40, 10, [](int32_t, int32_t) { return 0xffffffffu; });
    WriteFile(AssetsFolder() / "marker.xml",
              "<anim name='marker'><img name='marker.png' w='40' h='10'/><framelist>"
              "<frame x='0' y='0' w='20' h='10'/><frame x='20' y='0' w='20' h='10'/></framelist>"
              "<timeline name='main' frametime='50'><keyframe frame='1'/><keyframe frame='2'/></timeline></anim>");
  }
};

TEST_F(MapMarkerTest, TheMarkerStandsAtTheSelectedPlanFromItsFirstTickAndAfterEveryRestart) {
  // The hover animation is the marker's default, so it starts on the first tick.
  BuildMap(kPlans, "animations={ {key='hover', texture='marker.xml', animation='main', default='1'} }");
  EXPECT_EQ(Xy(Marker()->GetSpritePosition()), "100,-20");
  Step(10);
  ASSERT_NE(Marker()->GetShownSprite(), nullptr);
  EXPECT_EQ(Xy(Marker()->GetSpritePosition()), "100,-20") << "the first start";
  // 600 ms is far longer than the two 50 ms frames, so the animation has started over many times.
  Step(600);
  EXPECT_EQ(Xy(Marker()->GetSpritePosition()), "100,-20") << "after restarts";
  Run("SelectPlan('volcano')");
  Step(600);
  EXPECT_EQ(Xy(Marker()->GetSpritePosition()), "500,50");
}

TEST_F(MapMenuTest, NoOpenPlanSelectsNothing) {
  // The default plan is not on this map, so it never opens.
  Session().SetCurrentPlan("lair");
  // Only moon is listed and it is locked, so no plan is open: the current plan is cleared and
  // start is hidden.
  BuildMap("{ {plan='moon', posX=300, posY=200, button='btn-moon'} }");
  EXPECT_STREQ(Button("btn-moon")->GetState().CStr(), "hidden");
  EXPECT_STREQ(Session().GetCurrentPlan().CStr(), "");
  EXPECT_TRUE(Hidden(Start()));
  EXPECT_EQ(Xy(Marker()->GetSpritePosition()), "0,0") << "the marker has not moved";

  // Without a list the buttons stay as made, and nothing is selected.
  Build("PlansList = nil");
  // With "nil" there is no list, so no positions are stored and no button state is set.
  BuildMap("nil");
  EXPECT_TRUE(map->PlanPositions().empty());
  EXPECT_STREQ(Button("btn-lair")->GetState().CStr(), "");
  EXPECT_TRUE(Hidden(Start()));
}

TEST_F(MapMenuTest, RelaxChoosesTheRelaxLevelAndEveryGameMessageIsConsumed) {
  BuildMap();
  // The journal is cleared so only deliveries of the two messages below are counted.
  Journal().clear();
  // "relax" selects the relax plan together with its level relax01.
  Run("SendModalMessage('relax', 0)");
  EXPECT_STREQ(Session().GetCurrentPlan().CStr(), "relax");
  EXPECT_STREQ(Session().GetCurrentLevel().CStr(), "relax01");
  Session().SetCurrentPlan("lair");
  // An unknown message leaves the plan untouched, yet it is still delivered to the map.
  Run("SendModalMessage('sunbathe', 3)");
  EXPECT_STREQ(Session().GetCurrentPlan().CStr(), "lair");
  std::vector<std::string> deliveries;
  for (const std::string& line : Journal()) {
    if (line.rfind("delivered", 0) == 0) deliveries.push_back(line);
  }
  ASSERT_EQ(deliveries.size(), 2u);
  for (const std::string& line : deliveries) {
    EXPECT_NE(line.find(" to map"), std::string::npos) << line;
  }
}

// A click on a locked plan's disc: the disc shakes from side to side and
// comes back to its place, and the tip that says why is asked for.
TEST_F(MapMenuTest, ALockedDiscShakesAndSaysWhy) {
  BuildMap();
  // The first visit's tip is requested on an earlier tick, so stepping and clearing first leaves
  // only the locked tip in requests.
  Step(200);
  requests.clear();
  TStateWindow* disc = Button("btn-moon");
  const TRect home = disc->GetRect();
  Run("ShowLockedPlan('btn-moon')");
  EXPECT_TRUE(map->IsShaking());
  EXPECT_EQ(requests, std::vector<std::string>{"tip maplocked"});
  std::vector<int32_t> lefts;
  // The loop takes steps of 16 ms, at most 60, until the shake ends, noting the disc's left edge
  // after each.
  for (int i = 0; i < 60 && map->IsShaking(); ++i) {
    Step(16, 16);
    lefts.push_back(disc->GetRect().left);
  }
  EXPECT_FALSE(map->IsShaking());
  EXPECT_TRUE(std::any_of(lefts.begin(), lefts.end(), [&](int32_t x) { return x < home.left; })) << "left";
  EXPECT_TRUE(std::any_of(lefts.begin(), lefts.end(), [&](int32_t x) { return x > home.left; })) << "right";
  // The shake ends with the disc back exactly at its home rect.
  EXPECT_EQ(disc->GetRect().left, home.left);
  EXPECT_EQ(disc->GetRect().top, home.top);
  // A name that is no child of the map does nothing.
  Run("ShowLockedPlan('no-such-disc')");
  EXPECT_FALSE(map->IsShaking());
}

TEST_F(MapMenuTest, TheMapMusicComesBackAfterOtherMusic) {
  BuildMap();
  Step(100);
  EXPECT_STREQ(GetMusicTable()->GetCurrentId().CStr(), "MAPMENU");
  // Another track starts, and by the next tick the map has switched back to its own.
  GetMusicTable()->Play("TITLE", true);
  Step(100);
  EXPECT_STREQ(GetMusicTable()->GetCurrentId().CStr(), "MAPMENU");
}

}  // namespace
