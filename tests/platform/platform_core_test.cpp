/*
 * Checks the platform's pure helpers against tables of inputs and expected results: key codes
 * turned into names, the letterboxed device size and offset for an 800x600 game on desktops of
 * several shapes, a picture fitted into an area with its shape kept, multisample levels mapped to
 * the ones the engine takes, and the rule that decides which messages render a frame. Each case
 * runs in a loop whose failure message names its input.
 */
#include <gtest/gtest.h>

#include "core/platform/display_math.h"
#include "core/platform/frame_rule.h"
#include "core/platform/key_codes.h"

namespace RE50 {
namespace {

// Function keys are negative codes counting up from F1 at -100, so F6 is -95 and F12 is -89.
// Control codes such as 13 and 27 have names, printable ASCII names itself, and 0xE9 comes back as
// a two-byte UTF-8 string.
TEST(KeyName, NamedKeysFunctionKeysAndCharacters) {
  struct TCase {
    int32_t code;
    const char* name;
  } const cases[] = {
      {-100, "F1"},        {-89, "F12"},         {-95, "F6"},           {'A', "A"},
      {kKeyShift, "ShiftKey"}, {kKeyControl, "ControlKey"}, {kKeyAlt, "AltKey"},
      {kKeyPageUp, "PageUp"}, {kKeyPageDown, "PageDown"}, {kKeyLeft, "Left"},
      {kKeyUp, "Up"},      {kKeyRight, "Right"}, {kKeyDown, "Down"},    {kKeyPaste, "Paste"},
      {kKeyDelete, "Delete"}, {13, "Enter"},     {27, "Escape"},        {9, "Tab"},
      {8, "Backspace"},    {'7', "7"},           {';', ";"},            {0xE9, "\xC3\xA9"},
  };
  for (const TCase& c : cases) {
    EXPECT_STREQ(KeyName(c.code).CStr(), c.name) << c.code;
  }
}

// The game is 800x600 (4:3). A wider desktop widens the device at the game's height, and a taller
// one heightens it at the game's width. For 1920x1080, 600*1920/1080 is 1066.67, truncated to
// 1066, and the offset is (1066-800)/2 = 133.
TEST(Letterbox, DeviceSizeFollowsTheDesktopRatio) {
  struct TCase {
    int32_t desktopWidth, desktopHeight, deviceWidth, deviceHeight, offsetX, offsetY;
  } const cases[] = {
      {1920, 1200, 960, 600, 80, 0},  // 16:10: wider
      {1680, 1050, 960, 600, 80, 0},
      {1024, 768, 800, 600, 0, 0},    // 4:3: unchanged
      {1600, 1200, 800, 600, 0, 0},
      {1280, 1024, 800, 640, 0, 20},  // 5:4: taller
      {1920, 1080, 1066, 600, 133, 0},
      {0, 0, 800, 600, 0, 0},         // no desktop known: the game size
  };
  for (const TCase& c : cases) {
    const TPoint device = LetterboxDeviceSize(800, 600, c.desktopWidth, c.desktopHeight);
    EXPECT_EQ(device.x, c.deviceWidth) << c.desktopWidth << "x" << c.desktopHeight;
    EXPECT_EQ(device.y, c.deviceHeight) << c.desktopWidth << "x" << c.desktopHeight;
    const TPoint offset = LetterboxOffset(device.x, device.y, 800, 600);
    EXPECT_EQ(offset.x, c.offsetX);
    EXPECT_EQ(offset.y, c.offsetY);
  }
}

TEST(Letterbox, OffsetIsZeroWhenTheGameIsLargerInEitherDirection) {
  // A device narrower or shorter than the game gives offset 0 on that axis, never a negative one.
  EXPECT_EQ(LetterboxOffset(960, 500, 800, 600).x, 0);
  EXPECT_EQ(LetterboxOffset(700, 700, 800, 600).y, 0);
  EXPECT_EQ(LetterboxOffset(801, 601, 800, 600).x, 0);  // halves truncate
}

// The rect is left, top, right, bottom. 800x600 in 1280x1024 scales by 1.6 to 1280x960, with
// (1024-960)/2 = 32 above, so its bottom is 992; in 1366x768 it is 1024 wide and starts at
// (1366-1024)/2 = 171.
TEST(Letterbox, ThePictureFillsTheScreenWithItsShapeKept) {
  struct TCase {
    int32_t pictureWidth, pictureHeight, areaWidth, areaHeight;
    TRect shown;
  } const cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},        // the game's own size
      {800, 600, 1280, 1024, {0, 32, 1280, 992}},    // 5:4: bars above and below
      {800, 600, 1920, 1080, {240, 0, 1680, 1080}},  // 16:9: bars left and right
      {800, 600, 1024, 768, {0, 0, 1024, 768}},
      {800, 600, 640, 480, {0, 0, 640, 480}},        // smaller: shrunk
      {800, 640, 1280, 1024, {0, 0, 1280, 1024}},    // a letterboxed device fills it
      {800, 600, 1366, 768, {171, 0, 1195, 768}},
      {800, 600, 0, 0, {0, 0, 0, 0}},
      {0, 0, 1280, 1024, {0, 0, 1280, 1024}},
      {10000, 1, 1, 1000, {0, 499, 1, 500}},         // never thinner than a pixel
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FitPicture(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight), c.shown)
        << c.pictureWidth << "x" << c.pictureHeight << " in " << c.areaWidth << "x" << c.areaHeight;
  }
}

// Only 0, 2, 4 and 6 pass through; odd, larger and negative levels all become 0.
TEST(MultisampleLevel, OnlyTheEngineLevelsMap) {
  const int32_t levels[][2] = {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {1, 0}, {3, 0}, {8, 0}, {-2, 0}};
  for (const auto& level : levels) {
    EXPECT_EQ(MapMultisampleLevel(level[0]), level[1]) << level[0];
  }
}

TEST(FrameRule, EverySecondTimerInARowAndEveryEmptyQueueRender) {
  TFrameRule rule;
  EXPECT_FALSE(rule.OnMessage(true));
  EXPECT_TRUE(rule.OnMessage(true));   // two timers: a frame
  EXPECT_FALSE(rule.OnMessage(true));
  EXPECT_FALSE(rule.OnMessage(false));  // a key between them...
  EXPECT_FALSE(rule.OnMessage(true));   // ...gives none
  EXPECT_TRUE(rule.OnMessage(true));
  EXPECT_FALSE(rule.OnMessage(true));
  EXPECT_TRUE(rule.OnQueueEmpty());    // an empty queue renders and restarts the run
  EXPECT_FALSE(rule.OnMessage(true));
  EXPECT_TRUE(rule.OnMessage(true));
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(rule.OnMessage(false));  // other messages never render
  }
}

}  // namespace
}  // namespace RE50
