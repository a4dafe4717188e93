// The hiscore screen opened by its script, against the hiscore test server.
#include <string>
#include <vector>

#include "core/hiscores/hiscores.h"
#include "core/settings/settings.h"
#include "core/ui/rich_text.h"
#include "core/ui/text_widget.h"
#include "game/screens/hiscore_screen.h"
#include "tests/game_screens/screens_fixture.h"

namespace RE50 {
namespace {

// Helpers that open the hiscore screen through its own script, feed it online tables from the test
// server and read which rows it shows and at what font size.
class HiscoreScreenTest : public ScreensTest {
 protected:
  // Opens the screen; false when it did not come up.
  THiscore* Open() {
    // The script keeps DoModal's result in gHiscoreResult, so a test can later read how the screen
    // was closed, as the close test does with "close".
    StartScript("gHiscoreResult = DoModal('scripts/hiscore.lua')");
    // Gives the started script a frame to build the window before it is looked up by name.
    Frame();
    return FindAs<THiscore>("hiscores");
  }
  // "view" with the server answering the tables and then the scores.
  bool ViewOnline(THiscore& screen, const std::vector<std::string>& names, int32_t categories = 2) {
    // Tables get ids "t0", "t1", … and titles "Table 0", "Table 1", …; with categories = 3 that is
    // t0, t1 and t2.
    std::vector<std::pair<std::string, std::string>> tables;
    for (int32_t i = 0; i < categories; ++i) {
      tables.push_back({"t" + std::to_string(i), "Table " + std::to_string(i)});
    }
    // Replies are queued in the order the screen asks: first the list of tables, then the scores
    // of the first table, as the requests checked in the scrolling test show.
    Server().Queue(TablesReply(tables));
    Server().Queue(ScoresReply(names));
    ClickOn("view");
    // This also ends on kFailed, so it only says the wait is over; callers check the state
    // themselves.
    return FrameUntil([&] { return screen.GetState() != THiscore::kWaitingForTables &&
                                   screen.GetState() != THiscore::kWaitingForScores; });
  }
  // Names(3) gives p1, p2, p3, in rank order.
  static std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back("p" + std::to_string(i));
    return names;
  }
  // Which of the ten rows show a name.
  std::string ShownRows() {
    std::string rows;
    // One character per row, name1 to name10: three entries read "xxx.......".
    for (int row = 1; row <= 10; ++row) {
      rows += Shown(("name" + std::to_string(row)).c_str()) ? 'x' : '.';
    }
    return rows;
  }
  int32_t NameSize(int row) {
    TText* cell = FindAs<TText>(("name" + std::to_string(row)).c_str());
    // -1 marks a missing cell or one without rich text, so it can never pass as a real size.
    return cell != nullptr && cell->GetRichText() != nullptr ? cell->GetRichText()->GetFontSize() : -1;
  }
};

TEST_F(HiscoreScreenTest, TheLocalTableShowsThePlayersUnsentScore) {
  Session().LogHighScore(700, false, false);
  THiscore* screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->GetState(), THiscore::kLocal);
  EXPECT_EQ(TextOf("gamemode"), "Scheming");
  EXPECT_EQ(TextOf("name1"), "ann");
  EXPECT_EQ(TextOf("score1"), "700");
  EXPECT_EQ(TextOf("1"), "1.");
  EXPECT_EQ(ShownRows(), "x.........");
  EXPECT_TRUE(Shown("p1_1") && Shown("eligible") && Shown("eligibleasterisk") && Shown("info") && Shown("local"));
  EXPECT_TRUE(Shown("rightpanel") && Shown("submit"));
  EXPECT_FALSE(Shown("rightpanelsmall") || Shown("scrollup") || Shown("scrolldown") || Shown("server"));
  // Lua sees the same.
  Do("gState = HSGetState() gEligible = EligibleScoreAvailable() gAny = ScoreAvailable()");
  EXPECT_EQ(Global("gState"), "0");
  EXPECT_EQ(Global("gEligible"), "true");
  EXPECT_EQ(Global("gAny"), "true");

  // The other game mode has no scores; its name comes from "gamemode2".
  // Browsing it leaves the mode scores are filed under.
  ClickOn("gamemoderight");
  // The screen browses mode 1 while the session stays on mode 0, where new scores are filed.
  EXPECT_EQ(screen->GetGameMode(), 1);
  EXPECT_EQ(Session().GetGameMode(), 0);
  EXPECT_EQ(TextOf("gamemode"), "Relaxed");
  EXPECT_EQ(ShownRows(), "..........");
  ClickOn("gamemodeleft");
  EXPECT_EQ(screen->GetGameMode(), 0);

  ClickOn("close");
  EXPECT_TRUE(FrameUntil([&] { return Global("gHiscoreResult") == "close"; }));
  // The screen's functions went with it; the privacy button's stays.
  EXPECT_EQ(Global("HSGetState"), "nil");
  EXPECT_NE(Global("LaunchPrivacyPolicy"), "nil");
}

TEST_F(HiscoreScreenTest, OnlineTablesScrollByTenAndStopAtTheLastFive) {
  THiscore* screen = Open();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(ViewOnline(*screen, Names(23)));
  ASSERT_EQ(screen->GetState(), THiscore::kOnline);
  const std::vector<THiscoreRequest> requests = Server().Requests();
  // Exactly two requests, "tables" then "get" for t0: one for the category list and one for its
  // scores.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Text("field.action"), "tables");
  EXPECT_EQ(requests[1].Text("field.action"), "get");
  EXPECT_EQ(requests[1].Text("field.table"), "t0");
  EXPECT_EQ(TextOf("category"), "Table 0");
  EXPECT_TRUE(Shown("rightpanelsmall") && Shown("global") && Shown("category") && Shown("yourrankglobalinfo"));
  EXPECT_FALSE(Shown("rightpanel") || Shown("local") || Shown("p1_1"));
  EXPECT_EQ(ShownRows(), "xxxxxxxxxx");
  EXPECT_TRUE(Shown("scrolldown"));
  EXPECT_FALSE(Shown("scrollup"));

  ClickOn("scrolldown");
  EXPECT_EQ(screen->GetScroll(), 10);
  ClickOn("scrolldown");
  // Not 20: the scroll stops at 23 - 5 = 18, so the last page still fills five rows (p19 to p23).
  EXPECT_EQ(screen->GetScroll(), 18);
  EXPECT_EQ(ShownRows(), "xxxxx.....");
  EXPECT_EQ(TextOf("name1"), "p19");
  EXPECT_EQ(TextOf("1"), "19.");
  EXPECT_EQ(TextOf("name5"), "p23");
  EXPECT_FALSE(Shown("scrolldown"));
  EXPECT_TRUE(Shown("scrollup"));
  ClickOn("scrollup");
  // Scrolling up steps back a full ten from 18 to 8; it does not snap to a multiple of ten.
  EXPECT_EQ(screen->GetScroll(), 8);
}

TEST_F(HiscoreScreenTest, AShortTableHidesBothScrollButtons) {
  THiscore* screen = Open();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(ViewOnline(*screen, Names(3)));
  // Three entries fit in ten rows, so the scroll stays at 0 and neither button is needed.
  EXPECT_EQ(screen->GetScroll(), 0);
  EXPECT_EQ(ShownRows(), "xxx.......");
  EXPECT_FALSE(Shown("scrollup") || Shown("scrolldown"));
}

TEST_F(HiscoreScreenTest, CategoriesWrapAroundAndAskTheServerAgain) {
  THiscore* screen = Open();
  ASSERT_NE(screen, nullptr);
  // Three categories, so left from 0 wraps to 2 and right from 2 wraps back to 0.
  ASSERT_TRUE(ViewOnline(*screen, Names(3), 3));
  ASSERT_TRUE(Shown("categoryleft"));
  // Only a scores reply is queued: changing category sends a "get" for the new table, not another
  // "tables" request.
  Server().Queue(ScoresReply({"zed"}));
  ClickOn("categoryleft");
  EXPECT_EQ(screen->GetCategory(), 2);
  ASSERT_TRUE(FrameUntil([&] { return screen->GetState() == THiscore::kOnline; }));
  EXPECT_EQ(Server().Requests().back().Text("field.table"), "t2");
  EXPECT_EQ(TextOf("category"), "Table 2");
  EXPECT_EQ(TextOf("name1"), "zed");
  Server().Queue(ScoresReply({"amy"}));
  ClickOn("categoryright");
  EXPECT_EQ(screen->GetCategory(), 0);
  ASSERT_TRUE(FrameUntil([&] { return screen->GetState() == THiscore::kOnline; }));
  EXPECT_EQ(Server().Requests().back().Text("field.table"), "t0");
}

TEST_F(HiscoreScreenTest, AFailedRequestShowsTheClientsText) {
  THiscore* screen = Open();
  ASSERT_NE(screen, nullptr);
  Server().Queue("<hiscore><message>The server is resting</message></hiscore>");
  ClickOn("view");
  // A reply with only a message ends the wait for tables in kFailed, and the message text is shown
  // as it came.
  ASSERT_TRUE(FrameUntil([&] { return screen->GetState() != THiscore::kWaitingForTables; }));
  EXPECT_EQ(screen->GetState(), THiscore::kFailed);
  EXPECT_EQ(TextOf("error"), "The server is resting");
  EXPECT_TRUE(Shown("error") && Shown("rightpanelsmall"));
  EXPECT_EQ(ShownRows(), "..........");
  // Back to the local table from there.
  ClickOn("viewlocal");
  EXPECT_EQ(screen->GetState(), THiscore::kLocal);
  EXPECT_FALSE(Shown("error"));
}

TEST_F(HiscoreScreenTest, ALongNameShrinksOnlyWhileItIsShown) {
  THiscore* screen = Open();
  ASSERT_NE(screen, nullptr);
  // The full size is read before any online table, so it is the row's own size.
  const int32_t ownSize = NameSize(1);
  ASSERT_GT(ownSize, 1);
  const std::string longName = "Maximilian Vexmoor-Villainsworth the Utterly Terrible";
  ASSERT_TRUE(ViewOnline(*screen, {longName, "bo"}, 1));
  EXPECT_EQ(TextOf("name1"), longName);
  const int32_t shrunk = NameSize(1);
  EXPECT_LT(shrunk, ownSize);
  EXPECT_GE(shrunk, 1);
  TRect bounds;
  FindAs<TText>("name1")->GetTextBounds(bounds);
  // At size 1 the name may still be too wide, so the width is checked only while there was room to
  // shrink.
  if (shrunk > 1) {
    EXPECT_LT(bounds.right, Find("name1")->GetWidth());
  }
  // Row 2's short name keeps its size: each row is shrunk on its own.
  EXPECT_EQ(NameSize(2), ownSize);

  // The next table puts a short name in the same row: full size again.
  Server().Queue(ScoresReply({"bo"}));
  // With one category, right wraps back to t0, and the new scores put a short name in row 1.
  ClickOn("categoryright");
  ASSERT_TRUE(FrameUntil([&] { return screen->GetState() == THiscore::kOnline; }));
  EXPECT_EQ(TextOf("name1"), "bo");
  EXPECT_EQ(NameSize(1), ownSize);
}

TEST_F(HiscoreScreenTest, WithLocalScoresOnlyTheLeftPanelStandsAlone) {
  // With "hiscorelocal" set to "1", the left panel moves from x = 20 by kLocalOnlyShift and the
  // right side never shows.
  SetConfig("hiscorelocal", "1");
  Session().LogHighScore(500, false, false);
  THiscore* screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(Find("leftpanel")->GetRect().left, 20 + THiscore::kLocalOnlyShift);
  EXPECT_TRUE(Shown("topplayers"));
  EXPECT_FALSE(Shown("rightpanel") || Shown("rightpanelsmall") || Shown("local") || Shown("info") ||
               Shown("eligible") || Shown("p1_1"));
  // Whatever the state, the right side stays hidden.
  Server().Queue(TablesReply({{"t0", "All"}}));
  Server().Queue(ScoresReply({"amy"}));
  // The view button is hidden here, so its press is posted straight to the manager with the right
  // panel as sender.
  Manager().PostMessage(new TMessage(kButtonPress, "view", Find("rightpanel")));
  ASSERT_TRUE(FrameUntil([&] { return screen->GetState() == THiscore::kOnline; }));
  EXPECT_FALSE(Shown("rightpanel") || Shown("rightpanelsmall") || Shown("global"));
  EXPECT_EQ(Find("leftpanel")->GetRect().left, 20 + THiscore::kLocalOnlyShift);
}

TEST_F(HiscoreScreenTest, ThePrivacyButtonOpensOnlyASetAddress) {
  THiscore* screen = Open();
  ASSERT_NE(screen, nullptr);
  ClickOn("privacy");
  // Any log line naming the missing "privacypolicyurl" setting shows the button declined to open
  // an address.
  bool logged = false;
  for (const std::string& line : Log()) {
    logged = logged || line.find("no address set (setting \"privacypolicyurl\")") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace RE50
