/*
 * Sends a left-button press or release straight to the program's own X window with XSendEvent,
 * bypassing SDL's input queue, and lets SDL read it back afterwards. XWindowOf finds the X display
 * and window behind an SDL window and fails when there is none or when it is not on X11.
 */
#include "tests/support/x_button.h"

// Last: Xlib defines short macro names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace RE50 {
namespace {

bool XWindowOf(SDL_Window* window, Display*& display, Window& handle) {
  SDL_SysWMinfo info;
  // The version must be filled in before SDL_GetWindowWMInfo, which reads it.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  handle = info.info.x11.window;
  return true;
}

}  // namespace

bool LeftButtonThroughX(SDL_Window* window, bool press, int x, int y) {
  Display* display = nullptr;
  Window handle = 0;
  if (!XWindowOf(window, display, handle)) {
    return false;
  }
  XEvent event{};
  event.xbutton.type = press ? ButtonPress : ButtonRelease;
  event.xbutton.display = display;
  event.xbutton.window = handle;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.time = CurrentTime;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.same_screen = True;
  event.xbutton.button = Button1;
  // The state is the buttons held before the event: none at the press, button 1 at the release.
  event.xbutton.state = press ? 0 : Button1Mask;
  XSendEvent(display, handle, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
  XFlush(display);
  return true;
}

void ReadWhatXSent(SDL_Window* window) {
  Display* display = nullptr;
  Window handle = 0;
  if (XWindowOf(window, display, handle)) {
    // XSync waits until the server has handled what was sent, so the pump below can see it;
    // without an X window, SDL still pumps.
    XSync(display, False);
  }
  SDL_PumpEvents();
}

}  // namespace RE50
