// The score screens as the player reaches them: the game's own init over the
// staged assets, the title menu's buttons, the hiscore test server.
#include <chrono>
#include <thread>

#include "core/cipher/cipher.h"
#include "core/files/file.h"
#include "core/settings/settings.h"
#include "core/ui/text_widget.h"
#include "game/screens/credits_window.h"
#include "game/screens/hiscore_screen.h"
#include "game/screens/score_submit.h"
#include "game/session/game_session.h"
#include "tests/front_door/front_door_fixture.h"
#include "tests/game_screens/screens_fixture.h"
#include "tests/support/hiscore_test_server.h"

namespace RE50 {
namespace {

class FromTitleTest : public FrontDoorTest {
 protected:
  void SetUp() override {
    FrontDoorTest::SetUp();
    setenv("no_proxy", "127.0.0.1", 1);
    std::filesystem::create_directories(ProgramFolder() / "server");
    // The game's own key from its settings file.
    ASSERT_TRUE(server_.Start((ProgramFolder() / "server").string(),
                              TCipher::NormalizeKey(GetConfig("encryptionkey", "")).CStr()));
    // The game's settings name its own player folder: written through "user:".
    const std::string line = server_.Url() + "\n";
    ASSERT_TRUE(WriteFileReplacing("user:hiscoreserver.txt", line.data(), line.size()));
  }
  void TearDown() override {
    FrontDoorTest::TearDown();
    server_.Stop();
  }
  // Frames with real pauses between them: the server answers on its own
  // threads.
  bool Until(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
  }
  static bool Shown(TWindow* window) { return window != nullptr && (window->GetFlags() & kVisible) != 0; }

  THiscoreTestServer server_;
};

TEST_F(FromTitleTest, HiscoresSubmissionAndCreditsFromTheTitleMenu) {
  OpenTitle();
  Session().LogHighScore(4200, false, false);
  ClickOn("hiscores");
  ASSERT_TRUE(FramesUntil([&] { return FindAs<THiscore>("hiscores") != nullptr; })) << LogText();
  THiscore* screen = FindAs<THiscore>("hiscores");
  EXPECT_EQ(screen->GetState(), THiscore::kLocal);
  EXPECT_EQ(Lua("GetLabel('score1')"), "4200");
  EXPECT_TRUE(Shown(Find("p1_1")));

  // The online tables, a second category, then a submission.
  server_.Queue(TablesReply({{"all", "All time"}, {"week", "This week"}}));
  server_.Queue(ScoresReply({"amy", "bo"}));
  ClickOn("view");
  ASSERT_TRUE(Until([&] { return screen->GetState() == THiscore::kOnline; })) << LogText();
  server_.Queue(ScoresReply({"cy"}));
  ClickOn("categoryright");
  ASSERT_TRUE(Until([&] { return screen->GetState() == THiscore::kOnline; })) << LogText();
  EXPECT_EQ(Lua("GetLabel('category')"), "This week");
  EXPECT_EQ(Lua("GetLabel('name1')"), "cy");

  ClickOn("submitonline");
  ASSERT_TRUE(FramesUntil([&] { return FindAs<TServerSubmit>("submitdialog") != nullptr; })) << LogText();
  ClickOn("nameedit");
  Type("Vex");
  ASSERT_TRUE(Shown(Find("submittoserver")));
  server_.Queue("<hiscore><score/></hiscore>");
  server_.Queue(TablesReply({{"all", "All time"}, {"week", "This week"}}));
  server_.Queue(ScoresReply({"Vex", "cy"}));
  ClickOn("submittoserver");
  ASSERT_TRUE(Until([&] {
    return screen->GetSubmitResult() == THiscore::kSubmitted && screen->GetState() == THiscore::kOnline;
  })) << LogText();
  EXPECT_TRUE(Shown(Find("congratulations")));
  EXPECT_EQ(Lua("GetLabel('name1')"), "Vex");

  // Back to the title, and on to the credits, which scroll.
  ClickOn("close");
  ASSERT_TRUE(FramesUntil([&] { return Find("mainmenu") != nullptr; })) << LogText();
  ClickOn("credits");
  ASSERT_TRUE(FramesUntil([&] { return FindAs<TCredits>("credits") != nullptr; })) << LogText();
  TCredits* credits = FindAs<TCredits>("credits");
  Frames(200, 20);
  EXPECT_GT(credits->ScrollAt(timer_.Now()), 0.0f);
  ClickOn("close");
  EXPECT_TRUE(FramesUntil([&] { return Find("mainmenu") != nullptr; })) << LogText();
}

// A server that refuses is heard as refusing; a player whose name holds a
// letter the server is not sent (the dialog offers the player's own name)
// is told that letter, under a score that is there to send.
TEST_F(FromTitleTest, ARefusalAndALetterNotSentSayWhatHappened) {
  OpenTitle();
  Session().CreateNewUser("Zo\u00eb");
  Session().LogHighScore(560, false, false);
  ClickOn("hiscores");
  ASSERT_TRUE(FramesUntil([&] { return FindAs<THiscore>("hiscores") != nullptr; })) << LogText();
  THiscore* screen = FindAs<THiscore>("hiscores");
  // The refusal's text is shown on one line of words, and cut where the
  // longest shown (here in wide letters) still stays inside the panel.
  std::string reason = "Vexmoor's tables are closed\nfor the night.";
  for (int i = 0; i < 30; ++i) reason += " WWWWW";
  server_.Queue("<hiscore><protocolError>" + reason + "</protocolError></hiscore>");
  ClickOn("view");
  ASSERT_TRUE(Until([&] { return screen->GetState() == THiscore::kFailed; })) << LogText();
  EXPECT_TRUE(Shown(Find("error")));
  const std::string shown = Lua("GetLabel('error')");
  EXPECT_EQ(shown.rfind("The server refused the request: Vexmoor's tables are closed for the night. WWWWW", 0), 0u)
      << shown;
  EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026") << shown;
  TRect bounds;
  FindAs<TText>("error")->GetTextBounds(bounds);
  EXPECT_GE(bounds.left, 0);
  EXPECT_GE(bounds.top, 0);
  EXPECT_LE(bounds.right, Find("error")->GetWidth()) << shown;
  EXPECT_LE(bounds.bottom, Find("error")->GetHeight()) << shown;

  ClickOn("submitonline");
  ASSERT_TRUE(FramesUntil([&] { return FindAs<TServerSubmit>("submitdialog") != nullptr; })) << LogText();
  EXPECT_EQ(Lua("GetLabel('score')"), "Your best score: 560");
  EXPECT_EQ(Lua("GetLabel('nameedit')"), "Zo\u00eb");
  const size_t sent = server_.Requests().size();
  ClickOn("submittoserver");
  ASSERT_TRUE(FramesUntil([&] { return Shown(Find("submiterror")); })) << LogText();
  EXPECT_EQ(Lua("GetLabel('submiterror')"),
            "Nothing was sent: the server does not take the letter \"\u00eb\" (U+00EB) in a name.");
  EXPECT_EQ(server_.Requests().size(), sent);
}

}  // namespace
}  // namespace RE50
