// The Pause key in the game's program as the player meets it: keys and
// clicks go through SDL's queue, and what the screen shows is read from the
// GL back buffer. While the pause holds the game's time stands still (engine
// time, the level's clock), the screen says so, the player's input does not
// reach the game, and a display switch draws the whole picture again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/prefs/prefs_db.h"
#include "core/services/engine_services.h"
#include "core/services/service_host.h"
#include "core/sound/sound_manager.h"
#include "core/ui/image.h"
#include "core/ui/modal_window.h"
#include "core/ui/slider.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/data/plan_table.h"
#include "game/board/board_model.h"
#include "game/board/game_token.h"
#include "game/board/gameboard.h"
#include "game/entry/game_callbacks.h"
#include "game/level/gamescreen.h"
#include "game/menus/options_window.h"
#include "game/popup/popup_manager.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tests/support/game_area.h"
#include "tests/support/program_input.h"
#include "tests/support/program_screens.h"
#include "tests/support/program_steps.h"
#include "tests/support/staged_game.h"
#include "tests/support/x_button.h"
#include "tests/support/x_hand.h"

namespace RE50 {
namespace {

constexpr int32_t kW = 800;
constexpr int32_t kH = 600;
// The real time a pause is held before it is looked at, and the frames the
// program must have moved meanwhile.
constexpr uint32_t kPauseMs = 1500;
constexpr int kPausedFrames = 10;
// No run waits longer than this for what it waits for.
constexpr uint32_t kRunLimitMs = 60000;

THostFramework& Framework() { return GetEngine()->GetPlatform()->Framework(); }
uint64_t FramesRendered() { return Framework().FramesRendered(); }

// The mouse at a point of the game, at the window's point that shows it,
// through SDL's queue: a move there (the pointer itself goes there too: the
// game reads where it is) with the buttons held meanwhile, or the left button
// pressed or let go there.
void MouseThroughQueue(Uint32 type, TPoint point, Uint32 buttonsHeld = 0) {
  const TPoint at = GameToWindow(point);
  const int32_t x = at.x;
  const int32_t y = at.y;
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    SDL_WarpMouseInWindow(Framework().Window().Handle(), x, y);
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = buttonsHeld;
  } else {
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
  }
  SDL_PushEvent(&event);
}

// A left click of the mouse in the middle of a rectangle of the game.
void ClickThroughQueue(const TRect& rect) {
  const TPoint middle((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    MouseThroughQueue(type, middle);
  }
}

// The left button pressed or let go at a point of the game through the X
// server, as the mouse does: SDL reads it as it reads the device and keeps
// its own record of the button (the pointer itself is moved there first).
void MouseThroughX(bool press, TPoint point) {
  MouseThroughQueue(SDL_MOUSEMOTION, point);
  const TPoint at = GameToWindow(point);
  if (!LeftButtonThroughX(Framework().Window().Handle(), press, at.x, at.y)) {
    ADD_FAILURE() << "no X window";
  }
}

// The picture's mean brightness (0 to 255) and its near-white pixels in a
// box around the middle, where the pause's word stands.
struct TLook {
  double brightness = 0;
  int whiteInMiddle = 0;
};
TLook LookAt(const std::vector<uint32_t>& pixels) {
  TLook look;
  if (pixels.size() != static_cast<size_t>(kW) * kH) {
    return look;
  }
  double sum = 0;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * kW + x];
      const uint32_t r = (p >> 16) & 0xff;
      const uint32_t g = (p >> 8) & 0xff;
      const uint32_t b = p & 0xff;
      sum += (r + g + b) / 3.0;
      if (std::abs(y - kH / 2) < 30 && std::abs(x - kW / 2) < 250 && r > 200 && g > 200 && b > 200) {
        ++look.whiteInMiddle;
      }
    }
  }
  look.brightness = sum / (static_cast<double>(kW) * kH);
  return look;
}

// Where the dark box behind the pause's words lies, from the middle: half
// its width and height inside its border, and half the width of the words.
struct TBacking {
  int32_t halfWidth;
  int32_t halfHeight;
  int32_t wordsHalfWidth;
};
// images/popup/pause-backing.svg (200 by 64) behind "Paused", and
// pause-backing-wide.svg (520 by 72) behind the level's longer words.
constexpr TBacking kSmallBacking{90, 22, 60};
constexpr TBacking kLevelBacking{250, 22, 235};

// The share of the pixels beside the pause's words, inside the dark box they
// stand on, that are the box's colour, and not the screen under it.
double BackingShare(const std::vector<uint32_t>& pixels, const TBacking& box) {
  if (pixels.size() != static_cast<size_t>(kW) * kH) {
    return 0;
  }
  int boxColoured = 0;
  int looked = 0;
  for (int32_t y = kH / 2 - box.halfHeight; y < kH / 2 + box.halfHeight; ++y) {
    for (int32_t x = kW / 2 - box.halfWidth; x < kW / 2 + box.halfWidth; ++x) {
      if (std::abs(x - kW / 2) < box.wordsHalfWidth) {
        continue;  // the words
      }
      const uint32_t p = pixels[static_cast<size_t>(y) * kW + x];
      const int r = static_cast<int>((p >> 16) & 0xff);
      const int g = static_cast<int>((p >> 8) & 0xff);
      const int b = static_cast<int>(p & 0xff);
      ++looked;
      if (std::abs(r - 0x24) <= 3 && std::abs(g - 0x1a) <= 3 && std::abs(b - 0x2e) <= 3) {
        ++boxColoured;
      }
    }
  }
  return static_cast<double>(boxColoured) / looked;
}

// The share of pixels of two pictures that differ by more than a little in
// any channel (1 when their sizes differ).
double ChangedShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) {
    return 1.0;
  }
  size_t changed = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff)) > 8) {
        ++changed;
        break;
      }
    }
  }
  return static_cast<double>(changed) / static_cast<double>(a.size());
}

// The picture as the screen shows it, for a person to look at.
void SaveShot(const std::vector<uint32_t>& pixels, const char* name) {
  SaveGameAreaShot(pixels, kW, kH, std::filesystem::path(RE50_SHOT_FOLDER) / name);
}

// The pause's word, as the pause dialog on top says it ("" for none).
std::string PauseLabel() {
  auto* label = WindowCast<TText>(FindOnTop("label"));
  return label != nullptr && FindOnTop("resume") != nullptr ? label->GetText().CStr() : "";
}

// Where a run is: its phase (9 when done), its frames, when it began.
struct TRunSteps {
  int phase = 0;
  int frames = 0;
  uint32_t started = 0;
};

// The game's own frame, then the test's bookkeeping: a first-visit tip is
// closed as a player would, but never while paused (the test acts only as
// the player can); a run stuck past its limit ends. False when the test's
// step has nothing more to do.
bool StepRun(TRunSteps& run, float elapsedSeconds, uint32_t now) {
  OnGameUpdate(elapsedSeconds);
  ++run.frames;
  if (run.started == 0) {
    run.started = now;
  }
  // The quit question is the run's own, to answer.
  if (!Framework().IsPaused()) {
    if (TPopupManager* popups = GetPopupManager(); popups != nullptr && popups->IsShowing() &&
                                                   (popups->Front() == nullptr ||
                                                    popups->Front()->msg != TString("quitconfirm"))) {
      popups->ClosePopup(1);
    }
  }
  if (now - run.started > kRunLimitMs && run.phase < 9) {
    ADD_FAILURE() << "stuck in phase " << run.phase;
    run.phase = 9;
    PostQuit(3);
    return false;
  }
  return true;
}

// --- At the title ---

struct TTitleRun : TRunSteps {
  uint32_t pausedAt = 0;  // real time
  uint32_t engineAtPause = 0;
  int pausedFrames = 0;
  uint64_t framesAtSwitch = 0;
  std::vector<uint32_t> before;       // the title before the pause
  std::vector<uint32_t> paused;       // the paused picture
  std::vector<uint32_t> switched;     // the paused picture after a display switch
  uint32_t engineMovedWhilePaused = 0;
  std::string label;
  bool fullBefore = false;
  bool fullAfterF = false;
  bool fullAfterSwitch = false;
  bool optionsWhilePaused = false;
  bool optionsAfterResume = false;
  bool pauseGoneAfterResume = false;
  bool optionsByLaterClick = false;
  TRect optionsRect;
};
TTitleRun gTitle;

bool OptionsOpen() { return WindowCast<TOptions>(FindOnTop("options")) != nullptr; }

// Options is up, on top or under a dialog.
bool OptionsUnderAnything() {
  for (TModalWindow* modal : GetWindowManager(GetEngine())->ModalStack()) {
    if (modal != nullptr && WindowCast<TOptions>(modal->FindChild("options")) != nullptr) {
      return true;
    }
  }
  return false;
}

// On the title: Pause, a click on "Options", 'F', Alt+Enter, all while
// paused; Pause again; then a click on "Options" that the game takes.
void TitleUpdate(float elapsedSeconds) {
  TTitleRun& run = gTitle;
  const uint32_t now = SDL_GetTicks();
  if (!StepRun(run, elapsedSeconds, now)) {
    return;
  }
  TWindow* options = OnScreen("mainmenu") ? FindOnTop("options") : nullptr;
  switch (run.phase) {
    case 0:
      // The title settled: its menu up and drawn for a few frames, its
      // first-visit tip come and gone (the pause must show the title alone).
      if (OnScreen("mainmenu") && options != nullptr && run.frames > 20 && NoPopupShownOrQueued()) {
        run.before = ReadGameArea();
        run.optionsRect = options->GetScreenRect();
        run.fullBefore = GetGameSession()->IsFullScreen();
        PressKey(SDLK_PAUSE);
        run.phase = 1;
      }
      break;
    case 1:
      if (Framework().IsPaused()) {
        run.pausedAt = now;
        run.engineAtPause = GetTimer();
        ClickThroughQueue(run.optionsRect);
        PressKey(SDLK_f);
        run.phase = 2;
      }
      break;
    case 2:
      ++run.pausedFrames;
      if (run.pausedFrames >= kPausedFrames && now - run.pausedAt >= kPauseMs) {
        run.engineMovedWhilePaused = GetTimer() - run.engineAtPause;
        run.optionsWhilePaused = OptionsOpen();
        run.fullAfterF = GetGameSession()->IsFullScreen();
        run.label = PauseLabel();
        run.paused = ReadGameArea();
        run.framesAtSwitch = FramesRendered();
        PressKey(SDLK_RETURN, KMOD_LALT);
        run.phase = 3;
      }
      break;
    case 3:
      // The display switched, frames were drawn since, and the picture is
      // whole again (its pictures loaded anew), or it stays broken.
      if (Framework().IsPaused() && FramesRendered() > run.framesAtSwitch &&
          GetEngine()->GetPlatform()->IsFullscreen() != run.fullBefore) {
        run.fullAfterSwitch = GetEngine()->GetPlatform()->IsFullscreen();
        run.switched = ReadGameArea();
        if (ChangedShare(run.paused, run.switched) >= 0.01 && FramesRendered() < run.framesAtSwitch + 200) {
          break;
        }
        // Back to the window, still paused, then the pause ends.
        PressKey(SDLK_RETURN, KMOD_LALT);
        run.phase = 4;
      }
      break;
    case 4:
      if (GetEngine()->GetPlatform()->IsFullscreen() == run.fullBefore) {
        PressKey(SDLK_PAUSE);
        run.phase = 5;
        run.pausedFrames = 0;
      }
      break;
    case 5:
      // Some frames after the pause ended, a click lost in it has not come
      // through.
      if (!Framework().IsPaused() && ++run.pausedFrames > 20) {
        run.optionsAfterResume = OptionsOpen();
        run.pauseGoneAfterResume = FindOnTop("resume") == nullptr;
        if (options != nullptr && NoPopupShownOrQueued()) {
          ClickThroughQueue(options->GetScreenRect());
          run.phase = 6;
          run.pausedFrames = 0;
        }
      }
      break;
    case 6:
      if (OptionsOpen() || ++run.pausedFrames > 200) {
        run.optionsByLaterClick = OptionsOpen();
        run.phase = 9;
        PostQuit(0);
      }
      break;
    default:
      break;
  }
}

class PauseProgramTest : public StagedGameTest {};

TEST_F(PauseProgramTest, AtTheTitleThePauseStopsTimeSaysPausedAndTakesNoInput) {
  gTitle = TTitleRun();
  EXPECT_EQ(RunGame({.update = &TitleUpdate}), 0);
  const TTitleRun& run = gTitle;
  ASSERT_EQ(run.phase, 9);
  SaveShot(run.before, "title-before.png");
  SaveShot(run.paused, "title-paused.png");
  SaveShot(run.switched, "title-paused-switched.png");

  EXPECT_EQ(run.engineMovedWhilePaused, 0u) << "engine time stood still";
  EXPECT_EQ(run.label, "Paused");
  const TLook before = LookAt(run.before);
  const TLook paused = LookAt(run.paused);
  EXPECT_LT(paused.brightness, before.brightness * 0.8) << "the title is dimmed";
  EXPECT_GT(paused.whiteInMiddle, 50) << "the word stands in the middle";
  EXPECT_GT(BackingShare(run.paused, kSmallBacking), 0.99) << "on a dark box of its own";
  EXPECT_LT(BackingShare(run.before, kSmallBacking), 0.5) << "which the title did not show";

  EXPECT_FALSE(run.optionsWhilePaused);
  EXPECT_EQ(run.fullAfterF, run.fullBefore) << "'F' is the game's key and does not reach it";
  EXPECT_NE(run.fullAfterSwitch, run.fullBefore) << "Alt+Enter switches the display while paused";
  EXPECT_LT(ChangedShare(run.paused, run.switched), 0.01) << "the whole paused picture drawn after the switch";

  EXPECT_TRUE(run.pauseGoneAfterResume);
  EXPECT_FALSE(run.optionsAfterResume) << "the click made while paused did not come through";
  EXPECT_TRUE(run.optionsByLaterClick) << "a click after the pause does";
}

// --- In a level ---

// From the title, a new player's first level of the first plan, as the plan
// screen starts it; the run goes on to its phase 1.
void StartFirstLevel(TRunSteps& run) {
  if (OnScreen("mainmenu")) {
    RunLua("CreateNewUser('Ann')");
    GetGameSession()->SetCurrentLevel(GetPlanTable()->FindPlan("plan1")->LevelNameAt(0));
    RunLua("SwapToModal('scripts/level.lua')");
    run.phase = 1;
  }
}

struct TLevelRun : TRunSteps {
  uint32_t pausedAt = 0;
  int pausedFrames = 0;
  int32_t clockAtStart = -1;
  int32_t clockAtPause = -1;
  int32_t clockAfterPause = -1;
  int32_t clockAtEnd = -1;
  uint32_t engineAtPause = 0;
  uint32_t engineMovedWhilePaused = 0;
  uint32_t realMsPaused = 0;
  std::string label;
  std::vector<uint32_t> before;
  std::vector<uint32_t> paused;
  bool pauseGoneAfterResume = false;
  bool mutedWhilePaused = false;
  bool mutedAfterResume = true;
  // The level's own pause dialog (its pause button), the Pause key over it,
  // the key again, then a click on it.
  std::string ownPauseWords;
  std::string wordsUnderKey;
  std::string wordsAfterKey;
  bool ownPauseClosedByClick = false;
  int waitFrames = 0;
};
TLevelRun gLevel;

bool SoundMuted() { return TSoundManager::Instance() != nullptr && TSoundManager::Instance()->IsMuted(); }

// The level's clock, also under a dialog; -1 without a level.
int32_t LevelClock() {
  for (TModalWindow* modal : GetWindowManager(GetEngine())->ModalStack()) {
    if (auto* screen = WindowCast<TGamescreen>(modal != nullptr ? modal->FindChild("gamescreen") : nullptr)) {
      return screen->GetTimeLeft();
    }
  }
  return -1;
}

// A new player's level, its clock running; Pause held for a while of real
// time; Pause again, and the clock runs on from where it stood. Then the
// level's own pause button, the key over its dialog and again, and a click.
void LevelUpdate(float elapsedSeconds) {
  TLevelRun& run = gLevel;
  const uint32_t now = SDL_GetTicks();
  if (!StepRun(run, elapsedSeconds, now)) {
    return;
  }
  switch (run.phase) {
    case 0:
      StartFirstLevel(run);
      break;
    case 1:
      // The level's clock has started to run, and no tip covers the level
      // or waits to (it would open over the pause).
      if (OnScreen("gamescreen") && LevelClock() > 0) {
        if (run.clockAtStart < 0) {
          run.clockAtStart = LevelClock();
        } else if (LevelClock() < run.clockAtStart - 500 && NoPopupShownOrQueued()) {
          run.before = ReadGameArea();
          PressKey(SDLK_PAUSE);
          run.phase = 2;
        }
      }
      break;
    case 2:
      if (Framework().IsPaused()) {
        run.pausedAt = now;
        run.engineAtPause = GetTimer();
        run.clockAtPause = LevelClock();
        run.phase = 3;
      }
      break;
    case 3:
      ++run.pausedFrames;
      if (run.pausedFrames >= kPausedFrames && now - run.pausedAt >= kPauseMs) {
        run.realMsPaused = now - run.pausedAt;
        run.engineMovedWhilePaused = GetTimer() - run.engineAtPause;
        run.clockAfterPause = LevelClock();
        run.label = PauseLabel();
        run.paused = ReadGameArea();
        run.mutedWhilePaused = SoundMuted();
        PressKey(SDLK_PAUSE);
        run.phase = 4;
        run.pausedFrames = 0;
      }
      break;
    case 4:
      // The clock goes on after the pause, from where it stood.
      if (!Framework().IsPaused() && LevelClock() < run.clockAtPause) {
        run.clockAtEnd = LevelClock();
        run.pauseGoneAfterResume = FindOnTop("resume") == nullptr;
        run.mutedAfterResume = SoundMuted();
        if (TWindow* button = FindOnTop("pause"); button != nullptr && NoPopupShownOrQueued()) {
          ClickThroughQueue(button->GetScreenRect());
          run.phase = 5;
        }
      }
      break;
    case 5:
      // The level's own pause dialog: a click goes on.
      if (FindOnTop("resume") != nullptr) {
        run.ownPauseWords = PauseLabel();
        PressKey(SDLK_PAUSE);
        run.phase = 6;
        run.waitFrames = 0;
      }
      break;
    case 6:
      // The key over it: clicks wait for the key, and the dialog says so
      // (looked at for a while of frames when it does not).
      if (Framework().IsPaused() &&
          (PauseLabel() == "Paused - press Pause to go on" || ++run.waitFrames > 30)) {
        run.wordsUnderKey = PauseLabel();
        PressKey(SDLK_PAUSE);
        run.phase = 7;
        run.waitFrames = 0;
      }
      break;
    case 7:
      if (!Framework().IsPaused() && (PauseLabel() == "Paused - click to go on" || ++run.waitFrames > 30)) {
        run.wordsAfterKey = PauseLabel();
        if (TWindow* resume = FindOnTop("resume")) {
          ClickThroughQueue(resume->GetScreenRect());
        }
        run.phase = 8;
        run.waitFrames = 0;
      }
      break;
    case 8:
      if (FindOnTop("resume") == nullptr || ++run.waitFrames > 60) {
        run.ownPauseClosedByClick = FindOnTop("resume") == nullptr;
        run.phase = 9;
        PostQuit(0);
      }
      break;
    default:
      break;
  }
}

TEST_F(PauseProgramTest, InALevelThePauseHoldsTheClockAndShowsTheLevelsPause) {
  gLevel = TLevelRun();
  EXPECT_EQ(RunGame({.update = &LevelUpdate}), 0);
  const TLevelRun& run = gLevel;
  ASSERT_EQ(run.phase, 9);
  SaveShot(run.before, "level-before.png");
  SaveShot(run.paused, "level-paused.png");

  EXPECT_GE(run.realMsPaused, kPauseMs);
  EXPECT_EQ(run.engineMovedWhilePaused, 0u) << "engine time stood still";
  EXPECT_GT(run.clockAtPause, 0);
  EXPECT_EQ(run.clockAfterPause, run.clockAtPause) << "the level's clock stood still";
  EXPECT_EQ(run.label, "Paused - press Pause to go on");
  const TLook before = LookAt(run.before);
  const TLook paused = LookAt(run.paused);
  EXPECT_LT(paused.brightness, before.brightness * 0.8) << "the level is dimmed";
  EXPECT_GT(paused.whiteInMiddle, 50) << "the word stands in the middle";
  EXPECT_GT(BackingShare(run.paused, kLevelBacking), 0.99) << "on a dark box of its own";
  EXPECT_LT(BackingShare(run.before, kLevelBacking), 0.5) << "which the level did not show";

  EXPECT_TRUE(run.pauseGoneAfterResume);
  EXPECT_TRUE(run.mutedWhilePaused) << "a paused game is silent";
  EXPECT_FALSE(run.mutedAfterResume) << "and sounds again after";

  // Over the level's own pause the key's words stand while the key holds.
  EXPECT_EQ(run.ownPauseWords, "Paused - click to go on");
  EXPECT_EQ(run.wordsUnderKey, "Paused - press Pause to go on");
  EXPECT_EQ(run.wordsAfterKey, "Paused - click to go on");
  EXPECT_TRUE(run.ownPauseClosedByClick);
  // From where it stood: less than the time since the pause ended has gone.
  EXPECT_GT(run.clockAtEnd, run.clockAtPause - 1000);
}

// --- Typing around a pause ---

// A name field typed in around a pause, the Pause key's or the one for a
// lost window focus: after it, letters and Backspace reach the field and its
// caret blinks again, with no click in it.
struct TTypingRun {
  const char* field = "";
  std::vector<uint32_t> firstPicture;  // the field as drawn once its text settled
  int framesSinceText = 0;
  // The whole picture at the two phases of the caret's blink.
  std::vector<uint32_t> firstShot;
  std::vector<uint32_t> shot;
  std::string endText;
};
TTypingRun gTyping;
TProgramSteps gTypingSteps(600);

TWindow* TypedField() { return FindOnTop(gTyping.field); }
std::string FieldText() { return TextOnTop(gTyping.field); }

bool FieldHasTheFocus() {
  TWindow* field = TypedField();
  return field != nullptr && GetWindowManager(GetEngine())->GetFocus() == field;
}

// The field's pixels as the last frame drew them.
std::vector<uint32_t> FieldPicture() {
  TWindow* field = TypedField();
  const std::vector<uint32_t> area = ReadGameArea();
  if (field == nullptr || area.size() != static_cast<size_t>(kW) * kH) {
    return {};
  }
  const TRect rect = field->GetScreenRect();
  std::vector<uint32_t> picture;
  for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, kH); ++y) {
    for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, kW); ++x) {
      picture.push_back(area[static_cast<size_t>(y) * kW + x]);
    }
  }
  return picture;
}

// The frames drawn after the field's text last changed are looked at anew.
void WatchCaret() {
  gTyping.firstPicture.clear();
  gTyping.framesSinceText = 0;
}

// The caret blinks in the field: two frames drawn with the same text differ
// there (the caret on, then off, or the other way round). A field without
// the focus draws no caret, and its pictures stay the same.
bool CaretBlinks() {
  // The frame drawn when the text changed may still show the old text.
  if (++gTyping.framesSinceText < 3) {
    return false;
  }
  std::vector<uint32_t> picture = FieldPicture();
  if (gTyping.firstPicture.empty()) {
    gTyping.firstPicture = std::move(picture);
    gTyping.firstShot = ReadGameArea();
    return false;
  }
  return !picture.empty() && ChangedShare(gTyping.firstPicture, picture) > 0.001;
}

// The pointer out of the way, so that the cursor drawn at it never stands
// over the field.
void PointerAway() { MouseThroughQueue(SDL_MOUSEMOTION, TPoint(4, kH - 4)); }

bool ShowsPause() { return FindOnTop("resume") != nullptr; }

// A field as the player reaches it from the title and gives it the focus:
// its name, its text before the player types, and the steps there.
struct TTypedField {
  const char* name;
  std::string start;
  std::function<std::vector<TProgramStep>()> opening;
};

// The new player's name in the chooser: the dialog's script gives the
// field the focus.
TTypedField NewPlayersName() {
  return {"namefield", "", [] {
            return std::vector<TProgramStep>{
                {"the title menu", [] { return OnScreen("mainmenu") && ActiveOnTop("play") && NoPopupShownOrQueued(); },
                 [] { ClickThroughQueue(FindOnTop("play")->GetScreenRect()); }},
                {"the chooser", [] { return OnScreen("chooser") && ActiveOnTop("new") && NoPopupShownOrQueued(); },
                 [] { ClickThroughQueue(FindOnTop("new")->GetScreenRect()); }},
                {"the new player's name with the focus", [] { return OnScreen("newplayer") && FieldHasTheFocus(); },
                 &PointerAway},
            };
          }};
}

// The score submission's name: a click gives the field the focus; the
// current player's name stands in it already.
TTypedField SubmissionsName() {
  return {"nameedit", "Ann", [] {
            return std::vector<TProgramStep>{
                {"the title menu", [] { return OnScreen("mainmenu") && ActiveOnTop("hiscores") && NoPopupShownOrQueued(); },
                 [] {
                   GetGameSession()->CreateNewUser("Ann");
                   GetGameSession()->LogHighScore(4200, false, false);
                   ClickThroughQueue(FindOnTop("hiscores")->GetScreenRect());
                 }},
                {"the hiscore screen", [] { return ActiveOnTop("submit") && NoPopupShownOrQueued(); },
                 [] { ClickThroughQueue(FindOnTop("submit")->GetScreenRect()); }},
                {"the submission", [] { return ActiveOnTop("nameedit") && FieldText() == "Ann"; },
                 [] { ClickThroughQueue(TypedField()->GetScreenRect()); }},
                {"the submission's name with the focus", &FieldHasTheFocus, &PointerAway},
            };
          }};
}

// A pause as the player makes and ends it, and what shows it on and off.
struct TPauseWay {
  const char* name;
  std::function<void()> make;
  std::function<bool()> shown;
  std::function<void()> end;
  std::function<bool()> over;
};

TPauseWay PauseKey() {
  return {"the Pause key", [] { PressKey(SDLK_PAUSE); }, [] { return Framework().IsPaused() && ShowsPause(); },
          [] { PressKey(SDLK_PAUSE); }, [] { return !Framework().IsPaused() && !ShowsPause(); }};
}

TPauseWay FocusLoss() {
  // The frame after the focus went is the last the program moves until it
  // comes back: the step taken there gives it back.
  return {"a focus loss", [] { FocusThroughQueue(false); }, [] { return !gAppActive && ShowsPause(); },
          [] { FocusThroughQueue(true); }, [] { return gAppActive && !ShowsPause(); }};
}

// From the field with the focus: "Zo", the pause and its end, then a
// letter, Backspace and a letter, and the caret blinking.
std::vector<TProgramStep> TypingAroundThePause(const std::string& start, const TPauseWay& pause) {
  const auto typed = [start](const char* tail) {
    const std::string text = start + tail;
    return [text] { return FieldText() == text; };
  };
  const std::string way = pause.name;
  return {
      // A tip opening over the field's dialog (the title's, queued as the
      // title came up) would take the keys typed meanwhile.
      {"the field with the focus, no popup showing or queued",
       [] { return FieldHasTheFocus() && NoPopupShownOrQueued(); }, [] { TypeThroughQueue("Zo"); }},
      {"\"Zo\" typed", typed("Zo"), pause.make},
      {"the pause of " + way, pause.shown, pause.end},
      // Over with its dialog gone is not enough: a popup on top hides the
      // pause's dialog as well, and would take the letter.
      {"the pause of " + way + " over, no popup showing or queued",
       [over = pause.over] { return over() && NoPopupShownOrQueued(); }, [] { TypeThroughQueue("e"); }},
      {"\"e\" typed", typed("Zoe"),
       [] {
         PressKey(SDLK_BACKSPACE);
         TypeThroughQueue("y");
       }},
      {"Backspace and \"y\" typed", typed("Zoy"), &WatchCaret},
      {"the caret blinking", &CaretBlinks,
       [] {
         gTyping.shot = ReadGameArea();
         gTyping.endText = FieldText();
       }},
  };
}

void TypingUpdate(float elapsedSeconds) {
  OnGameUpdate(elapsedSeconds);
  if (TPopupManager* popups = GetPopupManager(); popups != nullptr && popups->IsShowing() && !Framework().IsPaused()) {
    popups->ClosePopup(1);
  }
  switch (gTypingSteps.Advance()) {
    case TProgramSteps::TAdvance::kTimedOut:
      ADD_FAILURE() << "waited in vain for " << gTypingSteps.WaitingFor() << "; the field holds \""
                    << FieldText() << "\"";
      PostQuit(3);
      break;
    case TProgramSteps::TAdvance::kFinished:
      PostQuit(0);
      break;
    default:
      break;
  }
}

struct TTypingCase {
  const char* name;
  TTypedField field;
  TPauseWay pause;
};

void PrintTo(const TTypingCase& c, std::ostream* out) { *out << c.name; }

class TypingAroundAPauseTest : public StagedGameTest, public ::testing::WithParamInterface<TTypingCase> {};

TEST_P(TypingAroundAPauseTest, TheFieldTakesKeysAndShowsItsCaretAfterThePause) {
  const TTypingCase& c = GetParam();
  // A server is named for the submission; nothing reaches it.
  std::filesystem::create_directories(GameDataFolder());
  std::ofstream(GameDataFolder() / "hiscoreserver.txt") << "http://127.0.0.1:9/go/hiscore\n";
  gTyping = TTypingRun();
  gTyping.field = c.field.name;
  std::vector<TProgramStep> steps = c.field.opening();
  for (TProgramStep& step : TypingAroundThePause(c.field.start, c.pause)) {
    steps.push_back(std::move(step));
  }
  gTypingSteps.Set(std::move(steps));
  EXPECT_EQ(RunGame({.update = &TypingUpdate}), 0);
  EXPECT_EQ(gTypingSteps.Next(), gTypingSteps.Count()) << "the run stopped at " << gTypingSteps.WaitingFor();
  EXPECT_EQ(gTyping.endText, c.field.start + "Zoy");
  SaveShot(gTyping.firstShot, (std::string("typing-") + c.name + "-1.png").c_str());
  SaveShot(gTyping.shot, (std::string("typing-") + c.name + "-2.png").c_str());
}

INSTANTIATE_TEST_SUITE_P(Fields, TypingAroundAPauseTest,
                         ::testing::Values(TTypingCase{"NewPlayerPauseKey", NewPlayersName(), PauseKey()},
                                           TTypingCase{"NewPlayerFocusLoss", NewPlayersName(), FocusLoss()},
                                           TTypingCase{"SubmissionPauseKey", SubmissionsName(), PauseKey()},
                                           TTypingCase{"SubmissionFocusLoss", SubmissionsName(), FocusLoss()}),
                         [](const ::testing::TestParamInfo<TTypingCase>& info) {
                           return std::string(info.param.name);
                         });

// --- A button let go during the pause ---

// The press made before the pause, let go during it, the pause ended, then
// the bare pointer (no button down) moved: on the board onto a neighbour of
// the pressed token, on Options along a slider's rail. Or, pressed again
// during the pause after letting go, the pointer dragged and let go.
// How the press is covered while it is held: the Pause key's pause; the
// window losing the focus, the button let go while the focus is away (SDL
// hears it), or its release never heard (another window took the pointer),
// or never heard while SDL itself saw the press, the first click afterwards
// (on the level's pause, or on the rail) made through the X server too; or
// a dialog opened over the press (the quit question on the board, a pause
// dialog on Options), the button let go over it. Or, in a window, the hand
// pressing through the X server drags the pointer out of the window (below
// it) and lets go there, the X server handing the release to the game at
// that point outside; or the focus goes while the pointer is out there, and
// the hand lets go meanwhile.
enum class TCover { kPauseKey, kFocusLetGoAway, kFocusReleaseLost, kFocusFirstClick, kDialog, kDragOut, kDragOutFocusLost };

struct TLetGoRun : TRunSteps {
  TCover cover = TCover::kPauseKey;
  int waitFrames = 0;
  int32_t clockAtStart = -1;
  TRect boardPlace;
  TPoint pressAt;
  TPoint letGoAt;
  TPoint moveTo;
  // Dragged out: 'F' asked for a window, and the last point of the pointer
  // the game heard (in the game's coordinates).
  bool windowAsked = false;
  bool focusAsked = false;
  TPoint lastHeard{-1, -1};
  // Where the game heard the last release of the left button, and whether
  // it heard of a focus loss.
  TPoint releaseHeard{-1, -1};
  bool focusLossHeard = false;
  // The hand presses again during the pause, after letting go: on the board
  // the neighbour's other neighbour, on Options an empty spot of the panel.
  bool pressAgain = false;
  TPoint pressAgainAt;
  // The board.
  TSlot first{-1, -1};
  TSlot neighbour{-1, -1};
  TSlot third{-1, -1};
  bool swappedFirstPair = false;  // first and neighbour asked to swap
  int32_t kindFirst = -1;
  int32_t kindNeighbour = -1;
  int32_t scoreBefore = -1;
  bool selectedBefore = false;
  bool swapped = false;
  int32_t scoreAfter = -1;
  bool heldAfter = true;
  // The slider, its sound group and where the level is stored.
  const char* slider = "musiclevelslider";
  int32_t group = 1;
  const char* levelKey = "musiclevel";
  int32_t storedAfter = -1;
  float valueBefore = -1;
  float volumeBefore = -1;
  float valueAfter = -1;
  float volumeAfter = -1;
  // Options closed by its "Done".
  bool optionsClosed = false;
  // What covered the press is still up long after the click that ends it.
  bool coverStayed = false;
};
TLetGoRun gLetGo;

// The level's board, also under a dialog; null without a level.
TGameboard* Board() { return WindowCast<TGameboard>(FindInDialogs("gameboard")); }

int32_t LevelScore() {
  auto* screen = WindowCast<TGamescreen>(FindOnTop("gamescreen"));
  return screen != nullptr ? screen->GetScore() : -1;
}

bool DragsOut(const TLetGoRun& run) {
  return run.cover == TCover::kDragOut || run.cover == TCover::kDragOutFocusLost;
}

// Below the game's window, under a point of the game.
TPoint BelowTheWindow(const TPoint& point) { return TPoint(point.x, kH + 40); }

// The game in the display the run needs: a window ('F' once) to drag out
// of, else as it starts.
bool InTheRunsDisplay(TLetGoRun& run) {
  if (!DragsOut(run)) {
    return true;
  }
  TGameSession* session = GetGameSession();
  if (session == nullptr) {
    return false;
  }
  if (!std::exchange(run.windowAsked, true)) {
    PressKey(SDLK_f);
    return false;
  }
  const TPoint drawable = Framework().Window().DrawableSize();
  return !session->IsFullScreen() && drawable.x == kW && drawable.y == kH;
}

// The game's event callback; the run notes where the game last heard the
// pointer.
bool LetGoEvent(TEvent* event) {
  if (event != nullptr &&
      (event->type == kEventMouseMove || event->type == kEventLeftDown || event->type == kEventLeftUp)) {
    gLetGo.lastHeard = TPoint(event->x, event->y);
    if (event->type == kEventLeftUp) {
      gLetGo.releaseHeard = gLetGo.lastHeard;
    }
  }
  if (event != nullptr && event->type == kEventActivate && event->code == 0) {
    gLetGo.focusLossHeard = true;
  }
  return OnSystemEvent(event);
}

// The press, where the run makes it: the pointer moved there, the button
// pressed.
void Press(TLetGoRun& run) {
  if (run.cover == TCover::kFocusFirstClick) {
    MouseThroughX(true, run.pressAt);
  } else if (DragsOut(run)) {
    HandThroughX("mousedown", run.pressAt);
  } else {
    MouseThroughQueue(SDL_MOUSEMOTION, run.pressAt);
    MouseThroughQueue(SDL_MOUSEBUTTONDOWN, run.pressAt);
  }
  run.phase = 10;
  run.waitFrames = 0;
}

void EndRun(TRunSteps& run) {
  run.phase = 9;
  PostQuit(0);
}

bool FocusLost(const TLetGoRun& run) {
  return run.cover == TCover::kFocusLetGoAway || run.cover == TCover::kFocusReleaseLost ||
         run.cover == TCover::kFocusFirstClick || run.cover == TCover::kDragOutFocusLost;
}

// The game heard the pointer out of its window, below it.
bool HeardOutside(const TLetGoRun& run) { return run.lastHeard.y >= kH; }

// The quit question fully shown; null before and after.
TWindow* QuitQuestion() {
  TPopupManager* popups = GetPopupManager();
  return popups != nullptr && popups->GetState() == TPopupManager::kShown && popups->Front() != nullptr &&
                 popups->Front()->msg == TString("quitconfirm")
             ? popups->GetPopupWindow()
             : nullptr;
}

// Whatever covers the press is up.
bool Covered(const TLetGoRun& run) {
  switch (run.cover) {
    case TCover::kPauseKey:
      return Framework().IsPaused();
    case TCover::kDialog:
      return QuitQuestion() != nullptr || FindOnTop("resume") != nullptr;
    case TCover::kDragOut:
      return HeardOutside(run);
    default:
      return !gAppActive && FindOnTop("resume") != nullptr;
  }
}

// The press covered: the Pause key, the focus lost, or a dialog opened.
void Cover(const TLetGoRun& run) {
  switch (run.cover) {
    case TCover::kPauseKey:
      PressKey(SDLK_PAUSE);
      return;
    case TCover::kDialog:
      if (Board() != nullptr) {
        CloseTheWindow();
      } else {
        RunLua("DoModal(\"scripts/smallpause.lua\")");
      }
      return;
    case TCover::kDragOut:
    case TCover::kDragOutFocusLost:
      // The focus goes once the game has heard the pointer out there.
      HandThroughX(nullptr, run.letGoAt);
      return;
    default:
      FocusThroughQueue(false);
      return;
  }
}

// The click that goes on past what covered the press, where one is needed
// (the Pause key's pause ends by the key, the small pause by the focus
// coming back): on the level's pause, on the question's "go on" button, on
// a dialog's pause; on Options after the focus came back, the rail.
void GoOn(const TLetGoRun& run) {
  TWindow* question = QuitQuestion();
  TWindow* target = question != nullptr ? question->FindChild("button-2") : FindOnTop("resume");
  if (run.cover == TCover::kFocusFirstClick) {
    // Options has nothing to go on past: its "Done" takes the first click.
    target = target != nullptr ? target : FindOnTop("done");
    if (target != nullptr) {
      const TRect rect = target->GetScreenRect();
      const TPoint middle((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
      MouseThroughX(true, middle);
      MouseThroughX(false, middle);
    }
  } else if (target != nullptr) {
    ClickThroughQueue(target->GetScreenRect());
  }
}

// The steps both runs share once the press is made: the press covered, the
// button let go (where the pointer has gone meanwhile) or not, the cover
// ended, the bare move. False until the run is at its last step, the frames
// after the move.
bool LetGoSteps(TLetGoRun& run) {
  switch (run.phase) {
    case 2:
      Cover(run);
      run.phase = 3;
      return false;
    case 3:
      if (run.cover == TCover::kDragOutFocusLost && HeardOutside(run) && !std::exchange(run.focusAsked, true)) {
        FocusThroughQueue(false);
      }
      if (Covered(run)) {
        if (DragsOut(run)) {
          HandThroughX("mouseup", run.letGoAt);
        } else if (run.cover != TCover::kFocusReleaseLost && run.cover != TCover::kFocusFirstClick) {
          MouseThroughQueue(SDL_MOUSEMOTION, run.letGoAt);
          MouseThroughQueue(SDL_MOUSEBUTTONUP, run.letGoAt);
        }
        if (run.pressAgain) {
          MouseThroughQueue(SDL_MOUSEMOTION, run.pressAgainAt);
          MouseThroughQueue(SDL_MOUSEBUTTONDOWN, run.pressAgainAt);
        }
        run.waitFrames = 0;
        run.phase = 4;
        // The frame after the focus went is the last the program moves
        // until it comes back: the focus comes back from here.
        if (FocusLost(run)) {
          FocusThroughQueue(true);
          run.phase = 7;
        }
      }
      return false;
    case 4:
      // Dragged out, the game hears the release outside before it goes on.
      if (run.cover == TCover::kDragOut && run.releaseHeard.y < kH) {
        return false;
      }
      if (++run.waitFrames > 5) {
        if (run.cover == TCover::kPauseKey) {
          PressKey(SDLK_PAUSE);
        }
        run.phase = run.cover == TCover::kPauseKey ? 5 : 7;
        run.waitFrames = 0;
      }
      return false;
    case 7:
      if (++run.waitFrames > 5) {
        GoOn(run);
        run.phase = 5;
        run.waitFrames = 0;
      }
      return false;
    case 5: {
      const bool uncovered = run.cover == TCover::kPauseKey
                                 ? !Framework().IsPaused()
                                 : FindOnTop("resume") == nullptr && NoPopupShownOrQueued();
      if (!uncovered && ++run.waitFrames > 300) {
        run.coverStayed = true;
        run.phase = 6;
        return false;
      }
      if (uncovered && ++run.waitFrames > 5) {
        if (run.pressAgain) {
          MouseThroughQueue(SDL_MOUSEMOTION, run.moveTo, SDL_BUTTON_LMASK);
          MouseThroughQueue(SDL_MOUSEBUTTONUP, run.moveTo);
        } else {
          MouseThroughQueue(SDL_MOUSEMOTION, run.moveTo);
        }
        run.phase = 6;
        run.waitFrames = 0;
      }
      return false;
    }
    case 6:
      return true;
    default:
      return false;
  }
}

void BoardLetGoUpdate(float elapsedSeconds) {
  TLetGoRun& run = gLetGo;
  if (!StepRun(run, elapsedSeconds, SDL_GetTicks())) {
    return;
  }
  TGameboard* gameboard = Board();
  switch (run.phase) {
    case 0:
      if (InTheRunsDisplay(run)) {
        StartFirstLevel(run);
      }
      break;
    case 1: {
      // The level in play (its clock running), its board slid in and come
      // to rest in the window, its tokens settled and no tip over it or
      // waiting to come: a token with a neighbour to its right (and that one
      // with another, to press again), pressed. The board waits a while
      // before it slides in, its place holding still then too: two frames
      // with the board in one place do not say that its entry is over.
      if (gameboard == nullptr || LevelClock() <= 0) {
        break;
      }
      if (run.clockAtStart < 0) {
        run.clockAtStart = LevelClock();
      }
      const TRect place = gameboard->GetScreenRect();
      const bool resting = place.left == run.boardPlace.left && place.top == run.boardPlace.top;
      run.boardPlace = place;
      const TBoardModel& model = gameboard->Board();
      if (!BoardSlidIn(model) || !resting || !OnScreen("gamescreen") || place.left < 0 || place.right > kW ||
          LevelClock() > run.clockAtStart - 500 || !NoPopupShownOrQueued() || (model.GetStatus() & 1) != 0) {
        break;
      }
      TBoardModel& board = gameboard->Board();
      const auto usable = [&board](int32_t x, int32_t y) {
        const TGameToken* token = board.TokenAt(x, y);
        return token != nullptr && token->IsSwappable() && !token->IsBonus();
      };
      const int32_t span = run.pressAgain ? 3 : 2;
      for (int32_t y = 0; y < TBoardModel::kSize && run.first.x < 0; ++y) {
        for (int32_t x = 0; x + span <= TBoardModel::kSize && run.first.x < 0; ++x) {
          if (usable(x, y) && usable(x + 1, y) && (span < 3 || usable(x + 2, y))) {
            run.first = TSlot{x, y};
            run.neighbour = TSlot{x + 1, y};
            run.third = TSlot{x + 2, y};
          }
        }
      }
      if (run.first.x < 0) {
        break;
      }
      const TRect origin = gameboard->GetScreenRect();
      const TSlot a = board.SlotToScreen(run.first);
      const TSlot b = board.SlotToScreen(run.neighbour);
      run.pressAt = TPoint(origin.left + a.x, origin.top + a.y);
      run.letGoAt = TPoint(origin.left + b.x, origin.top + b.y);
      run.moveTo = run.letGoAt;
      const TSlot c = board.SlotToScreen(run.third);
      run.pressAgainAt = TPoint(origin.left + c.x, origin.top + c.y);
      if (DragsOut(run)) {
        run.letGoAt = BelowTheWindow(run.pressAt);
      }
      run.kindFirst = board.TokenAt(run.first)->GetKind();
      run.kindNeighbour = board.TokenAt(run.neighbour)->GetKind();
      run.scoreBefore = LevelScore();
      Press(run);
      break;
    }
    case 10:
      // The press has chosen the token.
      if (gameboard != nullptr && gameboard->Board().GetSelectionState() == kSelectFirst) {
        run.selectedBefore = true;
        run.phase = 2;
      } else if (++run.waitFrames > 100) {
        run.phase = 2;
      }
      break;
    default:
      if (LetGoSteps(run) && gameboard != nullptr) {
        TBoardModel& board = gameboard->Board();
        const bool swapAsked = board.GetSelectionState() == kSelectSwap || board.NextSelectionState() == kSelectSwap;
        const TSlot one = board.FirstSelected();
        const TSlot two = board.SecondSelected();
        run.swappedFirstPair = run.swappedFirstPair || (swapAsked && ((one == run.first && two == run.neighbour) ||
                                                                       (one == run.neighbour && two == run.first)));
        run.swapped = run.swapped || board.GetSelectionState() == kSelectSwap ||
                      board.NextSelectionState() == kSelectSwap ||
                      board.TokenAt(run.first) == nullptr || board.TokenAt(run.first)->GetKind() != run.kindFirst ||
                      board.TokenAt(run.neighbour) == nullptr ||
                      board.TokenAt(run.neighbour)->GetKind() != run.kindNeighbour;
        if (++run.waitFrames > 60) {
          run.scoreAfter = LevelScore();
          run.heldAfter = board.IsMouseHeld();
          // The board after the bare move, for a person to look at.
          if (run.cover != TCover::kPauseKey) {
            SaveShot(ReadGameArea(), ("covered-board-" + std::to_string(static_cast<int>(run.cover)) + ".png").c_str());
          }
          EndRun(run);
        }
      }
      break;
  }
}

class PauseLetGoTest : public StagedGameTest {
 protected:
  // The game run with the update, from the run's start, to its end.
  const TLetGoRun& RunLetGo(void (*update)(float), const TLetGoRun& start = TLetGoRun()) {
    gLetGo = start;
    EXPECT_EQ(RunGame({.event = &LetGoEvent, .update = update}), 0);
    return gLetGo;
  }
};

TEST_F(PauseLetGoTest, OnTheBoardAButtonLetGoDuringThePauseEndsThePress) {
  const TLetGoRun& run = RunLetGo(&BoardLetGoUpdate);
  ASSERT_EQ(run.phase, 9);
  EXPECT_TRUE(run.selectedBefore) << "the press chose the token";
  EXPECT_FALSE(run.heldAfter) << "the press ended";
  EXPECT_FALSE(run.swapped) << "the bare move swapped nothing";
  EXPECT_EQ(run.scoreAfter, run.scoreBefore);
}

// The level Options stores for a knob's value (per mille, as it rounds).
int32_t StoredLevel(float value) { return static_cast<int32_t>(static_cast<double>(value) * 1000.0 + 0.001); }

void SliderLetGoUpdate(float elapsedSeconds) {
  TLetGoRun& run = gLetGo;
  if (!StepRun(run, elapsedSeconds, SDL_GetTicks())) {
    return;
  }
  auto* slider = WindowCast<TSlider>(FindOnTop(run.slider));
  TSoundManager* sound = TSoundManager::Instance();
  switch (run.phase) {
    case 0:
      // The title's first-visit tip come and gone: opened over Options, it
      // would cover the press the run makes there.
      if (TWindow* options = OnScreen("mainmenu") ? FindOnTop("options") : nullptr;
          options != nullptr && run.frames > 20 && NoPopupShownOrQueued() && InTheRunsDisplay(run)) {
        ClickThroughQueue(options->GetScreenRect());
        run.phase = 1;
      }
      break;
    case 1:
      // Options up: the slider pressed a third along its rail (the knob
      // jumps there and is held), or, to press again, on its knob, and
      // again beside the slider, where the panel is empty.
      if (slider != nullptr && sound != nullptr && NoPopupShownOrQueued() && ++run.waitFrames > 10) {
        const TRect rail = slider->GetScreenRect();
        const int32_t middle = (rail.top + rail.bottom) / 2;
        run.pressAt = TPoint(rail.left + (rail.right - rail.left) / 3, middle);
        run.moveTo = TPoint(rail.right - 4, middle);
        if (run.pressAgain) {
          const TRect knob = slider->GetThumb()->GetScreenRect();
          const TWindow* panel = FindOnTop("panel");
          run.pressAt = TPoint((knob.left + knob.right) / 2, (knob.top + knob.bottom) / 2);
          run.pressAgainAt = TPoint((rail.right + (panel != nullptr ? panel->GetScreenRect().right : kW)) / 2, middle);
          run.moveTo = TPoint(rail.left + 4, middle);
        }
        run.letGoAt = DragsOut(run) ? BelowTheWindow(run.pressAt) : run.pressAt;
        Press(run);
      }
      break;
    case 10:
      if (++run.waitFrames > 5 && slider != nullptr && sound != nullptr) {
        run.valueBefore = slider->GetValue();
        run.volumeBefore = sound->GetGroupVolume(run.group);
        run.phase = 2;
      }
      break;
    default:
      // Options stores the level the knob shows as it goes: the run ends
      // once the store has caught up with the knob.
      if (LetGoSteps(run) && ++run.waitFrames > 30) {
        run.optionsClosed = !OptionsUnderAnything();
        run.valueAfter = slider != nullptr ? slider->GetValue() : -1;
        run.volumeAfter = sound != nullptr ? sound->GetGroupVolume(run.group) : -1;
        run.storedAfter = GetGameSession()->GetPrefs()->GetInt(run.levelKey, -1, TPrefsDB::kCurrentUser);
        if (run.optionsClosed || run.storedAfter == StoredLevel(run.valueAfter)) {
          EndRun(run);
        }
      }
      break;
  }
}

TEST_F(PauseLetGoTest, OnOptionsTheMusicKnobLetGoDuringThePauseStaysPut) {
  const TLetGoRun& run = RunLetGo(&SliderLetGoUpdate);
  ASSERT_EQ(run.phase, 9);
  ASSERT_GE(run.valueBefore, 0.0f);
  EXPECT_EQ(run.valueAfter, run.valueBefore) << "the knob did not follow the bare pointer";
  EXPECT_EQ(run.volumeAfter, run.volumeBefore) << "nor did the music's volume";
}

// --- A button let go and pressed again during the pause ---

// The press the game saw ends with the pause, and the one made during it
// never reaches the game: the drag after the pause moves nothing. On the
// board the token pressed again and its neighbour may swap (had the press
// been told) or nothing may: never the first token with that neighbour.
TEST_F(PauseLetGoTest, OnTheBoardAPressMadeAgainDuringThePauseLeavesTheFirstOneEnded) {
  TLetGoRun start;
  start.pressAgain = true;
  const TLetGoRun& run = RunLetGo(&BoardLetGoUpdate, start);
  ASSERT_EQ(run.phase, 9);
  EXPECT_TRUE(run.selectedBefore) << "the press chose the token";
  EXPECT_FALSE(run.swappedFirstPair) << "the first press came back and dragged its token";
  EXPECT_FALSE(run.heldAfter) << "no press is held";
}

TEST_F(PauseLetGoTest, OnOptionsTheSoundsKnobLetGoThenAPressOnThePanelLeavesTheKnob) {
  TLetGoRun start;
  start.pressAgain = true;
  start.slider = "sfxlevelslider";
  start.group = 0;
  start.levelKey = "soundlevel";
  const TLetGoRun& run = RunLetGo(&SliderLetGoUpdate, start);
  ASSERT_EQ(run.phase, 9);
  ASSERT_GE(run.valueBefore, 0.5f) << "the knob pressed where it stood";
  EXPECT_EQ(run.valueAfter, run.valueBefore) << "the knob did not follow the drag";
  EXPECT_EQ(run.volumeAfter, run.volumeBefore) << "nor did the sounds' volume";
  EXPECT_EQ(run.storedAfter, StoredLevel(run.valueBefore)) << "nor the stored level";
}

// --- A press held as the focus goes, or as a dialog covers it ---

class CoveredPressTest : public PauseLetGoTest, public ::testing::WithParamInterface<TCover> {};

std::string CoverName(const ::testing::TestParamInfo<TCover>& info) {
  switch (info.param) {
    case TCover::kFocusLetGoAway:
      return "FocusLostLetGoAway";
    case TCover::kFocusReleaseLost:
      return "FocusLostReleaseNeverHeard";
    case TCover::kFocusFirstClick:
      return "FocusLostThenTheFirstClick";
    case TCover::kDialog:
      return "DialogOpened";
    case TCover::kDragOut:
      return "DraggedOutOfTheWindowLetGoThere";
    case TCover::kDragOutFocusLost:
      return "DraggedOutOfTheWindowFocusLostThere";
    default:
      return "PauseKey";
  }
}

// A drag out of the window went as the run made it: the release the X
// server handed the game lay outside its window, the focus staying; or the
// focus went.
void ExpectTheDragAsMade(const TLetGoRun& run) {
  if (run.cover == TCover::kDragOut) {
    EXPECT_GE(run.releaseHeard.y, kH) << "the release reached the game outside its window";
    EXPECT_FALSE(run.focusLossHeard);
  } else if (run.cover == TCover::kDragOutFocusLost) {
    EXPECT_TRUE(run.focusLossHeard);
  }
}

// The token pressed, then the press covered; the pause's "click to go on"
// (or the question's "go on") clicked once, then the bare pointer moved onto
// the pressed token's neighbour: the press ended as it was covered, the one
// click went on, and the move swaps nothing.
TEST_P(CoveredPressTest, OnTheBoardThePressEndsAndTheBareMoveSwapsNothing) {
  TLetGoRun start;
  start.cover = GetParam();
  const TLetGoRun& run = RunLetGo(&BoardLetGoUpdate, start);
  ASSERT_EQ(run.phase, 9);
  EXPECT_TRUE(run.selectedBefore) << "the press chose the token";
  EXPECT_FALSE(run.coverStayed) << "one click went on";
  EXPECT_FALSE(run.heldAfter) << "the press ended";
  EXPECT_FALSE(run.swapped) << "the bare move swapped nothing";
  EXPECT_EQ(run.scoreAfter, run.scoreBefore);
  ExpectTheDragAsMade(run);
}

// The Music knob pressed a third along its rail, then the press covered;
// back on Options the bare pointer moved along the rail: the knob stays
// where it was let go, and so do the music's volume and the stored level.
// After the release SDL never heard, the first click on "Done" closes
// Options, storing the knob's level.
TEST_P(CoveredPressTest, OnOptionsTheMusicKnobStaysWhereItWasLetGo) {
  TLetGoRun start;
  start.cover = GetParam();
  const TLetGoRun& run = RunLetGo(&SliderLetGoUpdate, start);
  ASSERT_EQ(run.phase, 9);
  ASSERT_GE(run.valueBefore, 0.0f);
  EXPECT_FALSE(run.coverStayed) << "one click went on";
  if (start.cover == TCover::kFocusFirstClick) {
    EXPECT_TRUE(run.optionsClosed) << "the first click on Done was a whole click";
  } else {
    EXPECT_EQ(run.valueAfter, run.valueBefore) << "the knob did not follow the bare pointer";
    EXPECT_EQ(run.volumeAfter, run.volumeBefore) << "nor did the music's volume";
  }
  EXPECT_EQ(run.storedAfter, StoredLevel(run.valueBefore)) << "nor the stored level";
  ExpectTheDragAsMade(run);
}

INSTANTIATE_TEST_SUITE_P(Covers, CoveredPressTest,
                         ::testing::Values(TCover::kFocusLetGoAway, TCover::kFocusReleaseLost,
                                           TCover::kFocusFirstClick, TCover::kDialog, TCover::kDragOut,
                                           TCover::kDragOutFocusLost),
                         CoverName);

}  // namespace
}  // namespace RE50
