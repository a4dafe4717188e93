#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "core/base/math_types.h"

struct _XDisplay;

namespace RE50 {

// A desktop's window manager (openbox, with Debian's own settings: a click
// gives a window the focus and raises it, as on many Linux desktops), on the
// X display that DISPLAY names, for the tests that play the game as it meets
// a desktop. It is stopped when this goes.
class TDesktopWindowManager {
 public:
  TDesktopWindowManager() = default;
  ~TDesktopWindowManager();
  TDesktopWindowManager(const TDesktopWindowManager&) = delete;
  TDesktopWindowManager& operator=(const TDesktopWindowManager&) = delete;

  // Starts it and waits until it manages the screen, at most limitMs; false
  // (and Error says why) when it does not.
  bool Start(unsigned limitMs = 30000);
  const std::string& Error() const { return error_; }

 private:
  void Stop();

  pid_t pid_ = -1;
  std::filesystem::path home_;  // its settings and cache folders, none of the user's
  std::string error_;
};

// Another program's window on the same display: a plain X window of its own
// connection, at a place of the screen asked for.
class TOtherXWindow {
 public:
  TOtherXWindow() = default;
  ~TOtherXWindow();
  TOtherXWindow(const TOtherXWindow&) = delete;
  TOtherXWindow& operator=(const TOtherXWindow&) = delete;

  // Maps it and waits until it is shown (a window manager frames it first),
  // at most limitMs.
  bool Open(const TRect& place, unsigned limitMs = 30000);
  // Where it is shown on the screen now (empty before Open).
  TRect Place() const;
  // Takes the keyboard focus, as a program that pops up for the user does
  // (whatever the mouse holds meanwhile).
  void TakeFocus();
  // Gives the focus back to the X server's own rule, where it stands when no
  // window manager runs: the window under the pointer has it.
  void FocusToThePointer();

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace RE50
