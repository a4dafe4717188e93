// The game's pointer as its program shows it: the engine's main loop with the
// game's own callbacks over the staged assets, on an Xvfb display of its
// own whose pointer the test moves as a player's hand does (the X server
// reports each move). What is drawn is read back from the GL back buffer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "core/platform/display_math.h"
#include "core/platform/key_codes.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "core/ui/button.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "game/entry/game_callbacks.h"
#include "game/popup/popup_manager.h"
#include "game/session/default_settings.h"
#include "game/session/game_session.h"
#include "platform/host/framework/host_framework.h"
#include "platform/host/window/host_window.h"
#include "platform/platform.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/game_area.h"
#include "tests/support/program_input.h"
#include "tests/support/program_steps.h"
#include "tests/support/staged_game.h"


namespace RE50 {
namespace {

constexpr int32_t kGameWidth = 800;
constexpr int32_t kGameHeight = 600;
// Around the mouse lies the pointer's picture (its hot spot near its top
// left corner).
constexpr int32_t kPointerBefore = 8;
constexpr int32_t kPointerAfter = 40;
// No step waits longer for what it waits for.
constexpr int kStepFrames = 2000;

THostFramework* Framework() {
  TEngine* engine = GetEngine();
  return engine != nullptr && engine->GetPlatform() != nullptr ? &engine->GetPlatform()->Framework() : nullptr;
}

// The X server's pointer put at a point of the game's picture, as a hand
// moves it there.
void MovePointerTo(const TPoint& game) {
  THostFramework* framework = Framework();
  if (framework == nullptr) {
    return;
  }
  const TRect area = GameAreaInBackBuffer();
  int32_t x = area.left + game.x;
  int32_t y = area.top + game.y;
  framework->MapToWindow(x, y);
  int left = 0;
  int top = 0;
  SDL_GetWindowPosition(framework->Window().Handle(), &left, &top);
  SDL_WarpMouseGlobal(left + x, top + y);
}

bool NearPointer(const TPoint& pointer, int32_t x, int32_t y) {
  return x >= pointer.x - kPointerBefore && x < pointer.x + kPointerAfter && y >= pointer.y - kPointerBefore &&
         y < pointer.y + kPointerAfter;
}

// How many pixels of the rectangle differ between two pictures, leaving out
// those where the pointer may lie.
int DifferentPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const TRect& rect,
                    const TPoint& pointer) {
  if (a.size() != b.size() || a.empty()) {
    return -1;
  }
  int count = 0;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x) {
      const size_t at = static_cast<size_t>(y) * kGameWidth + x;
      count += !NearPointer(pointer, x, y) && (a[at] & 0xffffff) != (b[at] & 0xffffff) ? 1 : 0;
    }
  }
  return count;
}

int PixelsOf(const TRect& rect, const TPoint& pointer) {
  std::vector<uint32_t> none(static_cast<size_t>(kGameWidth) * kGameHeight, 0u);
  std::vector<uint32_t> all(none.size(), 1u);
  return DifferentPixels(none, all, rect, pointer);
}

struct TPointerRun {
  TProgramSteps steps{kStepFrames};
  bool shotWanted = false;
  std::vector<std::vector<uint32_t>> shots;
  std::string failure;
  bool done = false;
  // Moves of the hand the game heard.
  int moves = 0;
};
TPointerRun gRun;

bool RunEvent(TEvent* event) {
  if (event != nullptr && event->type == kEventMouseMove) {
    ++gRun.moves;
  }
  return OnSystemEvent(event);
}

void RunUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  if (gRun.done || gRun.shotWanted) {
    return;
  }
  switch (gRun.steps.Advance()) {
    case TProgramSteps::TAdvance::kFinished:
      gRun.done = true;
      PostQuit(0);
      break;
    case TProgramSteps::TAdvance::kTimedOut:
      gRun.failure = "step \"" + gRun.steps.WaitingFor() + "\" never came";
      gRun.done = true;
      PostQuit(1);
      break;
    case TProgramSteps::TAdvance::kTaken:
      gRun.shotWanted = gRun.steps.TakenAskedForShot();
      break;
    case TProgramSteps::TAdvance::kWaiting:
      break;
  }
}

void RunDraw() {
  OnGameDraw();
  if (gRun.shotWanted) {
    gRun.shotWanted = false;
    gRun.shots.push_back(ReadGameArea());
  }
}

// A step that moves the hand's pointer to the point and is done once the
// game heard a move (the X server may drop a move asked of it before the
// window is up: it is asked again each frame until one comes).
TProgramStep MoveStep(const std::string& name, const TPoint& point) {
  auto heardAt = std::make_shared<int>(-1);
  return {name, [heardAt, point] {
            if (*heardAt < 0) {
              *heardAt = gRun.moves;
            }
            if (gRun.moves > *heardAt) {
              return true;
            }
            MovePointerTo(point);
            return false;
          },
          {}};
}

TModalWindow* Top() {
  TWindowManager* manager = TWindowManager::Instance();
  return manager != nullptr ? manager->GetTopModal() : nullptr;
}

// The button of the top modal window under the game point, if any.
TButton* ButtonAt(const TPoint& point) {
  TModalWindow* top = Top();
  if (top == nullptr) {
    return nullptr;
  }
  for (TWindow* w = top->HitTest(top->ScreenToLocal(point), -1); w != nullptr; w = w->GetParent()) {
    if (auto* button = WindowCast<TButton>(w)) {
      return button->IsActive() ? button : nullptr;
    }
  }
  return nullptr;
}

bool PopupShown() {
  TPopupManager* popups = GetPopupManager();
  return popups != nullptr && popups->GetState() == TPopupManager::kShown;
}

bool NoPopup() {
  TPopupManager* popups = GetPopupManager();
  return popups != nullptr && !popups->IsShowing() && popups->QueueSize() == 0;
}

bool TitleUp() {
  TModalWindow* top = Top();
  return top != nullptr && top->FindChild("mainmenu") != nullptr;
}

bool Lit(const TPoint& point) {
  TButton* button = ButtonAt(point);
  return button != nullptr && button->GetVisualState() == TButton::kRollOver;
}

bool Plain(const TPoint& point) {
  TButton* button = ButtonAt(point);
  return button != nullptr && button->GetVisualState() == TButton::kNormal;
}

class PointerProgramTest : public StagedGameTest {
 protected:
  void TearDown() override {
    gRun = TPointerRun();
    StagedGameTest::TearDown();
  }

  int32_t Run(std::vector<TProgramStep> steps) {
    gRun = TPointerRun();
    gRun.steps.Set(std::move(steps));
    return RunGame({.event = &RunEvent, .draw = &RunDraw, .update = &RunUpdate});
  }
};

// A button that comes under a pointer the hand holds still shows its lit
// face, as it would had the hand moved there: the title's "Credits" under
// the pointer when the first start's welcome tip over it is closed by its
// key. The still pointer's face is the face a small move of the hand
// gives, and it differs from the plain face the button shows once the
// pointer is taken away.
TEST_F(PointerProgramTest, AButtonThatComesUnderAStillPointerShowsItsLitFace) {
  {
    const TPoint point(600, 468);
    const TPoint aside(20, 590);
    TRect buttonRect;
    std::vector<TProgramStep> steps;
    // Under the tip the title's buttons light for no pointer.
    steps.push_back({"the tip", [] { return PopupShown(); }, {}});
    steps.push_back(MoveStep("the pointer over the title's button, under the tip", point));
    int movesAtKey = -1;
    steps.push_back({"the key", [] { return PopupShown(); },
                     [&movesAtKey] {
                       movesAtKey = gRun.moves;
                       PressKey(SDLK_ESCAPE);
                     }});
    steps.push_back({"the title alone", [point] { return NoPopup() && TitleUp() && ButtonAt(point) != nullptr; }, {}});
    int movesWhenLit = -2;
    steps.push_back({"the button lit under the still pointer", [point] { return Lit(point); },
                     [point, &buttonRect, &movesWhenLit] {
                       buttonRect = ButtonAt(point)->GetScreenRect();
                       movesWhenLit = gRun.moves;
                     },
                     true});
    // A small move of the hand and back: the face a moving hand gives.
    steps.push_back(MoveStep("a nudge", TPoint(point.x + 2, point.y)));
    steps.push_back(MoveStep("back", point));
    steps.push_back({"lit by the hand", [point] { return Lit(point); }, {}, true});
    steps.push_back(MoveStep("the pointer taken away", aside));
    steps.push_back({"the plain face", [point] { return Plain(point); }, {}, true});
    const int32_t code = Run(std::move(steps));
    EXPECT_EQ(gRun.failure, "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(movesWhenLit, movesAtKey) << "the hand stayed still from the key on";
    ASSERT_EQ(gRun.shots.size(), 3u);
    ASSERT_GT(buttonRect.Width(), 0);
    const int area = PixelsOf(buttonRect, point);
    const int stillAgainstMoved = DifferentPixels(gRun.shots[0], gRun.shots[1], buttonRect, point);
    const int movedAgainstPlain = DifferentPixels(gRun.shots[1], gRun.shots[2], buttonRect, point);
    EXPECT_LE(stillAgainstMoved, area / 50) << "the still pointer's face is the lit face";
    EXPECT_GT(movedAgainstPlain, area / 5) << "the lit face differs from the plain face";
  }
}

// The hand holds the pointer still while the display switches from full
// screen to a window ('F'): the game's pointer is drawn where the pointer
// now stands over the smaller picture, at once, not at the old place until
// the mouse moves.
TEST_F(PointerProgramTest, AfterADisplaySwitchThePointerIsDrawnWhereItStands) {
  const TPoint before(200, 150);
  TPoint now;
  uint64_t framesAtKey = 0;
  const TPoint aside(700, 560);
  std::vector<TProgramStep> steps;
  steps.push_back({"the tip", [] { return PopupShown(); }, {}});
  steps.push_back(MoveStep("the pointer", before));
  steps.push_back({"the pointer drawn", [] { return true; }, [&] {
                     framesAtKey = Framework()->FramesRendered();
                     PressKey(SDLK_f);
                   }});
  // A window of the game's size in the middle of the display.
  steps.push_back({"the window",
                   [&] {
                     TGameSession* session = GetGameSession();
                     const TPoint drawable = Framework()->Window().DrawableSize();
                     return session != nullptr && !session->IsFullScreen() && drawable.x == kGameWidth &&
                            drawable.y == kGameHeight && Framework()->FramesRendered() > framesAtKey + 3;
                   },
                   [&] {
                     int left = 0;
                     int top = 0;
                     SDL_GetWindowPosition(Framework()->Window().Handle(), &left, &top);
                     int x = 0;
                     int y = 0;
                     SDL_GetGlobalMouseState(&x, &y);
                     now = TPoint(x - left, y - top);
                   },
                   true});
  steps.push_back(MoveStep("the pointer taken away", aside));
  steps.push_back({"drawn aside", [] { return true; }, {}, true});
  const int32_t code = Run(std::move(steps));
  EXPECT_EQ(gRun.failure, "");
  EXPECT_EQ(code, 0);
  ASSERT_EQ(gRun.shots.size(), 2u);
  ASSERT_TRUE(now.x > kPointerAfter && now.y > kPointerAfter && now.x < aside.x - kPointerAfter) << now.x << "," << now.y;
  ASSERT_GT(std::abs(now.x - before.x) + std::abs(now.y - before.y), 2 * kPointerAfter) << "the pointer stands elsewhere";
  const auto box = [](const TPoint& p) {
    return TRect(p.x - kPointerBefore, p.y - kPointerBefore, p.x + kPointerAfter, p.y + kPointerAfter);
  };
  const TPoint nowhere(-1000, -1000);
  EXPECT_GT(DifferentPixels(gRun.shots[0], gRun.shots[1], box(now), nowhere), 40) << "the pointer where it stands";
  EXPECT_LE(DifferentPixels(gRun.shots[0], gRun.shots[1], box(before), nowhere), 4) << "nothing left at the old place";
}

}  // namespace
}  // namespace RE50
