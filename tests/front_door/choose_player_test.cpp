// The player chooser over the title menu: the list the chooser's script
// receives, the selected player, and a player made through the new-player
// dialog as the player does it.
#include "core/platform/event.h"
#include "core/ui/button.h"
#include "core/ui/text_widget.h"
#include "game/menus/choose_player.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "game/ui/custom_text_edit.h"
#include "tests/front_door/front_door_fixture.h"

namespace RE50 {
namespace {

class ChoosePlayerTest : public FrontDoorTest {
 protected:
  void OpenChooser() {
    OpenTitle();
    Run("DoModal('scripts/chooseplayer.lua')");
    ASSERT_TRUE(FramesUntil([this] { return Find("chooser") != nullptr; }));
  }
  // Replaces the script's UpdatePlayerChoices by one that keeps what it got.
  void RecordChoices() {
    Run("function UpdatePlayerChoices(c, n, names) gChoice = { c = c, n = n, names = names } end");
    Run("SetPlayerChoices()");
  }
  std::string Choices() {
    return Lua("gChoice.c .. ' ' .. gChoice.n .. ' {' .. table.concat(gChoice.names, '|') .. '}'");
  }
  void SetOn(int k, bool on) { FindAs<TButton>("button" + std::to_string(k))->SetToggleState(on); }
  // Frames until the title menu stands with no popup over it, each popup
  // that shows on the way (a player's first-visit tip) closed with its
  // first button.
  bool UntilTitle() {
    TPopupManager* popups = GetPopupManager();
    return FramesUntil(
        [&] {
          if (popups->GetState() == TPopupManager::kShown && popups->GetPopupWindow() != nullptr) {
            const TRect rect = popups->GetPopupWindow()->FindChild("button-1")->GetScreenRect();
            Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
          }
          return Find("mainmenu") != nullptr && Find("changeplayer")->IsActive() && !popups->IsShowing() &&
                 popups->QueueSize() == 0;
        },
        300);
  }
  // In the chooser, as the player does it.
  void MakePlayer(const std::string& name) {
    ClickOn("new");
    ASSERT_TRUE(FramesUntil([this] { return Find("namefield") != nullptr; }));
    Type(name);
    Frames(1);
    ClickOn("ok");
    ASSERT_TRUE(FramesUntil([this] { return Find("chooser") != nullptr; }));
  }
  void RemovePlayer(const std::string& name) {
    int k = 0;
    while (k < 6 && !(Find("button" + std::to_string(k))->IsActive() &&
                      Lua("GetLabel('button" + std::to_string(k) + "')") == name)) {
      ++k;
    }
    ASSERT_LT(k, 6) << name << " is not listed";
    ClickOn("button" + std::to_string(k));
    ClickOn("delete");
    AnswerPopup("CHOOSE_DELETE_CONFIRM", 1);
    ASSERT_TRUE(FramesUntil([&] { return !Session().IsNameInUse(name.c_str()); })) << name << " is still there";
  }
};

TEST_F(ChoosePlayerTest, NoPlayersGiveAnEmptyList) {
  OpenChooser();
  RecordChoices();
  EXPECT_EQ(Choices(), "-1 0 {}");
}

TEST_F(ChoosePlayerTest, EightPlayersGiveSixNamesAndTheirCount) {
  OpenChooser();
  for (int i = 1; i <= 8; ++i) {
    Session().CreateNewUser(TString::Format("P%d", i));
  }
  RecordChoices();
  EXPECT_EQ(Choices(), "7 8 {P1|P2|P3|P4|P5|P6}");
}

TEST_F(ChoosePlayerTest, NamesArriveAsTheyWereTypedAndRunNothing) {
  OpenChooser();
  const std::vector<std::string> names = {"O'Brien", "back\\slash", "]]", "two\nlines", "Zoë",
                                          "x',os.exit(1),'"};
  for (const std::string& name : names) {
    Session().CreateNewUser(name.c_str());
  }
  RecordChoices();
  EXPECT_EQ(Lua("#gChoice.names"), "6");
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(Lua("gChoice.names[" + std::to_string(i + 1) + "]"), names[i]);
  }
}

TEST_F(ChoosePlayerTest, TheLowestButtonOnIsTheSelectedPlayerAndNoneIsMinusOne) {
  OpenChooser();
  for (const char* name : {"Ann", "Bob", "Cid", "Dee", "Eve"}) {
    Session().CreateNewUser(name);
  }
  Run("SetPlayerChoices()");
  for (int k = 0; k < 6; ++k) {
    SetOn(k, false);
  }
  EXPECT_EQ(Lua("GetCurrentSelectedUser()"), "-1");
  EXPECT_EQ(Lua("GetSelectedPlayerName()"), "");
  SetOn(4, true);
  SetOn(2, true);
  EXPECT_EQ(Lua("GetCurrentSelectedUser()"), "2");
  EXPECT_EQ(Lua("GetSelectedPlayerName()"), "Cid");

  // "Remove" with no player chosen removes nobody.
  for (int k = 0; k < 6; ++k) {
    SetOn(k, false);
  }
  ClickOn("delete");
  Frames(30);
  EXPECT_EQ(Session().GetNumUsers(), 5);
  EXPECT_EQ(GetPopupManager()->QueueSize(), 0u) << "nobody to remove: no question";
  // A chosen player goes only when the question is answered yes.
  SetOn(1, true);
  ClickOn("delete");
  AnswerPopup("CHOOSE_DELETE_CONFIRM", 2);
  Frames(5);
  EXPECT_EQ(Session().GetNumUsers(), 5) << "cancelled";
  EXPECT_TRUE(Session().IsNameInUse("Bob"));
  ClickOn("delete");
  AnswerPopup("CHOOSE_DELETE_CONFIRM", 1);
  Frames(5);
  EXPECT_EQ(Session().GetNumUsers(), 4);
  EXPECT_FALSE(Session().IsNameInUse("Bob"));
}

TEST_F(ChoosePlayerTest, APlayerTypedInTheDialogIsListedChosenAndGreeted) {
  OpenTitle();
  ClickOn("play");  // no player yet: the chooser first
  ASSERT_TRUE(FramesUntil([this] { return Find("chooser") != nullptr; }));
  EXPECT_FALSE(Find("done")->IsActive());
  ClickOn("new");
  ASSERT_TRUE(FramesUntil([this] { return Find("namefield") != nullptr; }));
  EXPECT_FALSE(Find("ok")->IsActive()) << "OK only once there is a name";
  Type("O'Brien");
  Frames(1);
  EXPECT_EQ(FindAs<TCustomTextEdit>("namefield")->GetTypingSoundsPlayed(), 7);
  ASSERT_TRUE(Find("ok")->IsActive());
  ClickOn("ok");
  ASSERT_TRUE(FramesUntil([this] { return Find("chooser") != nullptr; }));
  EXPECT_EQ(Session().GetCurrentUserName(), TString("O'Brien"));
  EXPECT_EQ(Lua("GetLabel('button0')"), "O'Brien");
  EXPECT_TRUE(FindAs<TButton>("button0")->GetToggleState());
  EXPECT_FALSE(Find("button1")->IsActive());

  ClickOn("done");
  // "Play" goes on to the map once there is a player, after the new
  // player's comics, each clicked away; the map's "back" leads to the title
  // again (asked for as its button does: the buttons' pictures take no
  // clicks on this display's textures).
  ASSERT_TRUE(FramesUntil([this] {
    if (Find("moviebackdrop") != nullptr) {
      ClickOn("moviebackdrop");
    }
    return Find("map") != nullptr;
  }));
  Run("SendMapGameMessage('back')");
  ASSERT_TRUE(FramesUntil([this] { return Find("mainmenu") != nullptr; }));
  EXPECT_EQ(std::string(FindAs<TText>("welcome")->GetText().CStr()), "Welcome, O'Brien!");
  EXPECT_TRUE(Find("changeplayer")->IsActive());
}

// "Back" takes no choice: the player who opened the chooser from the title
// is still the current one, whoever was made or removed there (each new
// player and each removal makes another player current on the way), and so
// he stays when the game starts again. When he himself was removed, the
// player the removal made current stays. Players Ann, Bob and Cid.
struct TBackCase {
  const char* opener;
  std::vector<std::string> steps;  // "+Name" made, "-Name" removed, in the chooser
  const char* current;             // after "Back"
};

void PrintTo(const TBackCase& c, std::ostream* os) {
  *os << "opened by " << c.opener << ", " << ::testing::PrintToString(c.steps);
}

class ChooserBackTest : public ChoosePlayerTest, public ::testing::WithParamInterface<TBackCase> {};

TEST_P(ChooserBackTest, LeavesThePlayerWhoOpenedTheChooserCurrent) {
  const TBackCase& c = GetParam();
  OpenTitle();
  for (const char* name : {"Ann", "Bob", "Cid"}) {
    Session().CreateNewUser(name);
  }
  for (int32_t slot = 0; slot < Session().GetNumUsers(); ++slot) {
    if (Session().GetUserName(slot) == TString(c.opener)) {
      Session().SetCurrentUser(slot);
    }
  }
  Run("ProcessStart('scripts/mainmenu.lua')");
  ASSERT_TRUE(UntilTitle());
  ASSERT_EQ(Session().GetCurrentUserName(), TString(c.opener));

  ClickOn("changeplayer");
  ASSERT_TRUE(FramesUntil([this] { return Find("chooser") != nullptr; }));
  for (const std::string& step : c.steps) {
    if (step[0] == '+') {
      MakePlayer(step.substr(1));
    } else {
      RemovePlayer(step.substr(1));
    }
  }
  ClickOn("back");
  ASSERT_TRUE(UntilTitle());
  EXPECT_EQ(Session().GetCurrentUserName(), TString(c.current));
  EXPECT_EQ(std::string(FindAs<TText>("welcome")->GetText().CStr()), std::string("Welcome, ") + c.current + "!");

  // The current player is kept in the store: the game starts again with him.
  EndGame();
  StartGame();
  EXPECT_EQ(Session().GetCurrentUserName(), TString(c.current)) << "after a new start";
}

INSTANTIATE_TEST_SUITE_P(MadeAndRemoved, ChooserBackTest,
                         ::testing::Values(TBackCase{"Ann", {"+Tia", "-Tia"}, "Ann"},  // the removal made Cid current
                                           TBackCase{"Bob", {"+Tia", "+Udo", "-Tia"}, "Bob"},  // Cid, then Udo
                                           TBackCase{"Cid", {"-Ann", "+Tia"}, "Cid"},  // Cid moved up a slot
                                           TBackCase{"Bob", {"-Bob", "+Tia"}, "Ann"},  // the slot before Bob's
                                           TBackCase{"Ann", {"-Ann", "+Tia"}, "Cid"}));  // the first gone: the last one

}  // namespace
}  // namespace RE50
