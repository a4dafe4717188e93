#pragma once
#include <cstdint>

#include "core/assets/asset_map.h"
#include "core/base/engine_string.h"
#include "core/base/random.h"
#include "core/ui/text_edit.h"

// The game's text field (window type "TextEdit", in place of the engine's):
// the engine field with a typing sound for every accepted character, an
// optional prompt ("clearinitial") that the first key or click removes, and
// an optional window of the same modal window ("enablewindow", usually the
// dialog's OK button) that is shown and enabled only while the field holds
// text, and an optional text window ("notewindow", the dialog's note on the
// name) that any typed character or backspace empties, since what it said
// was about the text as it stood. Leaving sets the game-state value "blockfullscreen" back to "0", so
// that the display keys work again once no name is being typed.
class TCustomTextEdit : public RE50::TTextEdit {
 public:
  RE50_WINDOW_CLASS(TCustomTextEdit, RE50::TTextEdit)

  // The typing sounds, by number 1 to 4, in the effects group.
  static constexpr int32_t kTypingSoundCount = 4;
  static RE50::TString TypingSoundName(int32_t number);

  TCustomTextEdit();
  ~TCustomTextEdit() override;

  // Reads "clearinitial", "enablewindow" and "notewindow", then the engine
  // field's keys.
  void Init(const RE50::TWindowStyle& style) override;
  // The first click on a prompt clears it and is used up.
  bool OnMouseUp(const RE50::TPoint& point) override;
  bool EditCommand(int32_t kind, uint32_t character) override;

  // Shows and enables the enable window when the text's length plus delta
  // (the edit about to be made) is above 0, else hides and disables it.
  void UpdateEnableWindow(int32_t delta);

  bool IsInitialTextCleared() const { return initialCleared; }
  const RE50::TString& GetEnableWindowName() const { return enableWindow; }
  // Typing sounds that started playing, for the screens' tests and traces.
  int32_t GetTypingSoundsPlayed() const { return typingSoundsPlayed; }

 private:
  void ClearInitialText();
  void ClearNote();
  void PlayTypingSound();

  RE50::TAssetMap sounds;
  RE50::TRandom random;
  bool initialCleared = true;
  RE50::TString enableWindow;
  RE50::TString noteWindow;
  int32_t typingSoundsPlayed = 0;
};
