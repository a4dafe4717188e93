/*
 * Integer geometry for showing a game area of fixed size on a display of another shape: the
 * back-buffer size and offset for letterboxing, a centred fit that keeps a picture's shape, and a
 * filter for multisample levels. Every function works only from its arguments.
 */
#include "core/platform/display_math.h"

#include <algorithm>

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
  // Game 800×600 (1.333) on a 1920×1080 desktop (1.778): the difference 0.44 exceeds 0.05, so the
  // width becomes 600 × 1920 / 1080 = 1066 (truncated) and the height stays 600.
  if (desktopRatio - gameRatio > 0.05f) {
    size.x = static_cast<int32_t>(static_cast<uint32_t>(gameHeight) * dw / dh);
  } else if (desktopRatio - gameRatio < -0.05f) {
    size.y = static_cast<int32_t>(static_cast<uint32_t>(gameWidth) * dh / dw);
  }
  return size;
}

TPoint LetterboxOffset(int32_t deviceWidth, int32_t deviceHeight, int32_t gameWidth,
                       int32_t gameHeight) {
  // Device width 1066 with game width 800 gives x = 133.
  const TPoint offset((deviceWidth - gameWidth) / 2, (deviceHeight - gameHeight) / 2);
  if (offset.x < 0 || offset.y < 0) {
    return TPoint(0, 0);
  }
  return offset;
}

TRect FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) {
    return TRect(0, 0, areaWidth, areaHeight);
  }
  // Whichever side meets the area's edge first decides the scale; the other
  // is rounded to whole pixels (64-bit: no overflow for any int sizes).
  const int64_t pw = pictureWidth;
  const int64_t ph = pictureHeight;
  int64_t width = areaWidth;
  int64_t height = areaHeight;
  // Compares the two shapes by cross-multiplying. A 1600×900 picture in an 800×800 area is the
  // wider one, so its height is (900 × 800 × 2 + 1600) / 3200 = 450, rounded half up, and top =
  // (800 - 450) / 2 = 175.
  if (pw * areaHeight > ph * areaWidth) {
    height = std::max<int64_t>(1, (ph * areaWidth * 2 + pw) / (pw * 2));
  } else {
    width = std::max<int64_t>(1, (pw * areaHeight * 2 + ph) / (ph * 2));
  }
  const int32_t left = static_cast<int32_t>((areaWidth - width) / 2);
  const int32_t top = static_cast<int32_t>((areaHeight - height) / 2);
  return TRect(left, top, left + static_cast<int32_t>(width), top + static_cast<int32_t>(height));
}

int32_t MapMultisampleLevel(int32_t level) {
  return (level == 2 || level == 4 || level == 6) ? level : 0;
}

}  // namespace RE50
