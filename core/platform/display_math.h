#pragma once
#include <cstdint>

#include "core/base/math_types.h"

namespace RE50 {

// The back-buffer size for a letterboxed full-screen game: the game area
// widened (or heightened) to the desktop's aspect ratio, so the game is shown
// undistorted with bars on two sides. Ratios within 0.05 of each other keep
// the game size. x is the width, y the height.
TPoint LetterboxDeviceSize(int32_t gameWidth, int32_t gameHeight, int32_t desktopWidth,
                           int32_t desktopHeight);

// Where the game area starts inside the back buffer: half the difference in
// each direction, truncated; (0, 0) when the game area is the larger in
// either direction.
TPoint LetterboxOffset(int32_t deviceWidth, int32_t deviceHeight, int32_t gameWidth,
                       int32_t gameHeight);

// Where a picture of the given size is shown in an area of another size:
// as large as fits with its shape kept, centred, the rest left for bars
// (left, top, right, bottom in area pixels). A picture or area without size
// fills the area.
TRect FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight);

// The multisample levels the engine speaks of (0, 2, 4, 6) as sample counts;
// any other level means no multisampling.
int32_t MapMultisampleLevel(int32_t level);

}  // namespace RE50
