/*
 * Implements the one-line text field on top of the text widget. The raw text and the caret live
 * here, and UpdateDisplay rebuilds the shown rich text after every edit and on each animation
 * tick: escaped text or stars, plus a caret tag during its visible blink phase. Typed characters
 * go from OnChar to Type to EditCommand, which accepts or vetoes each edit before the text
 * changes. OnChar and Paste post kTextEditChanged when they report a change. JoinEditGroup gives
 * the fields of one modal window a shared vector that Tab walks, and the vector lives as long as
 * any member holds it.
 */
#include "core/ui/text_edit.h"

#include <algorithm>

#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/platform/key_codes.h"
#include "core/platform/event.h"
#include "core/services/engine_services.h"
#include "core/tasks/clock.h"
#include "core/ui/font_manager.h"
#include "core/ui/message.h"
#include "core/ui/modal_window.h"
#include "core/ui/rich_text.h"
#include "core/ui/window_manager.h"

namespace RE50 {

namespace {

// Codes below this are control characters. OnChar refuses them unless they are one of the named
// keys, and CleanPaste drops them.
constexpr uint32_t kFirstPrintable = 32;
// Above this a character is outside ASCII, and Type takes such a character only with utf8 or
// password on.
constexpr uint32_t kLastAscii = 127;
constexpr int32_t kTaskRestartMode = 1;

// One star per character, so the shown string keeps the raw text's length and the caret tag goes
// in at the same index. A count of zero or less gives an empty string.
TString Stars(int32_t count) {
  TString stars;
  for (int32_t i = 0; i < count; ++i) {
    stars.AppendChar('*');
  }
  return stars;
}

}  // namespace

// False leaves the text widget's open flag off. The focus flag lets a left press focus the field,
// as DispatchEvent does for focus-taking windows.
TTextEdit::TTextEdit() : TText(false), blinkClock(TClock::Create()) {
  flags |= kTakesFocus;
  // The blink counts from the field's birth.
  blinkClock->Stop();
  blinkClock->Resume();
}

TTextEdit::~TTextEdit() {
  LeaveEditGroup();
}

// Joining comes first because the field is now in the tree and may reach its modal window.
bool TTextEdit::OnAttached() {
  JoinEditGroup();
  return TText::OnAttached();
}

void TTextEdit::Init(const TWindowStyle& style) {
  JoinEditGroup();
  const bool passwordStyle = style.GetBool("password", false);
  const double length = style.GetNumber("length", kDefaultMaxLength);
  const TString ignore = style.GetString("ignore", "");
  utf8 = style.GetBool("utf8", true);

  // A field's label is its first text as written, never a string-table
  // label: the lookup is switched off around the text widget's Init.
  TWindowManager* manager = TWindowManager::Instance();
  // SetScriptFlag returns the old value, so tableReady holds whether the table was ready, and that
  // value is put back once TText::Init has run. Without a manager nothing is switched.
  const bool tableReady = manager != nullptr && manager->SetScriptFlag(false);
  // Set before TText::Init because the label reaches this field's SetText from there, and it then
  // already shows as stars.
  if (passwordStyle) {
    SetPassword(true);
  }
  TText::Init(style);
  if (manager != nullptr) {
    manager->SetScriptFlag(tableReady);
  }
  // The style number is clamped to an int, and a negative length becomes 0. A length of 0 refuses
  // every typed character and cuts every paste to nothing.
  maxLength = static_cast<uint32_t>(std::max(0, ClampToInt(length)));
  ignored = ignore;
}

void TTextEdit::Draw() {
  JoinEditGroup();
  TText::Draw();
}

bool TTextEdit::OnTaskAnimate() {
  // Runs on the animation period that JoinEditGroup starts, so the blink phase is rechecked about
  // every 200 ms.
  UpdateDisplay();
  return true;
}

// TText::InitText calls this virtual with the label, so a field's first text is its label, with
// the caret after it.
void TTextEdit::SetText(const TString& newText) {
  text = newText;
  caret = text.Length();
  UpdateDisplay();
}

uint32_t TTextEdit::GetBlinkTime() const {
  return blinkClock->GetTime();
}

void TTextEdit::SetPassword(bool on) {
  password = on;
  UpdateDisplay();
}

void TTextEdit::UpdateDisplay() {
  // Typed text is shown, never obeyed: escaped, "<" cannot open a tag and a
  // trailing "\" cannot swallow the caret tag.
  const auto shownPart = [this](int32_t start, int32_t end) {
    return password ? Stars(end - start) : EscapeRichText(text.Substring(start, end - start));
  };
  // Without the focus, or in the hidden phase, the text is shown without a caret.
  TString shown = shownPart(0, text.Length());
  TWindowManager* manager = TWindowManager::Instance();
  const bool focused = manager != nullptr && manager->GetFocus() == this;
  bool caretVisible = false;
  if (focused) {
    // With the 800 ms period the threshold is 400. At 1300 ms, 1300 % 800 = 500, so the caret
    // shows; at 1000 ms the remainder is 200, so it hides.
    caretVisible = blinkClock->GetTime() % kBlinkPeriodMs > kBlinkPeriodMs / 2;
    // A phase flip redraws the screen even when nothing was typed.
    if (caretVisible != blinkVisible) {
      blinkVisible = caretVisible;
      manager->Invalidate();
    }
    if (caretVisible && caretShown) {
      // Each half is escaped on its own, so the caret tag itself stays a tag; with stars the caret
      // index still matches.
      shown = shownPart(0, caret) + "<cursor>" + shownPart(caret, text.Length());
    }
  }
  // TText::SetText does nothing when the shown string has not changed.
  TText::SetText(shown);
  if (caretVisible && caretShown) {
    // Placed only after the new text is laid out, so the run carrying the caret is current.
    PlaceTextInput();
  }
}

void TTextEdit::PlaceTextInput() {
  if (richText == nullptr) {
    return;
  }
  for (const auto& line : richText->Lines()) {
    for (const TTextRun& run : line->runs) {
      // Only the run the caret tag went into carries a non-zero caret.
      if (run.caret == 0) {
        continue;
      }
      // The caret is drawn after the glyphs of the run that carries it.
      const TRect screen = GetScreenRect();
      const int32_t x = screen.left + line->anchorX + static_cast<int32_t>(line->offsetX) + run.endX;
      // One pixel wide and the field's full height.
      const TRect area(x, screen.top, x + 1, screen.bottom);
      // Only a moved caret is reported to the window system.
      if (area != lastInputRect) {
        lastInputRect = area;
        SetTextInputRect(area);
      }
      return;
    }
  }
}

void TTextEdit::DeleteBeforeCursor() {
  if (caret <= 0) {
    return;
  }
  text.Erase(caret - 1, 1);
  --caret;
  UpdateDisplay();
}

// An insert needs a built rich text, room under maxLength and a glyph in the font. A refused
// insert is passed on as kRefused through the virtual call, so a subclass hears it. Moves, deletes
// and pastes pass, while Enter, Tab and refusals return false.
bool TTextEdit::EditCommand(int32_t kind, uint32_t character) {
  switch (kind) {
    case kInsertChar:
      // A field made without a size has no text to measure glyphs with.
      if (richText != nullptr && static_cast<uint32_t>(text.Length()) < maxLength &&
          FontHasGlyph(*richText, character, true)) {
        return true;
      }
      EditCommand(kRefused, character);
      return false;
    case kMoveOrDelete:
    case kPasteAsked:
      return true;
    default:
      return false;
  }
}

bool TTextEdit::OnChar(const TString& typed) {
  if (!caretShown || typed.IsEmpty()) {
    return false;
  }
  // Only the first character of the typed string counts.
  const uint32_t character = typed.CharAt(0);
  bool result = false;
  // The named keys are tested before the printable range, so they never reach Type.
  if (character == static_cast<uint32_t>(kKeyEscape)) {
    return false;
  } else if (character == static_cast<uint32_t>(kKeyEnter)) {
    result = EditCommand(kEnterTyped, character);
  } else if (character == static_cast<uint32_t>(kKeyTab)) {
    // Tab's result is returned directly, and any change post is left to TabToNextField.
    return TabToNextField(character);
  } else if (character == static_cast<uint32_t>(kKeyBackspace)) {
    // Backspace at position 0 is a refusal, not an edit.
    if (caret > 0) {
      if (EditCommand(kMoveOrDelete, character)) {
        DeleteBeforeCursor();
        result = true;
      }
    } else {
      result = EditCommand(kRefused, character);
    }
  } else if (character >= kFirstPrintable) {
    result = Type(character);
  } else {
    result = EditCommand(kRefused, character);
  }
  // Only handled edits post, and an Enter that a subclass accepts posts too.
  if (result) {
    PostChanged();
  }
  return result;
}

bool TTextEdit::Type(uint32_t character) {
  if (character > kLastAscii && !utf8 && !password) {
    return false;
  }
  // An ignored character counts as handled, so the key goes no further, though the text stays as
  // it was.
  if (ignored.Find(character) >= 0) {
    return true;
  }
  if (!EditCommand(kInsertChar, character)) {
    return false;
  }
  text.Insert(caret, TString::FromChar(character));
  ++caret;
  UpdateDisplay();
  return true;
}

bool TTextEdit::TabToNextField(uint32_t character) {
  // A subclass that takes Tab keeps the focus here; otherwise the focus moves on.
  if (EditCommand(kTabTyped, character)) {
    PostChanged();
    return true;
  }
  TWindowManager* manager = TWindowManager::Instance();
  if (group == nullptr || manager == nullptr) {
    return false;
  }
  const auto self = std::find(group->begin(), group->end(), this);
  const size_t count = group->size();
  // A field missing from its group walks from index 0.
  const size_t start = self != group->end() ? static_cast<size_t>(self - group->begin()) : 0;
  // Steps wrap around. With three fields and this one at index 2, the order tried is 0, 1, 2, so
  // the field itself comes last and keeps the focus when no other is active.
  for (size_t step = 1; step <= count; ++step) {
    TTextEdit* next = (*group)[(start + step) % count];
    if (next->IsActive()) {
      manager->SetFocus(next);
      // Both fields are refreshed because the caret leaves this field and appears in the next.
      UpdateDisplay();
      next->UpdateDisplay();
      break;
    }
  }
  // False even after the focus moved, so the character still goes up to the parent windows.
  return false;
}

bool TTextEdit::OnKeyDown(int32_t key, int32_t modifiers) {
  JoinEditGroup();
  if (key == kKeyLeft) {
    // A refused move still counts as handled.
    if (caret == 0) {
      EditCommand(kRefused, static_cast<uint32_t>(key));
      return true;
    }
    // A move the subclass vetoes falls through to the modifier test at the end.
    if (EditCommand(kMoveOrDelete, static_cast<uint32_t>(key))) {
      --caret;
      UpdateDisplay();
      return true;
    }
  } else if (key == kKeyRight) {
    if (caret >= text.Length()) {
      EditCommand(kRefused, static_cast<uint32_t>(key));
      return true;
    }
    if (EditCommand(kMoveOrDelete, static_cast<uint32_t>(key))) {
      ++caret;
      UpdateDisplay();
      return true;
    }
  } else if (key == kKeyDelete) {
    if (caret >= text.Length()) {
      EditCommand(kRefused, static_cast<uint32_t>(key));
      return true;
    }
    // The character at the caret goes, and the caret stays where it is.
    text.Erase(caret, 1);
    UpdateDisplay();
    return true;
  } else if ((key == 'V' && (modifiers & kModCtrl) != 0) || key == kKeyPaste) {
    if (EditCommand(kPasteAsked, 0)) {
      Paste();
      return true;
    }
  } else if (key > 'Z') {
    return false;
  }
  // Remaining keys count as handled unless Ctrl, Alt or the extended modifier is held, so
  // shortcuts go up to the parent windows.
  return (modifiers & (kModCtrl | kModAlt | kModExtended)) == 0;
}

TString TTextEdit::CleanPaste(const TString& pasted, uint32_t maxLength, const TString& ignored) {
  // The cap keeps the length in the int range. With a maxLength of 10 the first 10 characters are
  // kept before any are dropped, so the result can be shorter.
  const TString cut = pasted.Substring(0, static_cast<int32_t>(std::min<uint32_t>(maxLength, 0x7fffffff)));
  TString cleaned;
  const int32_t length = cut.Length();
  for (int32_t i = 0; i < length; ++i) {
    const uint32_t c = cut.CharAt(i);
    // Example: "a", a tab and "b" with "-" ignored gives "ab".
    if (c >= kFirstPrintable && ignored.Find(c) < 0) {
      cleaned.AppendChar(c);
    }
  }
  return cleaned;
}

bool TTextEdit::Paste() {
  const TString pasted = ClipboardToString();
  // An empty clipboard, or non-ASCII text in a field without utf8, pastes nothing.
  if (pasted.IsEmpty() || (!utf8 && !pasted.IsAscii())) {
    return false;
  }
  const TString before = text;
  const TString cleaned = CleanPaste(pasted, maxLength, ignored);
  // A paste replaces the whole text instead of inserting at the caret, and SetText leaves the
  // caret after the pasted text.
  SetText("");
  if (cleaned.NotEmpty()) {
    EditCommand(kInsertChar, ' ');
    SetText(cleaned);
  }
  // Screens that watch a field (the score submission's name) must see a
  // pasted name as they see a typed one.
  if (text != before) {
    PostChanged();
  }
  return true;
}

void TTextEdit::PostChanged() {
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->PostMessage(new TMessage(kTextEditChanged, GetName(), this));
  }
}

// Called from OnAttached, Init, Draw and OnKeyDown, so a field added outside a modal window joins
// on a later call. The early return keeps a field from joining twice.
void TTextEdit::JoinEditGroup() {
  if (group != nullptr) {
    return;
  }
  TModalWindow* modal = GetModalParent();
  if (modal == nullptr) {
    return;
  }
  // The blink animation starts only once a modal window exists, since that window owns the task.
  StartAnimation(kRefreshPeriodMs, kTaskRestartMode);
  TextSpider spider(this);
  modal->Walk(spider);
  // With no other field grouped yet, this one starts a new group, which later fields find and
  // share.
  group = spider.found != nullptr ? spider.found->group : std::make_shared<TEditGroup>();
  group->push_back(this);
}

void TTextEdit::LeaveEditGroup() {
  if (group == nullptr) {
    return;
  }
  // The shared vector outlives this field while other members still hold it.
  group->erase(std::remove(group->begin(), group->end(), this), group->end());
  group.reset();
}

bool TextSpider::Visit(TWindow* window) {
  TTextEdit* field = WindowCast<TTextEdit>(window);
  // Fields without a group are passed by, and a group that already holds the joining field is not
  // joined again.
  if (field != nullptr && field != joining && field->GetEditGroup() != nullptr) {
    const TEditGroup& fields = *field->GetEditGroup();
    if (std::find(fields.begin(), fields.end(), joining) == fields.end()) {
      found = field;
      return false;
    }
  }
  // Depth first: this window's children are searched before the walk moves on to its next sibling.
  window->Walk(*this);
  // False stops every enclosing walk once a field is found.
  return found == nullptr;
}

}  // namespace RE50
