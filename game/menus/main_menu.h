#pragma once
#include <cstdint>

#include "core/base/engine_string.h"
#include "core/ui/window.h"

// The title screen's window (window type "MainMenu"). The screen's buttons
// and flow are the script's; the menu adds the Lua functions SetWelcomeName,
// ProcessStart and BlockKeyboard (bound to the newest menu), makes the run's
// one custom pointer, asks for the first-visit tip "mainscreen", takes the
// keyboard focus of its screen, greets the current player by name and keeps
// the title music "TITLE" playing from half a second after it appears.
class TMainMenu : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TMainMenu, RE50::TWindow)

  // The menu ticks this often, and starts the title music once this much
  // time has gone by since its first tick.
  static constexpr int32_t kTickPeriodMs = 100;
  static constexpr uint32_t kTitleDelayMs = 500;

  TMainMenu();

  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  bool OnTaskAnimate() override;
  bool HandlesKeys() override { return true; }
  // Every key goes on to the window system (and so to the script).
  bool OnKeyDown(int32_t key, int32_t modifiers) override;

  // Without players hides "namegroup" and "changeplayer"; else "welcome"
  // greets the current player.
  void SetWelcomeName();
  // Replaces the top screen by the named one (the screen library's
  // SwapToModal, called with the name as a value).
  void ProcessStart(const RE50::TString& screen);
  // "1" keeps the display keys ('F', 'L') from switching while a name is
  // typed; "0" frees them.
  void BlockKeyboard(const RE50::TString& value);

  uint32_t GetTitleDelay() const { return titleDelay; }

 private:
  void MakeCursorOnce();

  uint32_t lastTick = 0;
  uint32_t titleDelay = 0;
};
