#include "core/platform/display_math.h"

namespace RE50 {

TPoint LetterboxDeviceSize(int32_t gameWidth, int32_t gameHeight, int32_t desktopWidth,
                           int32_t desktopHeight) {
  TPoint size(gameWidth, gameHeight);
  if (gameWidth <= 0 || gameHeight <= 0 || desktopWidth <= 0 || desktopHeight <= 0) {
    return size;
  }
  const float desktopRatio = static_cast<float>(desktopWidth) / static_cast<float>(desktopHeight);
  const float gameRatio = static_cast<float>(gameWidth) / static_cast<float>(gameHeight);
  const uint32_t dw = static_cast<uint32_t>(desktopWidth);
  const uint32_t dh = static_cast<uint32_t>(desktopHeight);
  if (desktopRatio - gameRatio > 0.05f) {
    size.x = static_cast<int32_t>(static_cast<uint32_t>(gameHeight) * dw / dh);
  } else if (desktopRatio - gameRatio < -0.05f) {
    size.y = static_cast<int32_t>(static_cast<uint32_t>(gameWidth) * dh / dw);
  }
  return size;
}

TPoint LetterboxOffset(int32_t deviceWidth, int32_t deviceHeight, int32_t gameWidth,
                       int32_t gameHeight) {
  const TPoint offset((deviceWidth - gameWidth) / 2, (deviceHeight - gameHeight) / 2);
  if (offset.x < 0 || offset.y < 0) {
    return TPoint(0, 0);
  }
  return offset;
}

int32_t MapMultisampleLevel(int32_t level) {
  return (level == 2 || level == 4 || level == 6) ? level : 0;
}

}  // namespace RE50
