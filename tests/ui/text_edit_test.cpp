// The text field through the engine's own start-up: typing with its limits
// and filters, stars and the caret, the edit group that Tab walks, paste,
// markup that must stay text, and the label taken as written.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/key_codes.h"
#include "core/services/manual_timer.h"
#include "core/ui/rich_text.h"
#include "core/ui/text_edit.h"
#include "tests/ui/recording_service_host.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// A field that writes down what it is asked (kind and character).
class TRecEdit : public TTextEdit {
 public:
  // Factory handed to MakeWindow, so that fields built from a style string are TRecEdit instances.
  static TWindow* Create() { return new TRecEdit(); }
  // Records the request, then passes it on unchanged, so the field behaves as a plain TTextEdit.
  bool EditCommand(int32_t kind, uint32_t character) override {
    asked.emplace_back(kind, character);
    return TTextEdit::EditCommand(kind, character);
  }
  // Every EditCommand request in the order it arrived, as (kind, character) pairs; tests clear it
  // to look at one key alone.
  std::vector<std::pair<int32_t, uint32_t>> asked;
  // True if any recorded request had this kind, whatever its character.
  bool AskedKind(int32_t kind) const {
    for (const auto& entry : asked) {
      if (entry.first == kind) {
        return true;
      }
    }
    return false;
  }
};

using TextEditBase = WidgetTest;

class TextEditTest : public WidgetTest {
 protected:
  // A field in a dialog (its modal window), with the focus.
  TRecEdit* Field(const std::string& fields, TWindow* parent = nullptr) {
    if (parent == nullptr) {
      parent = Dialog();
    }
    // The cast holds because the factory passed in makes a TRecEdit.
    auto* field = static_cast<TRecEdit*>(MakeWindow(&TRecEdit::Create, fields, parent));
    Manager().SetFocus(field);
    return field;
  }
  // Creates the dialog on first use only. Every field of a test that gives no parent therefore
  // lands in the same modal window, which is what puts them in one edit group.
  TWindow* Dialog() {
    if (dialog_ == nullptr) {
      dialog_ = PushDialog("dialog");
    }
    return dialog_;
  }
  // Each byte is passed through unsigned char, so bytes above 127 do not turn into negative
  // character codes.
  void Type(const std::string& text) {
    for (char c : text) {
      Char(static_cast<unsigned char>(c));
    }
  }
  // Returns "" when the field has no rich text yet, instead of dereferencing a null pointer.
  static std::string Shown(const TTextEdit& field) {
    return field.GetRichText() != nullptr ? field.GetRichText()->GetText().CStr() : "";
  }
  // Counts journal lines that begin with "delivered 7:" followed by the name and a space. The
  // trailing space keeps "A" from also matching a field named, say, "AB".
  int ChangedMessages(const std::string& name) {
    int count = 0;
    for (const std::string& line : Journal()) {
      count += line.rfind("delivered 7:" + name + " ", 0) == 0 ? 1 : 0;
    }
    return count;
  }
  // Blink time: the caret shows for the second half of every 800 ms.
  void CaretVisible(TTextEdit& field) { BlinkTo(field, kCaretShownAt); }
  void CaretHidden(TTextEdit& field) { BlinkTo(field, kCaretHiddenAt); }
  // Advances the timer just far enough for the blink time modulo the period to equal phase. With
  // an 800 ms period and a blink time of 1000, the remainder is 200, so showing (600) advances
  // (600 + 800 - 200) % 800 = 400. Adding the period first keeps the unsigned sum from wrapping
  // below zero, and the last modulo makes the advance 0 when the phase is already reached.
  // UpdateDisplay then rebuilds the shown text for that moment.
  void BlinkTo(TTextEdit& field, uint32_t phase) {
    const uint32_t period = TTextEdit::kBlinkPeriodMs;
    timer_.Advance((phase + period - field.GetBlinkTime() % period) % period);
    field.UpdateDisplay();
  }
  // The recording host is made after the base fixture is set up and, in TearDown, released before
  // the base is torn down, the reverse order.
  void SetUp() override {
    TextEditBase::SetUp();
    // The host supplies the clipboard the paste tests fill and records the input-method
    // rectangles.
    host_ = std::make_unique<TRecordingServiceHost>();
  }
  void TearDown() override {
    host_.reset();
    TextEditBase::TearDown();
  }
  TRecordingServiceHost& Host() { return *host_; }

  static constexpr uint32_t kCaretShownAt = 600;
  static constexpr uint32_t kCaretHiddenAt = 200;
  // Only BlinkTo advances this timer, so caret states depend on nothing but the test's own steps.
  TManualTimer timer_{1000};
  std::unique_ptr<TRecordingServiceHost> host_;

 private:
  TWindow* dialog_ = nullptr;
};

// The style gives no length limit, so these ten characters are the field's default capacity.
TEST_F(TextEditTest, TheEleventhCharacterIsRefusedWithKindFive) {
  TRecEdit* field = Field("name='player', w=300, h=30");
  Journal().clear();
  Type("abcdefghij");
  EXPECT_STREQ(field->GetText().CStr(), "abcdefghij");
  EXPECT_EQ(ChangedMessages("player"), 10);
  field->asked.clear();
  // The refused character is first asked for as an insert, then reported as refused. OnChar
  // returns false and the text is unchanged.
  EXPECT_FALSE(field->OnChar("k"));
  EXPECT_STREQ(field->GetText().CStr(), "abcdefghij");
  using Asked = std::vector<std::pair<int32_t, uint32_t>>;
  EXPECT_EQ(field->asked, (Asked{{TTextEdit::kInsertChar, 'k'}, {TTextEdit::kRefused, 'k'}}));
  Journal().clear();
  Frame();
  // A refused character posts no change message, even after a frame.
  EXPECT_EQ(ChangedMessages("player"), 0);
}

// Typing "abcd" leaves the caret at 4, and two Left presses bring it to 2.
TEST_F(TextEditTest, PasswordStarsCarryTheCaretAtItsPlace) {
  TRecEdit* field = Field("password=true, w=300, h=30");
  Type("abcd");
  Key(kKeyLeft, kModExtended);
  Key(kKeyLeft, kModExtended);
  EXPECT_EQ(field->GetCaret(), 2);
  CaretVisible(*field);
  // The shown text masks each character with a star and puts the cursor tag at the caret's place
  // among the stars, while GetText keeps the real characters.
  EXPECT_EQ(Shown(*field), "**<cursor>**");
  CaretHidden(*field);
  EXPECT_EQ(Shown(*field), "****");
  // Without the focus there is no caret at all.
  Manager().SetFocus(nullptr);
  CaretVisible(*field);
  EXPECT_EQ(Shown(*field), "****");
  EXPECT_STREQ(field->GetText().CStr(), "abcd");
}

TEST_F(TextEditTest, AnIgnoredCharacterIsSwallowedAndStillReported) {
  // Characters listed in ignore are swallowed: OnChar returns true but the text is unchanged. Each
  // one still posts a change message, which the frame delivers.
  TRecEdit* field = Field("name='code', ignore='x-', w=300, h=30");
  Type("ab");
  Journal().clear();
  EXPECT_TRUE(field->OnChar("x"));
  EXPECT_TRUE(field->OnChar("-"));
  Frame();
  EXPECT_STREQ(field->GetText().CStr(), "ab");
  EXPECT_EQ(ChangedMessages("code"), 2);
}

// Each case gets a fresh, empty, focused field, so the caret starts at 0 and there is nothing to
// move over or delete.
TEST_F(TextEditTest, KeysThatDoNothingReportKindFive) {
  struct TCase {
    const char* what;
    std::function<bool(TRecEdit&)> press;
  };
  const std::vector<TCase> cases = {
      {"Backspace at 0", [](TRecEdit& f) { return f.OnChar(TString::FromChar(kKeyBackspace)); }},
      {"Left at 0", [](TRecEdit& f) { return f.OnKeyDown(kKeyLeft, kModExtended); }},
      {"Right at the end", [](TRecEdit& f) { return f.OnKeyDown(kKeyRight, kModExtended); }},
      {"Delete at the end", [](TRecEdit& f) { return f.OnKeyDown(kKeyDelete, kModExtended); }},
      {"a control character", [](TRecEdit& f) { return f.OnChar(TString::FromChar(3)); }},
  };
  for (const TCase& c : cases) {
    TRecEdit* field = Field("w=300, h=30");
    c.press(*field);
    // A key with nothing to act on is reported as kRefused and never as kMoveOrDelete, and it
    // leaves both text and caret alone.
    EXPECT_TRUE(field->AskedKind(TTextEdit::kRefused)) << c.what;
    EXPECT_FALSE(field->AskedKind(TTextEdit::kMoveOrDelete)) << c.what;
    EXPECT_STREQ(field->GetText().CStr(), "") << c.what;
    EXPECT_EQ(field->GetCaret(), 0) << c.what;
  }
}

// The steps trace as follows: "abcd" with the caret at 4; two Left presses bring it to 2;
// Backspace removes "b", giving "acd" with the caret at 1; Delete removes "c", giving "ad"; "X" is
// inserted at 1, giving "aXd" with the caret at 2.
TEST_F(TextEditTest, EditingMovesTheCaretAndDeletes) {
  TRecEdit* field = Field("w=300, h=30");
  Type("abcd");
  Key(kKeyLeft, kModExtended);
  Key(kKeyLeft, kModExtended);
  Char(kKeyBackspace);
  EXPECT_STREQ(field->GetText().CStr(), "acd");
  Key(kKeyDelete, kModExtended);
  EXPECT_STREQ(field->GetText().CStr(), "ad");
  Type("X");
  EXPECT_STREQ(field->GetText().CStr(), "aXd");
  EXPECT_EQ(field->GetCaret(), 2);
  // Plain letters are the field's; keys with Ctrl are not.
  EXPECT_TRUE(field->OnKeyDown('Q', 0));
  EXPECT_FALSE(field->OnKeyDown('Q', kModCtrl));
}

// The three fields share the lazily made dialog, so they form one group of three in creation
// order.
TEST_F(TextEditTest, TabSkipsAHiddenFieldAndWraps) {
  TRecEdit* a = Field("name='A', w=100, h=30, y=0");
  TRecEdit* b = Field("name='B', w=100, h=30, y=40");
  TRecEdit* c = Field("name='C', w=100, h=30, y=80");
  ASSERT_NE(a->GetEditGroup(), nullptr);
  EXPECT_EQ(a->GetEditGroup(), c->GetEditGroup());
  EXPECT_EQ(a->GetEditGroup()->size(), 3u);
  b->SetVisible(false);
  Manager().SetFocus(a);
  Journal().clear();
  // Tab from A skips hidden B and lands on C, and the next Tab wraps back to A. Moving the focus
  // posts no change message.
  Char(kKeyTab);
  EXPECT_EQ(Manager().GetFocus(), c);
  Char(kKeyTab);
  EXPECT_EQ(Manager().GetFocus(), a);
  EXPECT_EQ(ChangedMessages("A") + ChangedMessages("C"), 0);
  // A field that goes leaves its group.
  Dialog()->RemoveChild(c);
  delete c;
  // After C is removed and deleted, the group holds A and hidden B. Tab from A then finds no other
  // visible field and keeps the focus on A.
  EXPECT_EQ(a->GetEditGroup()->size(), 2u);
  Char(kKeyTab);
  EXPECT_EQ(Manager().GetFocus(), a);
}

// The earlier "zz" is not kept: after the paste the text is the clipboard's alone, with its tab
// dropped, and the caret sits at its end, 4. The paste posts one change message.
TEST_F(TextEditTest, PasteDropsTabsAndTellsTheScreen) {
  TRecEdit* field = Field("name='pasted', w=300, h=30");
  Type("zz");
  Host().clipboard = "ab\tcd";
  Journal().clear();
  EXPECT_TRUE(field->OnKeyDown('V', kModCtrl));
  EXPECT_STREQ(field->GetText().CStr(), "abcd");
  EXPECT_EQ(field->GetCaret(), 4);
  Frame();
  EXPECT_EQ(ChangedMessages("pasted"), 1);

  // Shift+Insert pastes too; a long text is cut to the field's length.
  Host().clipboard = "0123456789ABCDEF";
  EXPECT_TRUE(field->OnKeyDown(kKeyPaste, kModShift));
  // The 16-character clipboard is cut to the default ten-character limit, and it too replaces the
  // text before it.
  EXPECT_STREQ(field->GetText().CStr(), "0123456789");
  // An empty clipboard, or a non-ASCII one in a field without UTF-8,
  // pastes nothing.
  TRecEdit* ascii = Field("utf8=false, w=300, h=30");
  Type("ok");
  Host().clipboard = "Grüße";
  // Both pastes are answered true even though they leave the text unchanged.
  EXPECT_TRUE(ascii->OnKeyDown('V', kModCtrl));
  Host().clipboard = "";
  EXPECT_TRUE(ascii->OnKeyDown('V', kModCtrl));
  EXPECT_STREQ(ascii->GetText().CStr(), "ok");
}

// GetText keeps the typed characters exactly as typed. The shown rich text puts a backslash before
// each "<" and doubles each backslash, so "<b>x\" shows as "\<b>x\\" and no bold run appears.
TEST_F(TextEditTest, TypedMarkupIsShownAsText) {
  TRecEdit* field = Field("w=300, h=30");
  Type("<b>x\\");
  EXPECT_STREQ(field->GetText().CStr(), "<b>x\\");
  Manager().SetFocus(nullptr);
  field->UpdateDisplay();
  EXPECT_EQ(Shown(*field), "\\<b>x\\\\");
  for (const auto& line : field->GetRichText()->Lines()) {
    for (const TTextRun& run : line->runs) {
      EXPECT_EQ(run.bold, 0) << "a typed tag took effect";
    }
  }
  // A trailing backslash cannot swallow the caret.
  Manager().SetFocus(field);
  CaretVisible(*field);
  EXPECT_EQ(Shown(*field), "\\<b>x\\\\<cursor>");
  bool caret = false;
  for (const auto& line : field->GetRichText()->Lines()) {
    for (const TTextRun& run : line->runs) {
      caret = caret || run.caret != 0;
    }
  }
  EXPECT_TRUE(caret);
  // The input method is placed at the caret, inside the field.
  ASSERT_FALSE(Host().inputRects.empty());
  const TRect screen = field->GetScreenRect();
  const TRect& area = Host().inputRects.back();
  // The input-method rectangle starts inside the field's screen rectangle horizontally and at its
  // top.
  EXPECT_GT(area.left, screen.left);
  EXPECT_LT(area.left, screen.right);
  EXPECT_EQ(area.top, screen.top);
}

// A field of zero width refuses every character and reports kRefused.
TEST_F(TextEditTest, AFieldWithoutSizeRefusesTyping) {
  TRecEdit* field = Field("w=0, h=30");
  EXPECT_FALSE(field->OnChar("a"));
  EXPECT_TRUE(field->AskedKind(TTextEdit::kRefused));
  EXPECT_STREQ(field->GetText().CStr(), "");
}

// A non-ASCII character is taken by default, refused when utf8 is false, and taken again when a
// password field has utf8 false. A taken character makes the text one character long.
TEST_F(TextEditTest, NonAsciiNeedsUtf8OrAPassword) {
  struct TCase {
    const char* fields;
    bool typed;
  };
  const TCase cases[] = {
      {"w=300, h=30", true},
      {"utf8=false, w=300, h=30", false},
      {"utf8=false, password=true, w=300, h=30", true},
  };
  for (const TCase& c : cases) {
    TRecEdit* field = Field(c.fields);
    EXPECT_EQ(field->OnChar("é"), c.typed) << c.fields;
    EXPECT_EQ(field->GetText().Length(), c.typed ? 1 : 0) << c.fields;
  }
}

// The strings file is written before the engine starts, so TITLE has a text for the lookup to
// find.
class TextEditLabelTest : public TextEditTest {
 protected:
  void BeforeEngine() override {
    WriteFile(AssetsFolder() / "strings.xml", StringsSheet({{"TITLE", "Villainy"}}));
  }
};

// The field shows its label field exactly as written, without looking it up, and puts the caret
// after its five characters.
TEST_F(TextEditLabelTest, TheLabelIsShownAsWritten) {
  TRecEdit* field = Field("label='TITLE', w=300, h=30");
  EXPECT_STREQ(field->GetText().CStr(), "TITLE");
  EXPECT_EQ(field->GetCaret(), 5);
  // The lookup is on again for the windows after it.
  EXPECT_STREQ(MakeText("label='TITLE', w=300, h=30")->GetText().CStr(), "Villainy");
}

}  // namespace
}  // namespace RE50
