#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_spiders.h"

namespace RE50 {

class TClock;
class TTextEdit;

// The fields of one modal window that Tab walks, in the order they joined.
using TEditGroup = std::vector<TTextEdit*>;

// The one-line text field (window type "TextEdit"): the player types a name,
// a password or an account into it. It keeps the raw text and a caret, shows
// the text (or stars) with a blinking caret through its rich text, filters
// what may be typed, moves the caret with the arrow keys, pastes from the
// clipboard and lets Tab move the focus to the next field of its modal
// window. Every accepted edit posts kTextEditChanged named with the field's
// window name. Subclasses veto or react to edits through EditCommand.
class TTextEdit : public TText {
 public:
  RE50_WINDOW_CLASS(TTextEdit, TText)

  // What EditCommand is asked about.
  enum TEditKind : int32_t {
    kInsertChar = 0,   // a character is about to be inserted
    kMoveOrDelete = 1, // the caret moves, or the character before it goes
    kEnterTyped = 2,
    kTabTyped = 3,
    kPasteAsked = 4,
    kRefused = 5,      // a key was refused or did nothing
  };
  static constexpr uint32_t kDefaultMaxLength = 10;
  // The caret blinks on the field's own clock: hidden for the first half of
  // each period, shown for the second.
  static constexpr uint32_t kBlinkPeriodMs = 800;
  static constexpr int32_t kRefreshPeriodMs = 200;

  TTextEdit();
  ~TTextEdit() override;

  bool OnAttached() override;
  // Reads "password", "length", "ignore" and "utf8"; the "label" is taken
  // literally as the first text, never looked up in the string table.
  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnTaskAnimate() override;
  bool OnChar(const TString& text) override;
  bool OnKeyDown(int32_t key, int32_t modifiers) override;
  // The raw text; the caret goes to its end.
  void SetText(const TString& text) override;
  // The raw text, not the shown one.
  TString GetText() override { return text; }
  // Asked before every edit (see TEditKind); a subclass vetoes or reacts.
  virtual bool EditCommand(int32_t kind, uint32_t character);

  void SetPassword(bool on);
  void SetUtf8(bool on) { utf8 = on; }
  void SetIgnore(const TString& characters) { ignored = characters; }
  void SetMaxLength(uint32_t length) { maxLength = length; }
  uint32_t GetMaxLength() const { return maxLength; }
  // With the caret hidden for good, typing is refused.
  void SetCaretShown(bool on) { caretShown = on; }
  int32_t GetCaret() const { return caret; }
  bool IsPassword() const { return password; }
  // Milliseconds on the blink clock, which starts with the field.
  uint32_t GetBlinkTime() const;

  // Refreshes the shown text: the raw text or stars, with the caret tag
  // while the field has the focus and the caret is in its visible phase.
  void UpdateDisplay();
  // Removes the character before the caret; nothing at position 0.
  void DeleteBeforeCursor();
  // Shares the edit group of the first other field of the modal window, or
  // starts one. Nothing (and a later call tries again) outside a modal
  // window.
  void JoinEditGroup();
  const std::shared_ptr<TEditGroup>& GetEditGroup() const { return group; }

  // The clipboard text as a paste leaves it: cut to the length, ignored and
  // control characters dropped.
  static TString CleanPaste(const TString& pasted, uint32_t maxLength, const TString& ignored);

 private:
  bool Type(uint32_t character);
  bool TabToNextField(uint32_t character);
  bool Paste();
  void PostChanged();
  void LeaveEditGroup();
  // Tells the window system where the caret is, so that an input method
  // opens beside it.
  void PlaceTextInput();

  uint32_t maxLength = kDefaultMaxLength;
  std::shared_ptr<TEditGroup> group;
  TString text;
  int32_t caret = 0;
  bool caretShown = true;
  bool utf8 = true;
  bool password = false;
  bool blinkVisible = false;
  TString ignored;
  std::shared_ptr<TClock> blinkClock;
  TRect lastInputRect;
};

// Finds, depth first, the first text field other than the joining one whose
// edit group does not hold it yet.
class TextSpider : public TWindowSpider {
 public:
  explicit TextSpider(const TTextEdit* joining) : joining(joining) {}
  bool Visit(TWindow* window) override;
  TTextEdit* found = nullptr;

 private:
  const TTextEdit* joining;
};

}  // namespace RE50
