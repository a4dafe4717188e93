/*
 * Extends the engine text field with game behaviour. Four typing sounds are registered at
 * construction and one is picked at random for each accepted character. The first key or click
 * clears a prompt. Each accepted insert or backspace updates the enabled and visible flags of a
 * companion window and empties a note text, both looked up by name in the modal parent at the
 * moment of the edit. The destructor sets the "blockfullscreen" game-state value back to "0".
 */
#include "game/ui/custom_text_edit.h"

#include "core/gamestate/game_state.h"
#include "core/lua/window_style.h"
#include "core/platform/key_codes.h"
#include "core/sound/sound.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"

using RE50::TString;

namespace {

constexpr uint32_t kBackspace = 8;
// The two flags are set and cleared together here, so the enable window is shown exactly when it
// is enabled.
constexpr uint32_t kEnabledAndVisible = RE50::kEnabled | RE50::kVisible;

}  // namespace

TString TCustomTextEdit::TypingSoundName(int32_t number) {
  // The number is zero-padded to two digits, so 3 gives "sfx_typing_03.ogg".
  return TString::Format("audio/sfx/sfx_typing_%02d.ogg?group=0", number);
}

TCustomTextEdit::TCustomTextEdit() {
  for (int32_t number = 1; number <= kTypingSoundCount; ++number) {
    // Each name is registered once up front, so PlayTypingSound only has to look a sound up by the
    // same name.
    sounds.AddAsset(TypingSoundName(number), nullptr, false);
  }
}

TCustomTextEdit::~TCustomTextEdit() {
  // A dialog that blocked the display keys while a name was typed gives
  // them back when its field goes, however the dialog was left.
  if (RE50::TGameState* state = RE50::TGameState::Instance()) {
    state->SetState("blockfullscreen", "0");
  }
}

void TCustomTextEdit::Init(const RE50::TWindowStyle& style) {
  // The value is inverted: with "clearinitial" true the field starts uncleared, so its styled text
  // acts as a prompt; the default false leaves nothing to clear.
  initialCleared = !style.GetBool("clearinitial", false);
  enableWindow = style.GetString("enablewindow", "");
  noteWindow = style.GetString("notewindow", "");
  RE50::TTextEdit::Init(style);
}

void TCustomTextEdit::ClearInitialText() {
  initialCleared = true;
  SetText("");
}

bool TCustomTextEdit::OnMouseUp(const RE50::TPoint& point) {
  // The click that clears the prompt is consumed and never reaches the engine field.
  if (!initialCleared) {
    ClearInitialText();
    return true;
  }
  return RE50::TTextEdit::OnMouseUp(point);
}

bool TCustomTextEdit::EditCommand(int32_t kind, uint32_t character) {
  // Any edit command clears the prompt before it is applied, so the first key replaces the prompt
  // rather than adding to it.
  if (!initialCleared) {
    ClearInitialText();
  }
  if (kind != kInsertChar) {
    const bool allowed = RE50::TTextEdit::EditCommand(kind, character);
    // Of the move and delete commands, only an accepted backspace touches the enable window and
    // the note; cursor moves leave them alone.
    if (allowed && kind == kMoveOrDelete && character == kBackspace) {
      UpdateEnableWindow(-1);
      ClearNote();
    }
    return allowed;
  }
  // A refused insert plays no sound and leaves both companion windows unchanged.
  if (!RE50::TTextEdit::EditCommand(kind, character)) {
    return false;
  }
  PlayTypingSound();
  UpdateEnableWindow(+1);
  ClearNote();
  return true;
}

void TCustomTextEdit::ClearNote() {
  if (noteWindow.IsEmpty()) {
    return;
  }
  RE50::TModalWindow* modal = GetModalParent();
  auto* note = RE50::WindowCast<RE50::TText>(modal != nullptr ? modal->FindChild(noteWindow) : nullptr);
  // The note is cleared only when it holds text, so later keys do not keep setting the same empty
  // text.
  if (note != nullptr && note->GetText().NotEmpty()) {
    note->SetText("");
  }
}

void TCustomTextEdit::PlayTypingSound() {
  const TString name = TypingSoundName(RE50::RandomRange(random, 1, kTypingSoundCount));
  if (std::shared_ptr<RE50::TSound> sound = sounds.GetSound(name)) {
    // The count goes up only when Play returns non-null, so a sound that does not start is not
    // counted.
    if (sound->Play(false, 0.0f) != nullptr) {
      ++typingSoundsPlayed;
    }
  }
}

void TCustomTextEdit::UpdateEnableWindow(int32_t delta) {
  if (enableWindow.IsEmpty()) {
    return;
  }
  RE50::TModalWindow* modal = GetModalParent();
  RE50::TWindow* target = modal != nullptr ? modal->FindChild(enableWindow) : nullptr;
  if (target == nullptr) {
    return;
  }
  // For example, length 0 with delta +1 gives 1, which shows and enables the window; length 1 with
  // delta -1 gives 0, which hides and disables it.
  if (GetText().Length() + delta > 0) {
    target->AddFlags(kEnabledAndVisible);
  } else {
    target->ClearFlags(kEnabledAndVisible);
  }
  // The screen is invalidated so the flag change is drawn at once.
  if (RE50::TWindowManager* manager = RE50::TWindowManager::Instance()) {
    manager->Invalidate();
  }
}
