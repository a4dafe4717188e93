/*
 * Sets where SDL places the text input method's window: the game-area rectangle is shifted by the
 * letterbox origin, each corner goes through the framework's MapToWindow, and SDL receives the
 * result.
 */
#include "platform/platform_service_host.h"

#include <SDL.h>

namespace RE50 {

void TPlatformServiceHost::SetTextInputRect(const TRect& rect) {
  // Without a gameOrigin callback the origin is (0,0), so the rectangle is used unshifted.
  const TPoint origin = gameOrigin ? gameOrigin() : TPoint();
  int32_t left = rect.left + origin.x;
  int32_t top = rect.top + origin.y;
  int32_t right = rect.right + origin.x;
  int32_t bottom = rect.bottom + origin.y;
  framework_.MapToWindow(left, top);
  framework_.MapToWindow(right, bottom);
  // Size comes from the mapped corners: (10,20) and (110,60) give a 100x40 area.
  SDL_Rect area{left, top, right - left, bottom - top};
  SDL_SetTextInputRect(&area);
}

}  // namespace RE50
