#pragma once
#include <memory>
#include <string>

#include "core/services/manual_timer.h"
#include "game/popup/popup_manager.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {

class TButton;
class TText;

// The game's popups as its init wires them, over the window harness: the
// game's window types, the player data, the session (for the seen tips), the
// sound table over long tones (so that a played id stays counted), a small
// "scripts/popup.lua" and definitions the case writes, the manager loaded
// from them, and the root script's coroutine parked as the title screen's
// would be. Frames run the game's own update callback on a manual timer.
class PopupTest : public WidgetTest {
 protected:
  // Definitions file body (the children of "popups"); cases that need other
  // definitions set it in their constructor.
  std::string definitions;

  void BeforeEngine() override;
  void SetUp() override;
  void TearDown() override;

  TPopupManager& Popups() { return *GetPopupManager(); }
  // Moves time on by ms, then one frame of the game's update and draw.
  void Step(uint32_t ms);
  // Steps of 50 ms until ms have passed.
  void Run(uint32_t ms);
  // Runs until the front popup is fully shown (fails the case when none
  // comes within two seconds).
  void ShowNext();
  // Closes the popup on screen with the button and waits out the fade.
  void CloseWith(int32_t button);
  // The popup window's child as the dialog shows it, or null.
  TButton* Button(int32_t number);
  TText* Body();
  // The message of the popup on screen ("" when none).
  std::string ShownMsg();
  size_t Played(const char* id);
  void Lua(const std::string& text);

  std::unique_ptr<TManualTimer> timer;
};

}  // namespace RE50
