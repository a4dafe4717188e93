#pragma once
#include <cstdint>

#include "core/ui/window.h"

// The options screen's window (window type "OptionsWindow"): sets its
// controls from the current settings when it opens ("fullscreen",
// "letterbox" and "mutebox" toggles, "sfxlevelslider" and
// "musiclevelslider"), applies slider moves to sound groups 0 (effects,
// with the "TEST" sound) and 1 (music) at once, and stores both levels for
// the current player through the Lua function SaveVolumes and by itself
// once a second. The script carries out the switches.
class TOptions : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TOptions, RE50::TWindow)

  static constexpr int32_t kStepPeriodMs = 1000;
  // A slider below this is silence.
  static constexpr float kQuietest = 0.05f;

  TOptions();

  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  // The "fullscreen" and "letterbox" boxes as the display is now (also
  // after a key switched it), and the note "fullscreennote" shown while
  // the display is too small for the game in a window.
  void ShowDisplayState();
  // The sliders' value messages.
  bool OnMessage(RE50::TMessage* message) override;
  // Once a second: the master volume back to full unless the player muted
  // the game, then SaveVolumes.
  bool OnTaskAnimate() override;

  // Stores each slider's value in thousandths (cut, not rounded) as the
  // current player's "soundlevel" and "musiclevel".
  void SaveVolumes();

 private:
  void ApplySlider(const RE50::TString& sliderName, int32_t group, bool testSound);
};
