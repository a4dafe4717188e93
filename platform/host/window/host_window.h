#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "core/base/math_types.h"

struct _XDisplay;

namespace RE50 {

// Whether a window manager runs on the X display: one that follows the
// desktop's common rules names its check window on the root window.
bool XWindowManagerRuns(_XDisplay* display);

// The program's one top-level window over SDL: a fixed-size window (the user
// cannot resize or maximise it) that is either windowed at the back-buffer
// size or covers the desktop in its current mode.
class THostWindow {
 public:
  THostWindow() = default;
  ~THostWindow();
  THostWindow(const THostWindow&) = delete;
  THostWindow& operator=(const THostWindow&) = delete;

  // Opens the window with a client area of width by height, ready for an
  // OpenGL context; one that is to cover its display (SetMode's full screen)
  // opens frameless at the display's place and size instead, so that no move
  // or resize waits for it afterwards. False (with SDL's reason in error)
  // when it cannot.
  bool Create(const char* title, int32_t width, int32_t height, bool coverDisplay = false);
  void Destroy();
  bool Exists() const { return window_ != nullptr; }
  SDL_Window* Handle() const { return window_; }
  uint32_t Id() const;

  void SetTitle(const char* title);
  // Windowed at width by height, or covering the whole display in its own
  // mode. A full screen that cannot be had gives a window of width by
  // height instead, and false.
  bool SetMode(int32_t width, int32_t height, bool fullScreen);
  bool IsFullScreen() const { return fullScreen_; }
  // The drawable size in pixels.
  TPoint DrawableSize() const;
  // Where the pointer is over the client area (outside it when the point
  // lies beyond the client size), asked of the X server now. SDL's own
  // record moves only with the next motion event, so after the window
  // moved or changed size under a still pointer it still tells the old
  // place; without X it is all there is.
  TPoint PointerPosition() const;
  // The pointer stands over the client area now.
  bool PointerInside() const;
  // SDL keeps its own record of the mouse buttons held, and drops a press
  // of a button it holds as no change: a release it never heard (another
  // window took the pointer) would eat the first press made afterwards.
  // Of the buttons given (SDL_BUTTON bits), those it holds are let go
  // through the X server, as if released over the window; SDL then reports
  // those releases as they are read. A button left out is one whose press
  // SDL may have read ahead of the program (a click that brings the window
  // back while the program is busy): that press keeps its own release.
  // Without X nothing is done.
  void ReleaseButtonsSdlHolds(uint32_t buttons);

  // The desktop size of the display the window is on (the first display
  // before there is a window).
  TPoint DesktopSize() const;
  // The largest client area a window can have: the desktop less the
  // window's frame and title bar.
  TPoint DesktopClientRoom() const;

  // Brings the window to the front and restores it when minimised.
  void Raise();
  // Asks for the keyboard focus, as a window manager gives it to a window
  // clicked (on a display without one nobody else does); the window hears
  // whether it came as the focus's own news.
  void AskForFocus();
  // Whether SDL holds the keyboard focus on this window now (ahead of the
  // news of it the program may not have taken yet).
  bool HasKeyboardFocus() const;
  void ShowCursor(bool shown);
  // The system's plain arrow, shown (the game's own image stays kept).
  void ShowArrowCursor();
  // The game's own image again (the arrow when it has none).
  void RestoreCursorImage();
  // Lets go of the mouse when the window holds it.
  void ReleaseMouseCapture();
  // Makes a 32-bit image (blue, green, red, alpha bytes) the window's
  // pointer; false when SDL cannot. Null pixels go back to the arrow.
  bool SetCursorImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                      int32_t hotY);

  const char* LastError() const { return error_.c_str(); }

 private:
  // SDL's full-screen switch (SDL_SetWindowFullscreen's answer), the
  // pointer left where the hand has it.
  int SetFullscreenKeepingPointer(Uint32 flags);
  // Makes the window cover its display; false when neither SDL's
  // full-screen request nor a frameless window at the display's size took.
  bool CoverDisplay();
  // Whether a window manager runs that could take a full-screen request
  // (on X11: one that names itself on the root window; elsewhere assumed).
  bool WindowManagerRuns() const;
  // A copy of SDL's reason: its own text changes with the next failing call.
  void KeepSdlError() { error_ = SDL_GetError(); }

  SDL_Window* window_ = nullptr;
  SDL_Cursor* cursor_ = nullptr;
  bool fullScreen_ = false;
  std::string error_;
};

}  // namespace RE50
