#pragma once
#include <memory>
#include <string>

#include "core/services/manual_timer.h"
#include "core/ui/window.h"
#include "tests/ui/widget_harness.h"

class TGameSession;

namespace RE50 {

// The game as its init callback makes it (session, tables, window types,
// "scripts/mainloop.lua") over a copy of the staged assets, on the window
// harness with a silent sound manager and engine time moved by hand. The
// title menu is on screen once the test has called OpenTitle.
class FrontDoorTest : public WidgetTest {
 protected:
  void BeforeEngine() override;
  void SetUp() override;
  void TearDown() override;

  // The game's init callback, as the engine calls it.
  void StartGame();
  // The game's shutdown callback after every window has gone.
  void EndGame();
  // StartGame, the new player's title tip closed with its button, and
  // frames until the title menu stands.
  void OpenTitle();
  // Frames until the title's first-visit tip is up, then closes it with its
  // button as a player would.
  void CloseTitleTip();
  // Frames until a popup with that body text (its label, or "#" and the
  // text) is fully shown, then presses its button (1 to 3) as a player
  // would and frames until it has closed.
  void AnswerPopup(const std::string& msg, int button);
  // Frames (each one moves engine time by the step first).
  void Frames(int count, uint32_t stepMs = 20);
  // Until the condition holds, at most the count of frames; false then.
  bool FramesUntil(const std::function<bool()>& condition, int count = 100);

  TGameSession& Session();
  // A window of the top modal window, by name (null when none).
  TWindow* Find(const std::string& name);
  template <class T>
  T* FindAs(const std::string& name) {
    return WindowCast<T>(Find(name));
  }
  // Runs Lua text on the root script; a wait in it runs in the screens'
  // coroutine at its next frame.
  void Run(const std::string& text);
  // The value of a Lua expression as tostring gives it.
  std::string Lua(const std::string& expression);
  // Clicks the window's centre.
  void ClickOn(const std::string& name);
  void Type(const std::string& text);
  // The current id of the music table ("" for none).
  std::string Music();
  size_t TestSoundsStarted();
  // The log so far, one message a line (for failure reports).
  std::string LogText() const;

  TManualTimer timer_{1000};

 private:
  bool inited_ = false;
};

}  // namespace RE50
