#include "platform/host/window/host_window.h"

namespace RE50 {

THostWindow::~THostWindow() {
  Destroy();
}

bool THostWindow::Create(const char* title, int32_t width, int32_t height) {
  if (window_ != nullptr) {
    return true;
  }
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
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
    // Full screen on the desktop is a request to the window manager; on a
    // display without one the window would keep its size and show only part
    // of the picture. Covering the desktop first gives the same window either
    // way.
    if (!fullScreen_) {
      const TPoint desktop = DesktopSize();
      if (desktop.x > 0 && desktop.y > 0) {
        SDL_SetWindowSize(window_, desktop.x, desktop.y);
        SDL_SetWindowPosition(window_, 0, 0);
      }
    }
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      KeepSdlError();
      return false;
    }
  } else {
    if (fullScreen_ && SDL_SetWindowFullscreen(window_, 0) != 0) {
      KeepSdlError();
      return false;
    }
    SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  fullScreen_ = fullScreen;
  return true;
}

TPoint THostWindow::DrawableSize() const {
  int w = 0;
  int h = 0;
  if (window_ != nullptr) {
    SDL_GL_GetDrawableSize(window_, &w, &h);
  }
  return TPoint(w, h);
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
