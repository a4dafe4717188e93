// The score screens as the player reaches them: the game's own init over the
// staged assets, the title menu's buttons, the hiscore test server.
#include <chrono>
#include <thread>
#include <utility>

#include "core/cipher/cipher.h"
#include "core/files/file.h"
#include "core/hiscores/hiscores.h"
#include "core/platform/event.h"
#include "core/platform/key_codes.h"
#include "core/settings/settings.h"
#include "core/ui/text_widget.h"
#include "game/screens/credits_window.h"
#include "game/screens/hiscore_screen.h"
#include "game/screens/score_submit.h"
#include "game/entry/game_callbacks.h"
#include "game/session/game_session.h"
#include "platform/host/http/http_library.h"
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
  // A player with a score to send, and the submission dialog opened from
  // the hiscore screen.
  void OpenSubmissionWithAScore() {
    OpenTitle();
    Session().CreateNewUser("Ann");
    Session().LogHighScore(4200, false, false);
    ClickOn("hiscores");
    ASSERT_TRUE(FramesUntil([&] { return FindAs<THiscore>("hiscores") != nullptr; })) << LogText();
    ClickOn("submit");
    ASSERT_TRUE(FramesUntil([&] { return FindAs<TServerSubmit>("submitdialog") != nullptr; })) << LogText();
  }

  // Esc as the platform hands it to the game: down, its character, up.
  static void PressEscape() {
    for (int32_t type : {kEventKeyDown, kEventChar, kEventKeyUp}) {
      TEvent event;
      event.type = type;
      event.code = kKeyEscape;
      OnSystemEvent(&event);
    }
  }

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

// Entries of a game mode's table as "user:hiscore.dat" holds them, read by
// a client of its own.
int32_t EntriesInFile(const char* modeId) {
  TZtHiscores file(false);
  file.SetOption(TZtHiscores::kOptionGameMode, modeId);
  return file.GetScoreTable(true);
}

// Looking at the other mode's table changes nothing: the next score goes
// under the mode it was played in, and the screen opens on that mode again.
TEST_F(FromTitleTest, BrowsingTheRelaxedTableLeavesScoresWhereTheyArePlayed) {
  OpenTitle();
  Session().CreateNewUser("Ann");
  ClickOn("hiscores");
  ASSERT_TRUE(FramesUntil([&] { return FindAs<THiscore>("hiscores") != nullptr; })) << LogText();
  ClickOn("gamemoderight");
  ASSERT_EQ(Lua("GetLabel('gamemode')"), "Relaxed");
  ClickOn("close");
  ASSERT_TRUE(FramesUntil([&] { return Find("mainmenu") != nullptr; })) << LogText();

  // A Scheming score, as the script's LogHighScore and a level played in
  // Scheming file it; then one played in relaxed mode.
  Session().LogHighScore(4200, false, false);
  Session().LogHighScore(3100, false, false, TGameSession::kSchemingMode);
  Session().LogHighScore(900, false, false, TGameSession::kRelaxedMode);
  EXPECT_EQ(EntriesInFile("lumeris_gamemode1"), 1) << "one best entry per player in Scheming";
  EXPECT_EQ(EntriesInFile("lumeris_gamemode2"), 1);

  ClickOn("hiscores");
  ASSERT_TRUE(FramesUntil([&] { return FindAs<THiscore>("hiscores") != nullptr; })) << LogText();
  EXPECT_EQ(Lua("GetLabel('gamemode')"), "Scheming");
  EXPECT_EQ(Lua("GetLabel('score1')"), "4200");
  ClickOn("gamemodeleft");
  EXPECT_EQ(Lua("GetLabel('gamemode')"), "Relaxed");
  EXPECT_EQ(Lua("GetLabel('score1')"), "900");
}

// Escape on the submission's error view does what its OK does: the view
// closes and the entry is back, the dialog still open.
TEST_F(FromTitleTest, EscapeOnTheSubmissionsErrorViewClosesThatView) {
  OpenSubmissionWithAScore();
  if (HasFatalFailure()) return;
  server_.Queue("<hiscore><message>The server is resting</message></hiscore>");
  ClickOn("submittoserver");
  ASSERT_TRUE(Until([&] { return Shown(Find("submiterror")); })) << LogText();
  ASSERT_FALSE(Shown(Find("entry")));
  PressEscape();
  Frames(2);
  ASSERT_NE(FindAs<TServerSubmit>("submitdialog"), nullptr) << "the dialog stays";
  EXPECT_FALSE(Shown(Find("submiterror")));
  EXPECT_FALSE(Shown(Find("submiterrorok")));
  EXPECT_TRUE(Shown(Find("entry")));
}

// Escape on the submission's waiting view presses its Cancel, as the view on
// top goes first (before, the key went to the display and left full
// screen): the request is let go, the form is back and the dialog stays.
TEST_F(FromTitleTest, EscapeOnTheSubmissionsWaitingViewStopsWaiting) {
  // A server that never ends its answer: the dialog waits for it.
  const std::string line = "http://127.0.0.1:" + std::to_string(server_.Port()) + "/stall\n";
  ASSERT_TRUE(WriteFileReplacing("user:hiscoreserver.txt", line.data(), line.size()));
  OpenSubmissionWithAScore();
  if (HasFatalFailure()) return;
  ClickOn("submittoserver");
  ASSERT_TRUE(Shown(Find("submitconnect")));
  ASSERT_TRUE(Shown(Find("stopwaiting")));
  ASSERT_GT(RunningHttpWorkers(), 0u);
  PressEscape();
  Frames(2);
  ASSERT_NE(FindAs<TServerSubmit>("submitdialog"), nullptr) << "the dialog stays";
  EXPECT_FALSE(Shown(Find("submitconnect")));
  EXPECT_TRUE(Shown(Find("entry")));
  EXPECT_FALSE(Shown(Find("submiterror")));
  EXPECT_TRUE(Until([] { return RunningHttpWorkers() == 0; })) << "the request was let go";
  // Frames later nothing of the abandoned request comes back.
  Frames(20);
  EXPECT_TRUE(Shown(Find("entry")));
  EXPECT_FALSE(Shown(Find("submiterror")));
}

// The display keys are letters of a name: typed in the submission's fields
// they switch nothing, and they switch again once the dialog is gone.
TEST_F(FromTitleTest, DisplayKeysAreLettersInTheSubmissionsFields) {
  OpenSubmissionWithAScore();
  if (HasFatalFailure()) return;
  // The game's display keys stand aside while the dialog is up (the global
  // key handler's own test shows it leaves 'F' and 'L' to the windows then).
  EXPECT_EQ(Lua("GetState('blockfullscreen')"), "1");
  ClickOn("nameedit");
  for (const auto& [type, code] : {std::pair{kEventKeyDown, int32_t{'F'}}, std::pair{kEventChar, int32_t{'f'}},
                                   std::pair{kEventKeyUp, int32_t{'F'}}, std::pair{kEventKeyDown, int32_t{'L'}},
                                   std::pair{kEventChar, int32_t{'l'}}, std::pair{kEventKeyUp, int32_t{'L'}}}) {
    TEvent event;
    event.type = type;
    event.code = code;
    OnSystemEvent(&event);
  }
  Frames(2);
  EXPECT_EQ(Lua("GetLabel('nameedit')"), "Annfl");

  ClickOn("cancel");
  ASSERT_TRUE(FramesUntil([&] { return FindAs<TServerSubmit>("submitdialog") == nullptr; })) << LogText();
  EXPECT_EQ(Lua("GetState('blockfullscreen')"), "0") << "the display keys are back";
}

// Without a hiscore server the online view says why it has no table, under
// the panel's heading.
class NoServerTest : public FrontDoorTest {};

TEST_F(NoServerTest, TheOnlineViewKeepsItsHeading) {
  OpenTitle();
  ClickOn("hiscores");
  ASSERT_TRUE(FramesUntil([&] { return FindAs<THiscore>("hiscores") != nullptr; })) << LogText();
  THiscore* screen = FindAs<THiscore>("hiscores");
  ClickOn("view");
  ASSERT_TRUE(FramesUntil([&] { return screen->GetState() == THiscore::kFailed; })) << LogText();
  const auto shown = [&](const char* name) {
    TWindow* window = Find(name);
    return window != nullptr && window->IsActive();
  };
  EXPECT_EQ(Lua("GetLabel('error')").rfind("No hiscore server is named", 0), 0u) << Lua("GetLabel('error')");
  EXPECT_TRUE(shown("global"));
  EXPECT_EQ(Lua("GetLabel('global')"), "Best online");
  EXPECT_FALSE(shown("local") || shown("topplayers"));
  ClickOn("viewlocal");
  EXPECT_TRUE(shown("local"));
  EXPECT_FALSE(shown("global"));
}

}  // namespace
}  // namespace RE50
