// Full screen on a display wider than the game, as a new player meets it:
// the game's program over the staged assets on an Xvfb display of 1600x900
// of its own (no window manager). With letterbox, a new player's default,
// the 800x600 picture keeps its shape between black bars; the Options'
// "Letterbox" box switches it off and the picture is stretched over the
// whole display, and back. What the display shows is read from the X
// server's own pixels, and each click is a click of the X server's pointer
// (xdotool) at a point of what is shown, which must reach the game at the
// game point drawn there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/engine/engine.h"
#include "core/image/image_codecs.h"
#include "core/platform/display_math.h"
#include "core/services/engine_services.h"
#include "core/ui/modal_window.h"
#include "core/ui/window.h"
#include "game/entry/game_callbacks.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tests/support/program_input.h"
#include "tests/support/program_steps.h"
#include "tests/support/program_screens.h"
#include "tests/support/staged_game.h"

// Last: Xlib defines short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace RE50 {
namespace {

constexpr int32_t kGameWidth = 800;
constexpr int32_t kGameHeight = 600;
// No step waits longer than this many frames for what it waits for.
constexpr int kStepFrames = 3000;
// Frames the window shows after a display change before it is looked at.
constexpr uint64_t kFramesShown = 3;

// The whole X display as it shows now, one 0xAARRGGBB value a pixel.
struct TDisplayPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  bool Black(int32_t x, int32_t y) const {
    const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    return ((p >> 16) & 0xff) <= 8 && ((p >> 8) & 0xff) <= 8 && (p & 0xff) <= 8;
  }
};

bool GrabDisplay(TDisplayPicture& picture) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return false;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, root, &attributes) != 0) {
    image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  }
  if (image == nullptr) {
    XCloseDisplay(display);
    return false;
  }
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const auto channel = [pixel](unsigned long mask) {
        return static_cast<uint32_t>((pixel & mask) >> __builtin_ctzl(mask));
      };
      picture.pixels[static_cast<size_t>(y) * picture.width + x] =
          0xff000000u | channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return true;
}

// The share (0 to 1) of the sampled pixels in the columns from left to
// right, over the picture's upper half, that show something.
double LitShare(const TDisplayPicture& picture, int32_t left, int32_t right) {
  int lit = 0;
  int samples = 0;
  for (int32_t y = 2; y < picture.height / 2; y += 16) {
    for (int32_t x = left; x < right; x += 7) {
      ++samples;
      lit += picture.Black(x, y) ? 0 : 1;
    }
  }
  return samples > 0 ? static_cast<double>(lit) / samples : 0.0;
}

THostFramework* Framework() {
  TEngine* engine = GetEngine();
  return engine != nullptr && engine->GetPlatform() != nullptr ? &engine->GetPlatform()->Framework() : nullptr;
}

bool Letterbox() {
  TGameSession* session = GetGameSession();
  return session != nullptr && session->IsLetterbox();
}

struct TLetterboxRun {
  TProgramSteps steps{kStepFrames};
  // The frames shown when the picture last changed in a way the steps wait
  // out: a click reached the game, or a tip was on screen.
  uint64_t framesAtChange = 0;
  // Where the clicks were aimed in the game, and where the game heard them.
  std::vector<TPoint> aimed;
  std::vector<TPoint> heard;
  // Where the X server's pointer was put last, on the display, and the last
  // place the game heard the pointer move to.
  TPoint pointer;
  TPoint moved;
  // The pointer stood still over the switch to a stretched picture: where
  // the game saw it then, and where the stretched picture shows it.
  TPoint movedAfterSwitch;
  TPoint shownAfterSwitch;
  // The display with letterbox, and stretched.
  TDisplayPicture kept;
  TDisplayPicture stretched;
  std::string failure;
  // What the display was found to be when a step last looked.
  std::string waiting;
  bool done = false;
};
TLetterboxRun gRun;

// The pictures are loaded, the window has the display's size and has shown
// a few frames since the last change the steps wait out.
bool DisplaySettled() {
  TAssetManager* assets = GetAssetManager();
  if (assets != nullptr && (assets->GetLoader().GetPendingCount() != 0 || assets->GetLoader().GetFinishedCount() != 0)) {
    gRun.waiting = "pictures still loading";
    return false;
  }
  THostFramework* framework = Framework();
  if (framework == nullptr || framework->FramesRendered() < gRun.framesAtChange + kFramesShown) {
    return false;
  }
  const TPoint drawable = framework->Window().DrawableSize();
  const TPoint desktop = framework->Window().DesktopSize();
  gRun.waiting = "the window is " + std::string(framework->Window().IsFullScreen() ? "" : "not ") + "full screen, " +
                 std::to_string(drawable.x) + "x" + std::to_string(drawable.y) + " on a desktop of " +
                 std::to_string(desktop.x) + "x" + std::to_string(desktop.y);
  return framework->Window().IsFullScreen() && drawable.x == desktop.x && drawable.y == desktop.y;
}

// Where the display shows the game's picture: the 800x600 game with its
// shape kept, or stretched over all of the display. Worked out here from
// the display's size alone, so that the game's own mapping is checked, not
// repeated.
TRect ShownGame(bool letterbox) {
  const TPoint desktop = Framework()->Window().DesktopSize();
  return letterbox ? FitPicture(kGameWidth, kGameHeight, desktop.x, desktop.y) : TRect(0, 0, desktop.x, desktop.y);
}

// The X server's pointer moved to where the display shows the middle of
// the game's window of that name, and its left button clicked, as a
// player's hand does.
void ClickOnDisplay(const char* name) {
  TWindow* window = FindOnTop(name);
  if (window == nullptr) {
    gRun.failure = std::string("no window ") + name + " to click";
    return;
  }
  const TRect rect = window->GetScreenRect();
  const TPoint game((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  const TRect shown = ShownGame(Letterbox());
  const int32_t x = shown.left + (game.x * shown.Width() + shown.Width() / 2) / kGameWidth;
  const int32_t y = shown.top + (game.y * shown.Height() + shown.Height() / 2) / kGameHeight;
  gRun.aimed.push_back(game);
  gRun.pointer = TPoint(x, y);
  const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1";
  if (std::system(command.c_str()) != 0) {
    gRun.failure = "xdotool could not click at " + std::to_string(x) + "," + std::to_string(y);
  }
}

bool Shown(const char* name) {
  TWindow* window = FindOnTop(name);
  return window != nullptr && window->IsActive();
}

bool TitleReady() {
  return OnScreen("mainmenu") && Shown("options") && DisplaySettled();
}

bool OptionsReady(bool letterbox) {
  return Shown("options") && Shown("letterbox") && Letterbox() == letterbox && DisplaySettled();
}

bool RecordEvent(TEvent* event) {
  if (event != nullptr && event->type == kEventLeftDown) {
    gRun.heard.emplace_back(event->x, event->y);
  }
  if (event != nullptr && event->type == kEventMouseMove) {
    gRun.moved = TPoint(event->x, event->y);
  }
  const bool result = OnSystemEvent(event);
  // The display switches as the button comes up: the frames that show the
  // click's outcome are counted from here.
  if (event != nullptr && event->type == kEventLeftUp && Framework() != nullptr) {
    gRun.framesAtChange = Framework()->FramesRendered();
  }
  return result;
}

void RunUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  // A first-visit tip over the title is closed as a player would, and the
  // display is looked at only once it has faded away.
  if (TPopupManager* popups = GetPopupManager(); popups != nullptr) {
    if (popups->GetState() == TPopupManager::kShown) {
      popups->ClosePopup(1);
    }
    if ((popups->QueueSize() != 0 || popups->IsDialogOpen()) && Framework() != nullptr) {
      gRun.framesAtChange = Framework()->FramesRendered();
    }
  }
  if (gRun.done) {
    return;
  }
  if (!gRun.failure.empty()) {
    gRun.done = true;
    PostQuit(0);
    return;
  }
  switch (gRun.steps.Advance()) {
    case TProgramSteps::TAdvance::kFinished:
      gRun.done = true;
      PostQuit(0);
      break;
    case TProgramSteps::TAdvance::kTimedOut:
      gRun.failure = "waited in vain for " + gRun.steps.WaitingFor() + " (on the screen " + TopScreenName() + "; " +
                     gRun.waiting + ")";
      break;
    case TProgramSteps::TAdvance::kTaken:
    case TProgramSteps::TAdvance::kWaiting:
      break;
  }
}

// A copy of the picture stays with the build for a person to look at.
void SavePicture(const TDisplayPicture& picture, const char* name) {
  std::vector<uint8_t> bytes;
  if (!EncodePng(picture.pixels.data(), static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height),
                 static_cast<size_t>(picture.width) * sizeof(uint32_t), bytes)) {
    return;
  }
  std::filesystem::create_directories(RE50_SHOT_FOLDER);
  std::ofstream(std::filesystem::path(RE50_SHOT_FOLDER) / (std::string(name) + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class LetterboxProgramTest : public StagedGameTest {};

TEST_F(LetterboxProgramTest, TheOptionsBoxSwitchesBetweenBarsAndAStretchedPictureAndClicksFollow) {
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xdotool is not installed: no clicks on the X server";
  }
  gRun = TLetterboxRun();
  gRun.steps.Set({
      {"the title, full screen", TitleReady,
       [] {
         if (!GrabDisplay(gRun.kept)) {
           gRun.failure = "the display could not be read";
         }
         ClickOnDisplay("options");
       }},
      {"the options, letterbox on", [] { return OptionsReady(true); }, [] { ClickOnDisplay("letterbox"); }},
      {"the options, letterbox off", [] { return OptionsReady(false); },
       [] {
         const TRect shown = ShownGame(false);
         gRun.movedAfterSwitch = gRun.moved;
         gRun.shownAfterSwitch = TPoint((gRun.pointer.x - shown.left) * kGameWidth / shown.Width(),
                                        (gRun.pointer.y - shown.top) * kGameHeight / shown.Height());
         if (!GrabDisplay(gRun.stretched)) {
           gRun.failure = "the display could not be read";
         }
         ClickOnDisplay("letterbox");
       }},
      {"the options, letterbox on again", [] { return OptionsReady(true); }, [] {}},
  });
  EXPECT_EQ(RunGame({.event = &RecordEvent, .update = &RunUpdate}), 0);
  ASSERT_EQ(gRun.failure, "") << "at step " << gRun.steps.Next();
  ASSERT_EQ(gRun.steps.Next(), gRun.steps.Count());

  // Each click reached the game at the point it was aimed at (the picture is
  // scaled, so a display pixel covers up to two game pixels).
  ASSERT_EQ(gRun.heard.size(), gRun.aimed.size());
  for (size_t k = 0; k < gRun.aimed.size(); ++k) {
    EXPECT_NEAR(gRun.heard[k].x, gRun.aimed[k].x, 1) << "click " << k;
    EXPECT_NEAR(gRun.heard[k].y, gRun.aimed[k].y, 1) << "click " << k;
  }
  // The game's pointer followed the picture when it was stretched under the
  // still pointer: it is drawn where the player's pointer stands.
  EXPECT_NEAR(gRun.movedAfterSwitch.x, gRun.shownAfterSwitch.x, 1);
  EXPECT_NEAR(gRun.movedAfterSwitch.y, gRun.shownAfterSwitch.y, 1);

  SavePicture(gRun.kept, "letterbox-on-1600x900");
  SavePicture(gRun.stretched, "letterbox-off-1600x900");
  ASSERT_EQ(gRun.kept.width, 1600);
  ASSERT_EQ(gRun.kept.height, 900);
  ASSERT_EQ(gRun.stretched.width, 1600);
  ASSERT_EQ(gRun.stretched.height, 900);
  // With letterbox: 1200x900 in the middle, 200 black columns each side.
  const TRect kept = FitPicture(kGameWidth, kGameHeight, 1600, 900);
  ASSERT_EQ(kept, TRect(200, 0, 1400, 900));
  // The scaled copy may leave a trace of the picture in the column beside
  // it: the bars are looked at from two columns away.
  int litBar = 0;
  for (int32_t y = 0; y < 900; y += 9) {
    for (int32_t x : {0, 1, 100, 198, 1401, 1500, 1598, 1599}) {
      litBar += gRun.kept.Black(x, y) ? 0 : 1;
    }
  }
  EXPECT_EQ(litBar, 0) << "the bars beside the picture are black";
  EXPECT_GT(LitShare(gRun.kept, kept.left, kept.right), 0.9) << "the picture between the bars";
  // Without: the picture reaches both edges of the display.
  EXPECT_GT(LitShare(gRun.stretched, 0, 200), 0.9) << "the left edge, a bar before";
  EXPECT_GT(LitShare(gRun.stretched, 1400, 1600), 0.9) << "the right edge, a bar before";
  EXPECT_GT(LitShare(gRun.stretched, 0, 1600), 0.9) << "the whole width";
}

}  // namespace
}  // namespace RE50
