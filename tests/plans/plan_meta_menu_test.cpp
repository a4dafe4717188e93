// The plan screen made by a screen table through the registered window
// types, with the game's popup dialog, over plan data the test writes: the
// plan button through tips and purchases, confirmations, the cost popup,
// the platform art and the build, executing a plan, the hidden key sequence
// and starting a level.
#include <algorithm>
#include <string>
#include <vector>

#include "core/platform/event.h"
#include "core/ui/rich_text.h"
#include "core/ui/image.h"
#include "core/ui/text_widget.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/hud/top_bar.h"
#include "game/movie/movie_player.h"
#include "game/plans/plan_meta_menu.h"
#include "game/popup/popup_manager.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "game/ui/state_window.h"
#include "tests/plans/plans_fixture.h"

using namespace RE50;

namespace {

// "ray" (named by a label) costs 2 chemical and 1 mechanical, "claw" 1 coin,
// "dome" 5 coins.
constexpr const char* kPlanData = R"(<plans>
  <plan id="heist" comicswf="comics/heist.swf" comicpic="comics/heist.png">
    <levels><level>h1</level><level>h2</level><level>h3</level></levels>
    <parts>
      <part id="ray" name="PART_RAY">
        <costs><cost type="chemical" value="2"/><cost type="mechanical" value="1"/></costs>
        <planart x="10" y="20" disabled="art/off" disabledhover="art/offhover" enabled="art/on"
                 enabledhover="art/onhover" enabledclick="art/onclick" complete="art/done"/>
        <platformart x="100" y="50" z="2" art="art/platform"/>
      </part>
      <part id="claw">
        <costs><cost type="coins" value="1"/></costs>
        <planart x="60" y="20" disabled="art/off" disabledhover="art/offhover" enabled="art/on"
                 enabledhover="art/onhover" enabledclick="art/onclick" complete="art/done"/>
        <platformart x="200" y="50" z="1" art="art/platform"/>
      </part>
      <part id="dome">
        <costs><cost type="coins" value="5"/></costs>
        <planart x="110" y="20" disabled="art/off" disabledhover="art/offhover" enabled="art/on"
                 enabledhover="art/onhover" enabledclick="art/onclick" complete="art/done"/>
        <platformart x="300" y="50" z="3" art="art/platform"/>
      </part>
    </parts>
    <unlocks><unlock>moon</unlock></unlocks>
  </plan>
  <plan id="moon"><levels><level>m1</level></levels></plan>
  <plan id="nolevels"/>
</plans>)";

// The minions' sheet: "build" runs 4 s, "idle" loops.
constexpr const char* kMinions = R"(<anim name="minions">
  <img name="art/minions.png" w="32" h="16"/>
  <framelist>
    <frame x="0" y="0" w="16" h="16" regx="0" regy="0"/>
    <frame x="16" y="0" w="16" h="16" regx="0" regy="0"/>
  </framelist>
  <timeline name="build" frametime="2000" totaltime="4000"><keyframe frame="1"/><keyframe frame="2"/></timeline>
  <timeline name="idle" frametime="500" totaltime="1000" loop="1"><keyframe frame="2"/><keyframe frame="1"/></timeline>
</anim>)";

// The cost popup before the screen, which looks for it when its own
// children are made.
constexpr const char* kScreen =
    "MakeDialog{"
    " SortWindow{ name='platformwindow', x=0, y=0, w=800, h=600 },"
    " Window{ name='planwindow', x=0, y=0, w=800, h=250 },"
    " Window{ name='costpopup', x=0, y=0, w=120, h=60,"
    "   Text{ name='itemname', w=120, h=20, label='#' },"
    "   Window{ name='iconwindow', w=120, h=60,"
    "     Text{ name='count-chemical', w=30, h=20, label='#' }, Text{ name='count-monster', w=30, h=20, label='#' },"
    "     Text{ name='count-mechanical', w=30, h=20, label='#' }, Text{ name='count-coins', w=30, h=20, label='#' } } },"
    " PlanMetaMenu{ name='planmeta', x=0, y=250, w=800, h=350,"
    "   PlanColorStop={ 1, 0, 0, 1 }, PlanColorGo={ 0, 1, 0, 1 },"
    "   AnimSprite{ name='minions', animations={"
    "     { key='idle', texture='art/minions.xml', animation='idle', default='1' },"
    "     { key='minion01', texture='art/minions.xml', animation='build', next='idle' } } },"
    "   StateWindow{ name='planbutton', w=100, h=40,"
    "     Window{ name='playlevel' }, Window{ name='execute' }, Window{ name='off' } } } }";

// The top bar the screen feeds, keeping what it was sent.
class TRecordingTopBar : public TWidgetTopBar {
 public:
  // The factory that BuildScreen hands to MakeWindow.
  static TWindow* Create() { return new TRecordingTopBar(); }
  // Records each general message as "text value value2", so "set-score" with 0 and 0 becomes
  // "set-score 0 0", then passes the message on so the bar still acts on it.
  bool OnMessage(TMessage* message) override {
    if (const TGeneralMsg* general = CastToGeneralMsg(message)) {
      sent.push_back(std::string(general->text.CStr()) + " " + std::to_string(general->value) + " " +
                     std::to_string(general->value2));
    }
    return TWidgetTopBar::OnMessage(message);
  }
  // Kept in arrival order; the key-sequence test reads back() as the latest message.
  std::vector<std::string> sent;
};

// Replaces the default plans with kPlanData and turns on the game scripts, so popups stay up until
// a button closes them.
class PlanMetaMenuTest : public PlansTest {
 protected:
  std::string PlansFile() override { return kPlanData; }
  bool WithGameScripts() override { return true; }
  // After the base has written its data files, this writes one 40x30 image for each art name used
  // by planart and platformart, plus the minions' sheet and its XML.
  void BeforeEngine() override {
    PlansTest::BeforeEngine();
    for (const char* name : {"off", "offhover", "on", "onhover", "onclick", "done", "platform"}) {
      WritePng(AssetsFolder() / "art" / (std::string(name) + ".png"), 40, 30, [](int32_t, int32_t) { return 0xff808080u; });
    }
    WritePng(AssetsFolder() / "art" / "minions.png", 32, 16, [](int32_t, int32_t) { return 0xff20a020u; });
    WriteFile(AssetsFolder() / "art" / "minions.xml", kMinions);
  }
  void SetUp() override {
    PlansTest::SetUp();
    // Key progress belongs to the class, not to a screen, so without a reset it would carry over
    // from one test to the next.
    TPlanMetaMenu::ResetKeyProgress();
    // Only tip popups are recorded; confirmations are read through ConfirmationUp.
    GetPopupManager()->SetObserver([this](const TString& id, bool tip) {
      if (tip) tips.push_back(id.CStr());
    });
    Session().SetCurrentPlan("heist");
    // Game state 2 is the starting point that the execution cases count from.
    Session().SetUserGameState(2);
  }

  // The screen for the current plan; a first tick has run.
  TPlanMetaMenu* BuildScreen() {
    // Made before the screen is built, so the bar already exists when the first tick sends it the
    // plan's values.
    topBar = static_cast<TRecordingTopBar*>(MakeWindow(&TRecordingTopBar::Create, ""));
    Build(kScreen);
    screen = WindowCast<TPlanMetaMenu>(Screen().FindChild("planmeta"));
    EXPECT_NE(screen, nullptr);
    Step(50);
    return screen;
  }
  // FindPlan's result is dereferenced without a check, so the name must be one from kPlanData.
  TPlanDefinition& Plan(const char* name = "heist") { return *GetPlanTable()->FindPlan(name); }
  TPlayerData& Player() { return *GetPlayerData(); }
  std::string PlanButton() { return WindowCast<TStateWindow>(screen->FindChild("planbutton"))->GetState().CStr(); }
  // Indices 0 to 3 stand for chemical, monster, mechanical and coins, in that order; Counts
  // returns them in the same order. SetCounts(2, 0, 1, 0) exactly covers the ray.
  void SetCounts(int32_t chemical, int32_t monster, int32_t mechanical, int32_t coins) {
    const int32_t counts[] = {chemical, monster, mechanical, coins};
    for (int32_t k = 0; k < 4; ++k) Plan().SetComponentCount(k, counts[k]);
  }
  std::vector<int32_t> Counts() {
    std::vector<int32_t> counts;
    for (int32_t k = 0; k < 4; ++k) counts.push_back(Plan().GetComponentCount(k));
    return counts;
  }
  // Whether the popup on screen (or next) is the purchase confirmation.
  bool ConfirmationUp() {
    // Checks the front of the queue, so a confirmation still waiting to fade in counts as well.
    const TPopupRequest* front = GetPopupManager()->Front();
    return front != nullptr && front->msg == TString("Buy it?");
  }
  // Closes the popup on screen with the button (1 the first) once it has
  // faded in, and lets it fade out.
  void Answer(int32_t button) {
    // Waits in 50 ms steps, for up to 2 s, until the popup is fully shown; the assertion ends the
    // test if it never is.
    for (int32_t waited = 0; waited < 2000 && GetPopupManager()->GetState() != TPopupManager::kShown; waited += 50) {
      Step(50);
    }
    ASSERT_EQ(GetPopupManager()->GetState(), TPopupManager::kShown);
    GetPopupManager()->ClosePopup(button);
    Step(400);
  }
  // Takes the screen away, as leaving it does.
  void LeaveScreen() {
    // Also removes the platform window and the cost popup, which are the screen's siblings.
    Screen().DeleteChildren();
    Frame();
  }
  void Buy(int32_t part) { SendGeneralMsg(screen, "part-purchase", part, 0, "heist"); }
  // Until the build of the part bought is over.
  void BuildOut() { Step(4500); }
  TImage* PlatformArt(const char* id) {
    TWindow* platform = Screen().FindChild("platformwindow");
    // When no child has the id, the lookup gives back the platform itself, which is turned into
    // null here.
    TWindow* art = platform->FindChild(id, 1);
    return art == platform ? nullptr : WindowCast<TImage>(art);
  }
  // Art can exist while still hidden during a build, so presence alone is not enough.
  bool Shown(TWindow* window) { return window != nullptr && window->IsActive(); }

  std::vector<std::string> tips;
  TRecordingTopBar* topBar = nullptr;
  TPlanMetaMenu* screen = nullptr;
};

// With no level played yet, the first-visit tip is the one shown, and the plan button stays off
// until it is closed.
TEST_F(PlanMetaMenuTest, AFirstVisitWaitsForItsTipThenOffersTheLevel) {
  BuildScreen();
  EXPECT_EQ(tips, std::vector<std::string>{"planmetascreen"});
  EXPECT_EQ(PlanButton(), "off");
  Step(1000);
  EXPECT_EQ(PlanButton(), "off") << "while the tip is up";
  Answer(1);
  Step(100);
  EXPECT_EQ(PlanButton(), "playlevel");
  // The top bar had the plan's values; the screen clears the current level.
  EXPECT_NE(std::find(topBar->sent.begin(), topBar->sent.end(), "set-score 0 0"), topBar->sent.end());
  EXPECT_NE(std::find(topBar->sent.begin(), topBar->sent.end(), "show-lives 1 0"), topBar->sent.end());
  EXPECT_STREQ(Session().GetCurrentLevel().CStr(), "");
  EXPECT_STREQ(GetMusicTable()->GetCurrentId().CStr(), "PLANMETAMENU");
}

TEST_F(PlanMetaMenuTest, AfterALevelTheTipsAndThePlanButton) {
  // With a part affordable, "leveldone-part" and the button stays off until
  // a part is bought.
  Player().AddLevelPlayed();
  SetCounts(2, 0, 1, 0);
  BuildScreen();
  EXPECT_EQ(tips, std::vector<std::string>{"leveldone-part"});
  Answer(1);
  Step(200);
  EXPECT_EQ(PlanButton(), "off") << "a first purchase is required";
  // The ray, and the first purchase, so a confirmation comes up.
  Buy(0);
  Step(50);
  ASSERT_TRUE(ConfirmationUp());
  Answer(1);
  EXPECT_TRUE(Plan().HasPart("ray"));
  EXPECT_EQ(PlanButton(), "off") << "while the minions build";
  BuildOut();
  EXPECT_EQ(PlanButton(), "playlevel");

  // With nothing affordable and nothing ever bought, "leveldone-nopart";
  // closing it offers the level.
  LeaveScreen();
  tips.clear();
  // Resetting the plan and making fresh player data clears the ray, the counts and the purchase
  // count, so nothing is affordable and nothing has been bought.
  Plan().ResetProgress();
  DestroyPlayerData();
  CreatePlayerData();
  Player().AddLevelPlayed();
  BuildScreen();
  EXPECT_EQ(tips, std::vector<std::string>{"leveldone-nopart"});
  EXPECT_EQ(PlanButton(), "off");
  Answer(1);
  Step(100);
  EXPECT_EQ(PlanButton(), "playlevel");
}

TEST_F(PlanMetaMenuTest, TheFirstTwoPurchasesAreConfirmedAndCancelBuysNothing) {
  Player().AddLevelPlayed();
  // Enough of every kind for all three parts.
  SetCounts(10, 10, 10, 10);
  BuildScreen();
  Answer(1);  // leveldone-part

  Buy(0);
  Step(50);
  ASSERT_TRUE(ConfirmationUp());
  Answer(2);
  EXPECT_FALSE(Plan().HasPart("ray")) << "the second button cancels";
  EXPECT_EQ(Counts(), (std::vector<int32_t>{10, 10, 10, 10}));
  EXPECT_EQ(Player().GetPartsPurchased(), 0);

  const struct {
    int32_t part;
    const char* id;
    bool confirmed;
  } purchases[] = {{0, "ray", true}, {1, "claw", true}, {2, "dome", false}};
  for (const auto& purchase : purchases) {
    Buy(purchase.part);
    Step(50);
    EXPECT_EQ(ConfirmationUp(), purchase.confirmed) << purchase.id;
    if (purchase.confirmed) {
      Answer(1);
    }
    EXPECT_TRUE(Plan().HasPart(purchase.id)) << purchase.id;
    BuildOut();
  }
  // Chemical 10-2 and mechanical 10-1 for the ray, coins 10-1-5 for the claw and the dome, with
  // monster untouched.
  EXPECT_EQ(Counts(), (std::vector<int32_t>{8, 10, 9, 4}));
  EXPECT_EQ(Player().GetPartsPurchased(), 3);
  // The fixture's sounds include "PLANPARTPURCHASE-claw", which is played instead of the plain
  // purchase sound.
  EXPECT_EQ(GetSoundTable()->InstanceCount("PLANPARTPURCHASE-claw"), 1u) << "a part's own purchase sound";
  EXPECT_EQ(PlanButton(), "execute") << "every part bought";
  EXPECT_NE(std::find(tips.begin(), tips.end(), "firstexecute"), tips.end());
}

TEST_F(PlanMetaMenuTest, ADoubleClickBuysOnceAndAPartIsBoughtOnlyWhenAffordable) {
  Player().AddLevelPlayed();
  // The ray costs 2 chemical and 1 mechanical, which leaves {1, 0, 0, 1}; the claw stays
  // affordable and the dome, at 5 coins, does not.
  SetCounts(3, 0, 1, 1);
  BuildScreen();
  Answer(1);
  // Two clicks before the first confirmation opened: one confirmation, one
  // purchase; two "yes" answers would have spent twice.
  Buy(0);
  Buy(0);
  Step(50);
  // The second click while a purchase is waiting queues nothing.
  EXPECT_EQ(GetPopupManager()->QueueSize(), 1u);
  Answer(1);
  // Gives a second confirmation time to appear, if one had been queued.
  Step(1000);
  EXPECT_FALSE(ConfirmationUp());
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 0, 0, 1}));
  EXPECT_EQ(Player().GetPartsPurchased(), 1);

  // A confirmation whose dialog goes away unanswered buys nothing and leaves
  // the next purchase free to ask.
  Buy(1);
  for (int32_t waited = 0; waited < 2000 && GetPopupManager()->GetState() != TPopupManager::kShown; waited += 50) {
    Step(50);
  }
  ASSERT_TRUE(ConfirmationUp());
  // Pops the dialog by its id instead of through ClosePopup, so no button answer ever reaches the
  // screen.
  Manager().DoPopModal(GetPopupManager()->GetDialog()->GetIdString());
  Step(100);
  EXPECT_FALSE(screen->IsPurchaseWaiting());
  EXPECT_FALSE(Plan().HasPart("claw"));
  Buy(1);
  Step(50);
  EXPECT_TRUE(ConfirmationUp()) << "asked again";

  // Bought already, or too dear: nothing spent.
  EXPECT_FALSE(screen->PurchasePart(0, "heist"));
  EXPECT_FALSE(screen->PurchasePart(2, "heist"));
  EXPECT_FALSE(screen->PurchasePart(7, "heist"));
  EXPECT_FALSE(screen->PurchasePart(0, "nosuchplan"));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 0, 0, 1}));
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "Plan screen: part ray of heist is bought already, nothing bought"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Plan screen: part dome of heist is too dear, nothing bought"),
            log.end());
}

TEST_F(PlanMetaMenuTest, TheCostPopupColoursWhatThePlayerCanPay) {
  Player().AddLevelPlayed();
  Player().AddPartPurchased();
  SetCounts(2, 0, 0, 1);
  BuildScreen();
  TWindow* popup = Screen().FindChild("costpopup");
  EXPECT_FALSE(Shown(popup));
  // Finds the "count-<kind>" text inside the popup.
  auto count = [&](const char* kind) { return WindowCast<TText>(popup->FindChild(TString::Format("count-%s", kind))); };

  // The pointer over the ray's button shows its costs: the chemicals
  // exactly covered (go), the mechanical part missing (stop).
  TWindow* rayButton = Screen().FindChild(TPlanMetaMenu::PlanWindowButtonName(0));
  ASSERT_NE(rayButton, nullptr);
  const TRect rect = rayButton->GetScreenRect();
  // A point 5 px inside the button's top-left corner.
  Send(kEventMouseMove, rect.left + 5, rect.top + 5);
  EXPECT_EQ(screen->HoverPart(), 0);
  EXPECT_TRUE(Shown(popup));
  EXPECT_STREQ(WindowCast<TText>(popup->FindChild("itemname"))->GetText().CStr(), "Death Ray");
  EXPECT_STREQ(count("chemical")->GetText().CStr(), "x2");
  EXPECT_STREQ(count("mechanical")->GetText().CStr(), "x1");
  ASSERT_NE(count("chemical")->GetRichText(), nullptr);
  // Chemical 2 held against 2 needed gives PlanColorGo {0, 1, 0, 1}; mechanical 0 against 1 gives
  // PlanColorStop {1, 0, 0, 1}.
  EXPECT_EQ(count("chemical")->GetRichText()->GetColor().g, 1.0f) << "PlanColorGo";
  EXPECT_EQ(count("chemical")->GetRichText()->GetColor().r, 0.0f) << "PlanColorGo";
  EXPECT_EQ(count("mechanical")->GetRichText()->GetColor().r, 1.0f) << "PlanColorStop";
  EXPECT_EQ(count("mechanical")->GetRichText()->GetColor().g, 0.0f) << "PlanColorStop";
  // The popup's bottom sits on the button's top, and the two are centred on each other.
  EXPECT_EQ(popup->GetScreenRect().bottom, rect.top) << "above the button";
  EXPECT_EQ(popup->GetScreenRect().left + popup->GetWidth() / 2, rect.left + rect.Width() / 2);
  // Far to the right of the buttons placed at x 10, 60 and 110.
  Send(kEventMouseMove, 700, 200);
  EXPECT_EQ(screen->HoverPart(), -1);
  EXPECT_FALSE(Shown(popup));

  // An exact cost is affordable: the claw (one coin) has a purchase action.
  auto* claw = WindowCast<TButton>(Screen().FindChild(TPlanMetaMenu::PlanWindowButtonName(1)));
  ASSERT_NE(claw, nullptr);
  EXPECT_NE(claw->GetAction(), nullptr);
  EXPECT_EQ(WindowCast<TButton>(rayButton)->GetAction(), nullptr);
  EXPECT_NE(claw->GetSound(TButton::kPressed), nullptr);
}

TEST_F(PlanMetaMenuTest, BoughtPartsStandOnThePlatform) {
  Player().AddLevelPlayed();
  // With two purchases already recorded, the claw's purchase below asks for no confirmation.
  Player().AddPartPurchased();
  Player().AddPartPurchased();
  SetCounts(0, 0, 0, 1);
  Plan().AddPart("ray");
  BuildScreen();
  EXPECT_TRUE(Shown(PlatformArt("ray"))) << "a part bought earlier shows at once";
  EXPECT_EQ(PlatformArt("claw"), nullptr);

  Buy(1);
  Step(100);
  ASSERT_NE(PlatformArt("claw"), nullptr);
  EXPECT_STREQ(screen->BuildPart().CStr(), "claw");
  auto* minions = CastToAnimSprite(screen->FindChild("minions"));
  EXPECT_TRUE(minions->IsShown());
  EXPECT_FALSE(Shown(PlatformArt("claw")));
  // 100 ms plus 2700 ms puts the build at 2.8 s; the next 300 ms brings it to 3 s, when the art
  // appears, while the 4 s build is still running.
  Step(2700);
  EXPECT_FALSE(Shown(PlatformArt("claw"))) << "2.8 s into the build";
  Step(300);
  EXPECT_TRUE(Shown(PlatformArt("claw"))) << "3 s into the build";
  EXPECT_FALSE(minions->IsShown() && minions->GetCurrentAnimation() == TString("idle"));
  BuildOut();
  EXPECT_FALSE(minions->IsShown()) << "the minions leave once idle";
  EXPECT_TRUE(screen->BuildPart().IsEmpty());

  // Taken back by the key sequence's reset, the art leaves the platform.
  Plan().ClearProgressKeepState();
  // One tick lets the screen see that the ray is gone.
  Step(50);
  EXPECT_EQ(PlatformArt("ray"), nullptr);
}

TEST_F(PlanMetaMenuTest, ExecutingAPlanOpensTheNextAndQueuesItsComic) {
  struct TCase {
    int32_t gameStateBefore;
    bool othersComplete;
    int32_t gameStateAfter;
  };
  // Heist's execution sets it to 2. When moon and nolevels are also at 2, game state 2 becomes 3
  // and 4 stays 4; otherwise the state stays at 2 and moon, listed in heist's unlocks, goes to 1.
  const TCase cases[] = {{2, true, 3}, {4, true, 4}, {2, false, 2}};
  for (const TCase& c : cases) {
    for (const char* name : {"heist", "moon", "nolevels"}) {
      Plan(name).ResetProgress();
    }
    if (c.othersComplete) {
      Plan("moon").SetState(2);
      Plan("nolevels").SetState(2);
    }
    Session().SetUserGameState(c.gameStateBefore);
    BuildScreen();
    // The count before execution, so exactly one new comic is checked.
    const size_t queued = GetMoviePlayer()->QueueSize();
    Run("SendModalMessage('executeplan', 0)");
    EXPECT_EQ(Plan().GetState(), 2);
    EXPECT_TRUE(Plan().HasExecuted());
    EXPECT_EQ(Session().GetUserGameState(), c.gameStateAfter) << c.gameStateBefore << c.othersComplete;
    if (!c.othersComplete) {
      EXPECT_EQ(Plan("moon").GetState(), 1) << "unlocked";
    }
    ASSERT_EQ(GetMoviePlayer()->QueueSize(), queued + 1);
    const TQueuedMovie& comic = GetMoviePlayer()->Queue().back();
    EXPECT_STREQ(comic.movie.CStr(), "comics/heist.swf");
    EXPECT_STREQ(comic.picture.CStr(), "comics/heist.png");
    // The music data has a key of its own only for moon, so heist's comic uses the plain key.
    EXPECT_STREQ(comic.music.CStr(), "SHOWCOMIC");
    LeaveScreen();
  }
  // Back on the screen after its execution, the plan starts afresh and
  // stays complete.
  Plan().SetComponentCount(0, 5);
  BuildScreen();
  EXPECT_FALSE(Plan().HasExecuted());
  EXPECT_EQ(Plan().GetState(), 2);
  EXPECT_EQ(Plan().GetComponentCount(0), 0);
}

TEST_F(PlanMetaMenuTest, TheHiddenKeySequenceRefillsLivesAndRestartsThePlan) {
  Player().AddLevelPlayed();
  // The player starts with 1 life and the plan with 2, so the refill to 30 shows on both.
  Player().SetLives(1);
  SetCounts(4, 4, 4, 4);
  Plan().AddPart("claw");
  Plan().SetLives(2);
  BuildScreen();
  Answer(1);
  constexpr int32_t kLeft = 0x82, kUp = 0x80, kRight = 0x83, kDown = 0x81;
  const int32_t sequence[] = {kLeft, kDown, kRight, kUp, kRight, kDown, kLeft, kUp, 'Q', 'Z', 13};

  // A wrong key in between: the sequence starts again from its first key.
  for (int32_t i = 0; i < 5; ++i) Key(sequence[i]);
  EXPECT_EQ(TPlanMetaMenu::KeyProgress(), 5);
  Key('X');
  EXPECT_EQ(TPlanMetaMenu::KeyProgress(), 0);
  // The last six keys do not begin with the sequence's first key, so progress never moves past 0.
  for (int32_t i = 5; i < 11; ++i) Key(sequence[i]);
  EXPECT_EQ(Player().GetLives(), 1) << "the rest of the sequence alone does nothing";
  EXPECT_EQ(TPlanMetaMenu::KeyProgress(), 0);

  // The whole sequence gives 30 lives to the player and the plan, zeroes the counts, takes back
  // the claw, sends "set-lives 30 0" last and plays BONUSMATCH once.
  for (int32_t key : sequence) Key(key);
  EXPECT_EQ(TPlanMetaMenu::KeyProgress(), 0);
  EXPECT_EQ(Player().GetLives(), 30);
  EXPECT_EQ(Plan().GetLives(), 30);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_FALSE(Plan().HasPart("claw"));
  EXPECT_EQ(topBar->sent.back(), "set-lives 30 0");
  EXPECT_EQ(GetSoundTable()->InstanceCount("BONUSMATCH"), 1u);
}

TEST_F(PlanMetaMenuTest, StartLevelPicksTheNextLevelAndWrapsPastTheEnd) {
  BuildScreen();
  struct TCase {
    const char* plan;
    int32_t next;
    const char* level;
  };
  // With levels h1, h2 and h3, the expected levels match the index taken modulo three: 1 gives h2,
  // 4 gives 1 and so h2, and -3 gives 0 and so h1. The plan with no levels keeps the current
  // level.
  const TCase cases[] = {{"heist", 1, "h2"}, {"heist", -3, "h1"}, {"heist", 4, "h2"}, {"nolevels", 0, "kept"}};
  for (const TCase& c : cases) {
    Session().SetCurrentPlan(c.plan);
    Plan(c.plan).SetNextLevel(c.next);
    // A marker that shows whether the level was left unchanged.
    Session().SetCurrentLevel("kept");
    const int32_t played = Player().GetLevelsPlayed();
    Run("SendModalMessage('startlevel', 0)");
    EXPECT_STREQ(Session().GetCurrentLevel().CStr(), c.level) << c.plan << " " << c.next;
    // Only a level that actually starts counts as played.
    EXPECT_EQ(Player().GetLevelsPlayed(), played + (std::string(c.level) == "kept" ? 0 : 1));
  }
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "Plan screen: plan heist has no level 4, level 1 of its 3 starts"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Plan screen: plan nolevels has no levels to start"), log.end());
  // The sound plays in all four cases, including the plan with no levels.
  EXPECT_EQ(GetSoundTable()->InstanceCount("PLANPLAY"), 4u);
}

}  // namespace
