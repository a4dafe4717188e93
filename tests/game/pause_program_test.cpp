// The Pause key in the game's program as the player meets it: keys and
// clicks go through SDL's queue, and what the screen shows is read from the
// GL back buffer. While the pause holds the game's time stands still (engine
// time, the level's clock), the screen says so, the player's input does not
// reach the game, and a display switch draws the whole picture again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/services/engine_services.h"
#include "core/services/service_host.h"
#include "core/sound/sound_manager.h"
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
#include "game/session/game_session.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tests/support/game_area.h"
#include "tests/support/program_input.h"
#include "tests/support/program_screens.h"
#include "tests/support/staged_game.h"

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
// game reads where it is), or the left button pressed or let go there.
void MouseThroughQueue(Uint32 type, TPoint point) {
  const TPoint offset = GetEngine()->GetPlatform()->GetLetterboxOffset();
  int32_t x = point.x + offset.x;
  int32_t y = point.y + offset.y;
  Framework().MapToWindow(x, y);
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    SDL_WarpMouseInWindow(Framework().Window().Handle(), x, y);
    event.motion.x = x;
    event.motion.y = y;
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
  if (!Framework().IsPaused()) {
    if (TPopupManager* popups = GetPopupManager(); popups != nullptr && popups->IsShowing()) {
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
      // The title settled: its menu up and drawn for a few frames.
      if (OnScreen("mainmenu") && options != nullptr && run.frames > 20) {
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
        if (options != nullptr) {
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
      // The level's clock has started to run, and no tip covers the level.
      if (OnScreen("gamescreen") && LevelClock() > 0) {
        if (run.clockAtStart < 0) {
          run.clockAtStart = LevelClock();
        } else if (LevelClock() < run.clockAtStart - 500 && !GetPopupManager()->IsShowing()) {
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
        if (TWindow* button = FindOnTop("pause")) {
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

// --- A button let go during the pause ---

// The press made before the pause, let go during it, the pause ended, then
// the bare pointer (no button down) moved: on the board onto a neighbour of
// the pressed token, on Options along the Music slider's rail.
struct TLetGoRun : TRunSteps {
  int waitFrames = 0;
  int32_t clockAtStart = -1;
  TRect boardPlace;
  TPoint pressAt;
  TPoint letGoAt;
  TPoint moveTo;
  // The board.
  TSlot first{-1, -1};
  TSlot neighbour{-1, -1};
  int32_t kindFirst = -1;
  int32_t kindNeighbour = -1;
  int32_t scoreBefore = -1;
  bool selectedBefore = false;
  bool swapped = false;
  int32_t scoreAfter = -1;
  bool heldAfter = true;
  // The slider.
  float valueBefore = -1;
  float volumeBefore = -1;
  float valueAfter = -1;
  float volumeAfter = -1;
};
TLetGoRun gLetGo;

// The level's board, also under a dialog; null without a level.
TGameboard* Board() {
  for (TModalWindow* modal : GetWindowManager(GetEngine())->ModalStack()) {
    if (auto* board = WindowCast<TGameboard>(modal != nullptr ? modal->FindChild("gameboard") : nullptr)) {
      return board;
    }
  }
  return nullptr;
}

int32_t LevelScore() {
  auto* screen = WindowCast<TGamescreen>(FindOnTop("gamescreen"));
  return screen != nullptr ? screen->GetScore() : -1;
}

// The press, where the run makes it: the pointer moved there, the button
// pressed.
void Press(TLetGoRun& run) {
  MouseThroughQueue(SDL_MOUSEMOTION, run.pressAt);
  MouseThroughQueue(SDL_MOUSEBUTTONDOWN, run.pressAt);
  run.phase = 10;
  run.waitFrames = 0;
}

void EndRun(TRunSteps& run) {
  run.phase = 9;
  PostQuit(0);
}

// The steps both runs share once the press is made: Pause, the button let go
// (where the pointer has gone meanwhile), Pause again, the bare move. False
// until the run is at its last step, the frames after the move.
bool LetGoSteps(TLetGoRun& run) {
  switch (run.phase) {
    case 2:
      PressKey(SDLK_PAUSE);
      run.phase = 3;
      return false;
    case 3:
      if (Framework().IsPaused()) {
        MouseThroughQueue(SDL_MOUSEMOTION, run.letGoAt);
        MouseThroughQueue(SDL_MOUSEBUTTONUP, run.letGoAt);
        run.waitFrames = 0;
        run.phase = 4;
      }
      return false;
    case 4:
      if (++run.waitFrames > 5) {
        PressKey(SDLK_PAUSE);
        run.phase = 5;
        run.waitFrames = 0;
      }
      return false;
    case 5:
      if (!Framework().IsPaused() && ++run.waitFrames > 5) {
        MouseThroughQueue(SDL_MOUSEMOTION, run.moveTo);
        run.phase = 6;
        run.waitFrames = 0;
      }
      return false;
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
      StartFirstLevel(run);
      break;
    case 1: {
      // The level in play (its clock running), its board come to rest in
      // the window, its tokens settled and no tip over it: a token with a
      // neighbour to its right, pressed.
      if (gameboard == nullptr || LevelClock() <= 0) {
        break;
      }
      if (run.clockAtStart < 0) {
        run.clockAtStart = LevelClock();
      }
      const TRect place = gameboard->GetScreenRect();
      const bool resting = place.left == run.boardPlace.left && place.top == run.boardPlace.top;
      run.boardPlace = place;
      if (!resting || !OnScreen("gamescreen") || place.left < 0 || place.right > kW || LevelClock() > run.clockAtStart - 500 ||
          GetPopupManager()->IsShowing() || (gameboard->Board().GetStatus() & 1) != 0) {
        break;
      }
      TBoardModel& board = gameboard->Board();
      for (int32_t y = 0; y < TBoardModel::kSize && run.first.x < 0; ++y) {
        for (int32_t x = 0; x + 1 < TBoardModel::kSize && run.first.x < 0; ++x) {
          const TGameToken* a = board.TokenAt(x, y);
          const TGameToken* b = board.TokenAt(x + 1, y);
          if (a != nullptr && b != nullptr && a->IsSwappable() && b->IsSwappable() && !a->IsBonus() && !b->IsBonus()) {
            run.first = TSlot{x, y};
            run.neighbour = TSlot{x + 1, y};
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
        run.swapped = run.swapped || board.GetSelectionState() == kSelectSwap ||
                      board.NextSelectionState() == kSelectSwap ||
                      board.TokenAt(run.first) == nullptr || board.TokenAt(run.first)->GetKind() != run.kindFirst ||
                      board.TokenAt(run.neighbour) == nullptr ||
                      board.TokenAt(run.neighbour)->GetKind() != run.kindNeighbour;
        if (++run.waitFrames > 60) {
          run.scoreAfter = LevelScore();
          run.heldAfter = board.IsMouseHeld();
          EndRun(run);
        }
      }
      break;
  }
}

class PauseLetGoTest : public StagedGameTest {
 protected:
  // The game run with the update, fresh, to its end.
  const TLetGoRun& RunLetGo(void (*update)(float)) {
    gLetGo = TLetGoRun();
    EXPECT_EQ(RunGame({.update = update}), 0);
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

void SliderLetGoUpdate(float elapsedSeconds) {
  TLetGoRun& run = gLetGo;
  if (!StepRun(run, elapsedSeconds, SDL_GetTicks())) {
    return;
  }
  auto* slider = WindowCast<TSlider>(FindOnTop("musiclevelslider"));
  TSoundManager* sound = TSoundManager::Instance();
  switch (run.phase) {
    case 0:
      if (TWindow* options = OnScreen("mainmenu") ? FindOnTop("options") : nullptr; options != nullptr && run.frames > 20) {
        ClickThroughQueue(options->GetScreenRect());
        run.phase = 1;
      }
      break;
    case 1:
      // Options up: the Music slider pressed a third along its rail (the
      // knob jumps there and is held).
      if (slider != nullptr && sound != nullptr && ++run.waitFrames > 10) {
        const TRect rail = slider->GetScreenRect();
        const int32_t middle = (rail.top + rail.bottom) / 2;
        run.pressAt = TPoint(rail.left + (rail.right - rail.left) / 3, middle);
        run.letGoAt = run.pressAt;
        run.moveTo = TPoint(rail.right - 4, middle);
        Press(run);
      }
      break;
    case 10:
      if (++run.waitFrames > 5 && slider != nullptr && sound != nullptr) {
        run.valueBefore = slider->GetValue();
        run.volumeBefore = sound->GetGroupVolume(1);
        run.phase = 2;
      }
      break;
    default:
      if (LetGoSteps(run) && ++run.waitFrames > 30) {
        run.valueAfter = slider != nullptr ? slider->GetValue() : -1;
        run.volumeAfter = sound != nullptr ? sound->GetGroupVolume(1) : -1;
        EndRun(run);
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

}  // namespace
}  // namespace RE50
