// The game's text field in the new-player dialog: the prompt, the OK
// button that follows the text, the typing sounds and the display keys.
#include "core/gamestate/game_state.h"
#include "core/platform/event.h"
#include "core/platform/key_codes.h"
#include "core/ui/window_manager.h"
#include "game/session/game_session.h"
#include "game/ui/custom_text_edit.h"
#include "tests/front_door/front_door_fixture.h"

namespace RE50 {
namespace {

class TextFieldTest : public FrontDoorTest {
 protected:
  // Opens the title, runs the new-player script modally from Lua (gName gets its result, or
  // 'none'), then waits frames until "namefield" exists. The field must be a TCustomTextEdit
  // holding focus, so the key helpers reach it; every test calls this first.
  void OpenDialog() {
    OpenTitle();
    Run("gName = DoModal('scripts/newplayer.lua') or 'none'");
    ASSERT_TRUE(FramesUntil([this] { return Find("namefield") != nullptr; })) << LogText();
    field = FindAs<TCustomTextEdit>("namefield");
    ASSERT_NE(field, nullptr) << "\"TextEdit\" makes the game's field";
    ASSERT_EQ(Manager().GetFocus(), field);
  }
  std::string Text() { return field->GetText().CStr(); }
  // Find("ok") is dereferenced unchecked, so call this only while the dialog is open.
  bool OkShown() { return Find("ok")->IsActive(); }
  // Read as text: the tests expect "1" while the dialog is open and "0" once it has closed.
  static std::string BlockState() { return TGameState::Instance()->GetState("blockfullscreen").CStr(); }

  TCustomTextEdit* field = nullptr;
};

TEST_F(TextFieldTest, TheFirstCharacterReplacesThePrompt) {
  OpenDialog();
  EXPECT_EQ(Text(), "Your name");
  EXPECT_FALSE(OkShown());
  Char('Z');
  EXPECT_EQ(Text(), "Z");
  EXPECT_TRUE(OkShown());
  EXPECT_EQ(field->GetTypingSoundsPlayed(), 1);
}

TEST_F(TextFieldTest, AClickClearsThePromptAndIsUsedUp) {
  OpenDialog();
  // The first click on the prompt empties it and is consumed; a second identical click returns
  // false.
  EXPECT_TRUE(field->OnMouseUp(TPoint(3, 3)));
  EXPECT_EQ(Text(), "");
  EXPECT_FALSE(field->OnMouseUp(TPoint(3, 3))) << "afterwards a click is a text window's";
  Type("Al");
  EXPECT_EQ(Text(), "Al");
}

TEST_F(TextFieldTest, OkFollowsTypingAndBackspaceButNotDelete) {
  OpenDialog();
  Char('A');
  ASSERT_TRUE(OkShown());
  // Backspace on the single character empties the text, and OK hides again.
  Char(kKeyBackspace);
  EXPECT_EQ(Text(), "");
  EXPECT_FALSE(OkShown());
  Char('B');
  ASSERT_TRUE(OkShown());
  Key(kKeyLeft);
  // Left then Delete removes "B", but OK stays shown.
  Key(kKeyDelete);
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(OkShown()) << "Delete does not pass the edit hook";
}

TEST_F(TextFieldTest, ARefusedCharacterPlaysNothing) {
  OpenDialog();
  // Twenty characters are typed, sixteen kept; the sound count of 16 shows the four refused ones
  // played nothing.
  Type("abcdefghijklmnopqrst");
  EXPECT_EQ(Text(), "abcdefghijklmnop");
  EXPECT_EQ(field->GetTypingSoundsPlayed(), 16);
}

TEST_F(TextFieldTest, TheDisplayKeysAreBlockedWhileTheDialogIsOpen) {
  OpenDialog();
  EXPECT_EQ(BlockState(), "1");
  Type("Ann");
  Key(kKeyEnter);
  // Enter goes both as a key and as a character; Frames(3) lets the dialog close before gName is
  // read.
  Char(kKeyEnter);
  Frames(3);
  EXPECT_EQ(Lua("gName"), "Ann");
  EXPECT_EQ(Find("namefield"), nullptr);
  EXPECT_EQ(BlockState(), "0");
}

TEST_F(TextFieldTest, ATakenNameIsRefusedWithANote) {
  OpenDialog();
  Session().CreateNewUser("Ann");
  Type("Ann");
  ClickOn("ok");
  EXPECT_NE(Find("namefield"), nullptr);
  EXPECT_EQ(Lua("GetLabel('message')"), "That name is taken already.");
  // The note was about the name as it stood: a character or a backspace
  // takes it away.
  Char('e');
  EXPECT_EQ(Lua("GetLabel('message')"), "") << "a character";
  // Takes "Anne" back to "Ann" so OK is refused again and the note reappears.
  Char(kKeyBackspace);
  ClickOn("ok");
  ASSERT_EQ(Lua("GetLabel('message')"), "That name is taken already.");
  Char(kKeyBackspace);
  EXPECT_EQ(Lua("GetLabel('message')"), "") << "a backspace";
  EXPECT_EQ(Text(), "An");
}

}  // namespace
}  // namespace RE50
