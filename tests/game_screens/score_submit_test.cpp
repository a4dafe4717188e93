// The submission dialog opened by its script, against the hiscore test
// server, and the hiscore screen's report of it.
#include <string>

#include "core/hiscores/hiscores.h"
#include "core/platform/key_codes.h"
#include "core/prefs/prefs_db.h"
#include "core/ui/button.h"
#include "game/screens/hiscore_screen.h"
#include "game/screens/score_submit.h"
#include "tests/game_screens/screens_fixture.h"

namespace RE50 {
namespace {

class SubmitTest : public ScreensTest {
 protected:
  TServerSubmit* OpenDialog() {
    StartScript("gResult = DoModal('scripts/submit.lua')");
    Frame();
    return FindAs<TServerSubmit>("submitdialog");
  }
  // Empties the name field as the player does: a click, then Backspace.
  void ClearName() {
    ClickOn("nameedit");
    while (!TextOf("nameedit").empty()) {
      const size_t length = TextOf("nameedit").size();
      Char(kKeyBackspace);
      Frame();
      if (TextOf("nameedit").size() == length) break;
    }
  }
  std::string AnonName() {
    return Session().GetPrefs()->GetValue(TServerSubmit::kAnonNameKey, "", TPrefsDB::kCurrentUser).CStr();
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(SubmitTest, WithNothingStoredTheSetupTextIsBlank) {
  EXPECT_STREQ(ServerSubmitSetupText(false).CStr(),
               "gNameEdit=''; gAccountEdit=''; gPassEdit=''; gRemember=false; gMedalsMode=false;gEligibleScore=0");
  EXPECT_STREQ(ServerSubmitSetupText(true).CStr(),
               "gNameEdit=''; gAccountEdit=''; gPassEdit=''; gRemember=false; gMedalsMode=true;");
  Session().LogHighScore(640, false, false);
  Do("gSetup = GetLuaServerSubmitSetupVars(false)");
  EXPECT_EQ(Global("gSetup"),
            "gNameEdit=''; gAccountEdit=''; gPassEdit=''; gRemember=false; gMedalsMode=false;gEligibleScore=640");
}

// A stored name full of quotes is data, and the remembered password never
// reaches Lua or the log: scripts get the client's stand-in.
TEST_F(SubmitTest, StoredNamesAreDataAndThePasswordStaysInside) {
  const std::string password = "s3cret-Pa55";
  const std::string odd = "O'Brien\\\"]]\n\x01";
  Session().GetPrefs()->SetValue(TServerSubmit::kAnonNameKey, odd.c_str(), TPrefsDB::kCurrentUser, true);
  Session().LogHighScore(640, false, false);
  Server().Queue("<hiscore><score/></hiscore>");
  TZtHiscores& client = *Session().GetHiscores();
  ASSERT_TRUE(client.SubmitForUser("vex", password.c_str(), true, TZtHiscores::kSubmitScore));
  ASSERT_TRUE(FrameUntil([&] { return client.PollResponse(nullptr, nullptr) != TZtHiscores::kPollWaiting; }));

  const std::string setup = ServerSubmitSetupText(false).CStr();
  EXPECT_FALSE(Contains(setup, password));
  Do(("assert(loadstring(" + std::string("GetLuaServerSubmitSetupVars(false)") + "))()").c_str());
  EXPECT_EQ(Global("gNameEdit"), odd);
  EXPECT_EQ(Global("gAccountEdit"), "vex");
  EXPECT_EQ(Global("gRemember"), "true");
  EXPECT_EQ(Global("gEligibleScore"), "640");
  EXPECT_NE(Global("gPassEdit"), password);
  EXPECT_NE(Global("gPassEdit"), "");
  Do(("gHolder = 'none' for name, value in pairs(_G) do "
      "if type(value) == 'string' and value:find('" + password + "', 1, true) then gHolder = name end end")
         .c_str());
  EXPECT_EQ(Global("gHolder"), "none");

  // The dialog sends the stand-in back; the server gets the real password.
  TServerSubmit* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(TextOf("accountedit"), "vex");
  EXPECT_TRUE(Shown("submittoserver"));
  Server().Queue("<hiscore><score/></hiscore>");
  ClickOn("submittoserver");
  ASSERT_TRUE(FrameUntil([&] { return Global("gResult") != "nil"; }));
  EXPECT_EQ(Global("gResult"), "qualified");
  const std::string document = Server().Requests().back().Text("document");
  EXPECT_TRUE(Contains(document, "password=\"" + password + "\"")) << document;
  for (const std::string& line : Log()) {
    EXPECT_FALSE(Contains(line, password)) << line;
  }
}

TEST_F(SubmitTest, TheSubmitButtonFollowsBothEdits) {
  Session().LogHighScore(100, false, false);
  ASSERT_NE(OpenDialog(), nullptr);
  // Without a name used before, the player's own name is offered.
  EXPECT_EQ(TextOf("nameedit"), "ann");
  EXPECT_TRUE(Shown("submittoserver"));
  ClearName();
  EXPECT_FALSE(Shown("submittoserver"));
  TypeInto("nameedit", "vx");
  EXPECT_TRUE(Shown("submittoserver"));
  // Backspace twice empties the name again.
  for (int i = 0; i < 2; ++i) Char(kKeyBackspace);
  Frame();
  EXPECT_EQ(TextOf("nameedit"), "");
  EXPECT_FALSE(Shown("submittoserver"));
  TypeInto("accountedit", "a");
  EXPECT_TRUE(Shown("submittoserver"));
}

TEST_F(SubmitTest, AnAnonymousNameIsKeptEvenWhenTheRequestFails) {
  Session().LogHighScore(100, false, false);
  ASSERT_NE(OpenDialog(), nullptr);
  ClearName();
  TypeInto("nameedit", "Henchman");
  Server().Queue("<hiscore><message>Closed for lunch</message></hiscore>");
  ClickOn("submittoserver");
  EXPECT_EQ(AnonName(), "Henchman");
  EXPECT_TRUE(Shown("submitconnect"));
  ASSERT_TRUE(FrameUntil([&] { return Shown("submiterror"); }));
  EXPECT_EQ(TextOf("submiterror"), "Closed for lunch");
  EXPECT_TRUE(Shown("submiterrorok"));
  EXPECT_FALSE(Shown("submitconnect"));
  EXPECT_EQ(Global("gResult"), "nil");
  const THiscoreRequest sent = Server().Requests().back();
  EXPECT_TRUE(Contains(sent.Text("document"), "name=\"Henchman\""));
  EXPECT_FALSE(Contains(sent.Text("document"), "password="));
  // OK lets the player try again; the name is offered next time.
  ClickOn("submiterrorok");
  EXPECT_TRUE(Shown("entry"));
  EXPECT_STREQ(ServerSubmitSetupText(false).CStr(),
               "gNameEdit='Henchman'; gAccountEdit=''; gPassEdit=''; gRemember=false; "
               "gMedalsMode=false;gEligibleScore=100");
}

// "Remember my account" is a check box with its label beside it, ticked
// as the stored account says and by a click.
TEST_F(SubmitTest, RememberIsACheckBox) {
  Session().LogHighScore(100, false, false);
  ASSERT_NE(OpenDialog(), nullptr);
  auto* box = FindAs<TButton>("remember");
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->GetToggleState());
  EXPECT_EQ(TextOf("rememberlabel"), "Remember my account");
  EXPECT_LT(box->GetScreenRect().right, Find("rememberlabel")->GetScreenRect().left + 1);
  ClickOn(box);
  Frame();
  EXPECT_TRUE(box->GetToggleState());
  ClickOn(box);
  Frame();
  EXPECT_FALSE(box->GetToggleState());
}

// The screen's last request has been answered; a submission the client
// does not start must not read that answer as its own.
TEST_F(SubmitTest, ASubmissionThatIsNotSentSaysSo) {
  TZtHiscores& client = *Session().GetHiscores();
  Server().Queue(TablesReply({{"t0", "All"}}));
  client.RequestCategoryInformation();
  ASSERT_TRUE(FrameUntil([&] { return client.PollResponse(nullptr, nullptr) == TZtHiscores::kPollDone; }));
  const size_t sent = Server().Requests().size();
  // No local score: there is nothing to send.
  ASSERT_NE(OpenDialog(), nullptr);
  TypeInto("nameedit", "amy");
  ClickOn("submittoserver");
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(Shown("submiterror") && Shown("submiterrorok"));
  EXPECT_FALSE(Shown("submitconnect"));
  EXPECT_EQ(TextOf("submiterror"), "Nothing was sent: there is no score of yours to send yet.");
  EXPECT_EQ(Global("gResult"), "nil");
  EXPECT_EQ(Server().Requests().size(), sent);
}

TEST_F(SubmitTest, TheAnswerSaysWhetherTheScoreQualified) {
  struct TCase {
    const char* reply;
    const char* result;
  };
  for (const TCase& c : {TCase{"<hiscore><score/></hiscore>", "qualified"}, TCase{"<hiscore/>", "success"}}) {
    Do("gResult = nil");
    Session().LogHighScore(100, false, false);
    ASSERT_NE(OpenDialog(), nullptr);
    TypeInto("nameedit", "amy");
    Server().Queue(c.reply);
    ClickOn("submittoserver");
    EXPECT_TRUE(FrameUntil([&] { return Global("gResult") != "nil"; })) << c.reply;
    EXPECT_EQ(Global("gResult"), c.result);
    EXPECT_EQ(Global("gReturnValue"), "nil");
  }
}

// From the hiscore screen: send the score, then the online table with the
// congratulations.
TEST_F(SubmitTest, ASubmissionFromTheHiscoreScreenEndsInCongratulations) {
  Session().LogHighScore(900, false, false);
  StartScript("DoModal('scripts/hiscore.lua')");
  Frame();
  THiscore* screen = FindAs<THiscore>("hiscores");
  ASSERT_NE(screen, nullptr);
  ClickOn("submit");
  ASSERT_NE(FindAs<TServerSubmit>("submitdialog"), nullptr);
  TypeInto("nameedit", "ann");
  Server().Queue("<hiscore><score/></hiscore>");
  Server().Queue(TablesReply({{"t0", "All time"}}));
  Server().Queue(ScoresReply({"ann", "bo"}));
  ClickOn("submittoserver");
  ASSERT_TRUE(FrameUntil([&] { return screen->GetState() == THiscore::kOnline; }));
  EXPECT_EQ(screen->GetSubmitResult(), THiscore::kSubmitted);
  EXPECT_TRUE(Shown("congratulations"));
  EXPECT_FALSE(Shown("yourrankglobalinfo") || Shown("dnq"));
  EXPECT_EQ(TextOf("name1"), "ann");
  // The score is on the server now: no longer eligible.
  Do("gEligible = EligibleScoreAvailable()");
  EXPECT_EQ(Global("gEligible"), "false");
}

}  // namespace
}  // namespace RE50
