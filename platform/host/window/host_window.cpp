#include "platform/host/window/host_window.h"

#include <SDL_syswm.h>

// Last: Xlib defines short macro names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace RE50 {

namespace {

// The first display's bounds, where a new window opens.
bool FirstDisplayBounds(SDL_Rect& bounds) {
  return SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0;
}

}  // namespace

THostWindow::~THostWindow() {
  Destroy();
}

bool THostWindow::Create(const char* title, int32_t width, int32_t height, bool coverDisplay) {
  if (window_ != nullptr) {
    return true;
  }
  // The window only receives the finished picture, copied from the back
  // buffer the game draws into (which gets its depth and stencil planes when
  // a draw first needs them): a depth buffer of the window's own would be a
  // display-sized plane that nothing uses (5 MB at 1280x1024 under a
  // software renderer).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Rect bounds;
  if (coverDisplay && FirstDisplayBounds(bounds)) {
    window_ = SDL_CreateWindow(title, bounds.x, bounds.y, bounds.w, bounds.h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
  } else {
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  }
  if (window_ == nullptr) {
    KeepSdlError();
    return false;
  }
  fullScreen_ = false;
  return true;
}

void THostWindow::Destroy() {
  if (cursor_ != nullptr) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(cursor_);
    cursor_ = nullptr;
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
}

uint32_t THostWindow::Id() const {
  return window_ != nullptr ? SDL_GetWindowID(window_) : 0;
}

void THostWindow::SetTitle(const char* title) {
  if (window_ != nullptr) {
    SDL_SetWindowTitle(window_, title);
  }
}

bool THostWindow::SetMode(int32_t width, int32_t height, bool fullScreen) {
  if (window_ == nullptr) {
    return false;
  }
  if (fullScreen) {
    if (CoverDisplay()) {
      fullScreen_ = true;
      return true;
    }
    // No way to the whole display: the game's own size in a window.
    SetFullscreenKeepingPointer(0);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    fullScreen_ = false;
    SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return false;
  }
  if (fullScreen_) {
    if (SetFullscreenKeepingPointer(0) != 0) {
      KeepSdlError();
      return false;
    }
    SDL_SetWindowBordered(window_, SDL_TRUE);
  }
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  fullScreen_ = false;
  return true;
}

bool THostWindow::CoverDisplay() {
  int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect bounds;
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
    KeepSdlError();
    return false;
  }
  // A window manager takes the full-screen request; without one (a bare X
  // server, Xvfb) nobody does, and SDL would report the display's size for
  // a window that kept its own. So the window is first made to cover the
  // display by itself: no frame, at the display's origin, at its size. A
  // window that already does is left alone: SDL waits a tenth of a second
  // for a move or resize that changes nothing, and as long for a
  // full-screen request that no window manager answers.
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  const bool framed = (SDL_GetWindowFlags(window_) & SDL_WINDOW_BORDERLESS) == 0;
  if (framed || x != bounds.x || y != bounds.y || w != bounds.w || h != bounds.h) {
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_PumpEvents();
    SDL_GetWindowSize(window_, &w, &h);
  }
  const bool covered = w == bounds.w && h == bounds.h;
  if (covered && !WindowManagerRuns()) {
    return true;
  }
  const bool requested = SetFullscreenKeepingPointer(SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  if (!requested) {
    KeepSdlError();
  }
  return covered || requested;
}

int THostWindow::SetFullscreenKeepingPointer(Uint32 flags) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return SDL_SetWindowFullscreen(window_, flags);
  }
  Display* display = info.info.x11.display;
  ::Window root = 0;
  ::Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int x = 0;
  int y = 0;
  unsigned int mask = 0;
  const bool known = XQueryPointer(display, info.info.x11.window, &root, &child, &rootX, &rootY, &x, &y, &mask);
  const int result = SDL_SetWindowFullscreen(window_, flags);
  // SDL then puts the pointer at its own record of it, a place in the
  // window: the window has moved, and where it moved under a still hand
  // that record is the one read against its old place. The pointer would
  // jump; where it stands exactly at that record now, and not where the
  // hand left it, it goes back there.
  int atX = 0;
  int atY = 0;
  int recordX = 0;
  int recordY = 0;
  SDL_GetMouseState(&recordX, &recordY);
  if (known && XQueryPointer(display, info.info.x11.window, &root, &child, &atX, &atY, &x, &y, &mask) &&
      (atX != rootX || atY != rootY) && x == recordX && y == recordY) {
    XWarpPointer(display, None, root, 0, 0, 0, 0, rootX, rootY);
    XFlush(display);
  }
  return result;
}

bool XWindowManagerRuns(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) {
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data);
  const bool named = status == Success && type == XA_WINDOW && count == 1;
  if (data != nullptr) {
    XFree(data);
  }
  return named;
}

bool THostWindow::WindowManagerRuns() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window_ == nullptr || SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  return XWindowManagerRuns(info.info.x11.display);
}

TPoint THostWindow::DrawableSize() const {
  int w = 0;
  int h = 0;
  if (window_ != nullptr) {
    SDL_GL_GetDrawableSize(window_, &w, &h);
  }
  return TPoint(w, h);
}

TPoint THostWindow::PointerPosition() const {
  int x = 0;
  int y = 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window_ != nullptr && SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    // Asked of the X server itself: SDL's global record is only renewed
    // by the device's own motion.
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    unsigned int mask = 0;
    if (XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &x, &y, &mask)) {
      return TPoint(x, y);
    }
  }
  SDL_GetMouseState(&x, &y);
  return TPoint(x, y);
}

void THostWindow::ReleaseButtonsSdlHolds(uint32_t buttons) {
  int x = 0;
  int y = 0;
  const Uint32 held = SDL_GetMouseState(&x, &y) & buttons;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (held == 0 || window_ == nullptr || SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  Display* display = info.info.x11.display;
  for (unsigned int button = SDL_BUTTON_LEFT; button <= SDL_BUTTON_X2; ++button) {
    if ((held & SDL_BUTTON(button)) == 0) {
      continue;
    }
    XEvent release{};
    release.xbutton.type = ButtonRelease;
    release.xbutton.display = display;
    release.xbutton.window = info.info.x11.window;
    release.xbutton.root = DefaultRootWindow(display);
    release.xbutton.time = CurrentTime;
    release.xbutton.x = x;
    release.xbutton.y = y;
    release.xbutton.same_screen = True;
    // X numbers the extra buttons after the four of the wheel.
    release.xbutton.button = button <= SDL_BUTTON_RIGHT ? button : button + 4;
    XSendEvent(display, info.info.x11.window, False, ButtonReleaseMask, &release);
  }
  XFlush(display);
}

bool THostWindow::PointerInside() const {
  if (window_ == nullptr) {
    return false;
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const TPoint pointer = PointerPosition();
  return pointer.x >= 0 && pointer.y >= 0 && pointer.x < width && pointer.y < height;
}

TPoint THostWindow::DesktopSize() const {
  int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (display < 0) {
    display = 0;
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) {
    return TPoint(0, 0);
  }
  return TPoint(mode.w, mode.h);
}

TPoint THostWindow::DesktopClientRoom() const {
  const TPoint desktop = DesktopSize();
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  if (window_ != nullptr && !fullScreen_) {
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
  }
  return TPoint(desktop.x - left - right, desktop.y - top - bottom);
}

void THostWindow::Raise() {
  if (window_ == nullptr) {
    return;
  }
  SDL_ShowWindow(window_);
  SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
}

void THostWindow::AskForFocus() {
  if (window_ != nullptr) {
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
  }
}

bool THostWindow::HasKeyboardFocus() const {
  return window_ != nullptr && SDL_GetKeyboardFocus() == window_;
}

void THostWindow::ShowCursor(bool shown) {
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void THostWindow::ShowArrowCursor() {
  SDL_SetCursor(SDL_GetDefaultCursor());
  SDL_ShowCursor(SDL_ENABLE);
}

void THostWindow::RestoreCursorImage() {
  SDL_SetCursor(cursor_ != nullptr ? cursor_ : SDL_GetDefaultCursor());
}

void THostWindow::ReleaseMouseCapture() {
  if (window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_CAPTURE) != 0) {
    SDL_CaptureMouse(SDL_FALSE);
  }
}

bool THostWindow::SetCursorImage(const uint32_t* pixels, int32_t width, int32_t height,
                                 int32_t hotX, int32_t hotY) {
  SDL_Cursor* cursor = nullptr;
  if (pixels != nullptr) {
    // 32-bit values with blue in the low byte: SDL's ARGB8888.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
      KeepSdlError();
      return false;
    }
    cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (cursor == nullptr) {
      KeepSdlError();
      return false;
    }
  }
  SDL_SetCursor(cursor != nullptr ? cursor : SDL_GetDefaultCursor());
  if (cursor_ != nullptr) {
    SDL_FreeCursor(cursor_);
  }
  cursor_ = cursor;
  return true;
}

}  // namespace RE50
