#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/services/engine_services.h"
#include "core/services/service_host.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/x_button.h"

namespace RE50 {
namespace {

struct TExpected {
  int32_t type;
  int32_t code;
  int32_t modifiers;
};

SDL_Event KeyEvent(SDL_Keycode key, Uint16 mod, bool down, bool repeat = false) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event WindowEvent(Uint8 kind) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_WINDOWEVENT;
  event.window.event = kind;
  return event;
}

class PlatformEventsTest : public PlatformWindowTest {
 public:
  // Pushes the event, runs the loop over it and compares what the game got.
  std::vector<TEvent> ExpectEvents(const char* what, const SDL_Event& event,
                                   const std::vector<TExpected>& expected) {
    return ExpectEvents(what, std::vector<SDL_Event>{event}, expected);
  }
  std::vector<TEvent> ExpectEvents(const char* what, const std::vector<SDL_Event>& events,
                                   const std::vector<TExpected>& expected) {
    Received().clear();
    for (const SDL_Event& event : events) {
      Push(event);
    }
    Dispatch();
    const std::vector<TEvent> got = InputEvents();
    EXPECT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
      EXPECT_EQ(got[i].type, expected[i].type) << what << " #" << i;
      EXPECT_EQ(got[i].code, expected[i].code) << what << " #" << i;
      EXPECT_EQ(got[i].modifiers, expected[i].modifiers) << what << " #" << i;
      EXPECT_FALSE(got[i].payload) << what;
    }
    return got;
  }

  // The frame's move step, where queued events reach the game. Called
  // directly: other windows on a shared test display may take the focus,
  // and an inactive frame step sleeps instead.
  void FrameMove() { platform_->OnFrameMove(0.0, 0.0f); }

  // The X server's pointer at a point of the window, or off it (the far
  // corner of the screen). The game hears nothing of it: the real events it
  // makes are kept out.
  void PointerTo(int x, int y) {
    SDL_WarpMouseInWindow(Framework().Window().Handle(), x, y);
    SDL_PumpEvents();
  }
  void PointerOffTheWindow() {
    const TPoint desktop = Framework().Window().DesktopSize();
    SDL_WarpMouseGlobal(desktop.x - 1, desktop.y - 1);
    SDL_PumpEvents();
    ASSERT_FALSE(Framework().PointerInWindow());
  }

  // Another window raised and this one told it lost the focus: the game is in
  // the background. The other window, for the test to destroy (null when it
  // could not be made).
  SDL_Window* PutInBackground() {
    SDL_Window* other = SDL_CreateWindow("other", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
    if (other != nullptr) {
      SDL_RaiseWindow(other);
      Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
      Dispatch();
    }
    return other;
  }
};

TEST_F(PlatformEventsTest, KeysBecomeEngineCodesWithModifiers) {
  struct TCase {
    const char* what;
    SDL_Event event;
    std::vector<TExpected> expected;
  } const cases[] = {
      {"letter", KeyEvent(SDLK_a, KMOD_NONE, true), {{7, 'A', 0}}},
      {"letter up", KeyEvent(SDLK_a, KMOD_NONE, false), {{8, 'A', 0}}},
      {"repeat", KeyEvent(SDLK_z, KMOD_NONE, true, true), {{7, 'Z', 0}}},
      {"shift", KeyEvent(SDLK_a, KMOD_LSHIFT, true), {{7, 'A', 1}}},
      {"ctrl", KeyEvent(SDLK_a, KMOD_RCTRL, true), {{7, 'A', 2}, {9, 1, 2}}},
      {"ctrl z", KeyEvent(SDLK_z, KMOD_LCTRL, true), {{7, 'Z', 2}, {9, 26, 2}}},
      {"ctrl up", KeyEvent(SDLK_a, KMOD_RCTRL, false), {{8, 'A', 2}}},
      {"ctrl alt", KeyEvent(SDLK_a, KMOD_LCTRL | KMOD_LALT, true), {{7, 'A', 6}}},
      {"ctrl shift", KeyEvent(SDLK_5, KMOD_LCTRL | KMOD_LSHIFT, true), {{7, '5', 3}}},
      {"alt", KeyEvent(SDLK_x, KMOD_LALT, true), {{7, 'X', 4}}},
      {"alt up", KeyEvent(SDLK_x, KMOD_LALT, false), {{8, 'X', 4}}},
      {"F1", KeyEvent(SDLK_F1, KMOD_NONE, true), {{7, -100, 0}}},
      {"F12", KeyEvent(SDLK_F12, KMOD_NONE, true), {{7, -89, 0}}},
      {"F13", KeyEvent(SDLK_F13, KMOD_NONE, true), {{7, 0, 0}}},
      {"left", KeyEvent(SDLK_LEFT, KMOD_NONE, true), {{7, -126, 8}}},
      {"up", KeyEvent(SDLK_UP, KMOD_NONE, true), {{7, -128, 8}}},
      {"right", KeyEvent(SDLK_RIGHT, KMOD_NONE, true), {{7, -125, 8}}},
      {"down", KeyEvent(SDLK_DOWN, KMOD_NONE, true), {{7, -127, 8}}},
      {"page up", KeyEvent(SDLK_PAGEUP, KMOD_NONE, true), {{7, -123, 8}}},
      {"page down", KeyEvent(SDLK_PAGEDOWN, KMOD_NONE, true), {{7, -122, 8}}},
      {"delete", KeyEvent(SDLK_DELETE, KMOD_NONE, true), {{7, -1, 8}}},
      {"insert alone", KeyEvent(SDLK_INSERT, KMOD_NONE, true), {}},
      {"ctrl insert", KeyEvent(SDLK_INSERT, KMOD_LCTRL, true), {}},
      {"shift insert", KeyEvent(SDLK_INSERT, KMOD_LSHIFT, true), {{7, -124, 1}}},
      {"shift key", KeyEvent(SDLK_RSHIFT, KMOD_RSHIFT, true), {{7, -121, 1}}},
      {"ctrl key", KeyEvent(SDLK_LCTRL, KMOD_LCTRL, true), {{7, -120, 2}}},
      {"alt key", KeyEvent(SDLK_LALT, KMOD_LALT, true), {{7, -119, 4}}},
      {"equals is plus", KeyEvent(SDLK_EQUALS, KMOD_NONE, true), {{7, '+', 0}}},
      {"semicolon", KeyEvent(SDLK_SEMICOLON, KMOD_NONE, true), {{7, ';', 0}}},
      {"keypad 5", KeyEvent(SDLK_KP_5, KMOD_NONE, true), {{7, '5', 0}}},
      {"keypad divide", KeyEvent(SDLK_KP_DIVIDE, KMOD_NONE, true), {{7, '/', 8}}},
      {"home", KeyEvent(SDLK_HOME, KMOD_NONE, true), {{7, 0x24, 8}}},
      {"space", KeyEvent(SDLK_SPACE, KMOD_NONE, true), {{7, ' ', 0}}},
      {"enter", KeyEvent(SDLK_RETURN, KMOD_NONE, true), {{7, 13, 0}, {9, 13, 0}}},
      {"enter up", KeyEvent(SDLK_RETURN, KMOD_NONE, false), {{8, 13, 0}}},
      {"keypad enter", KeyEvent(SDLK_KP_ENTER, KMOD_NONE, true), {{7, 13, 8}, {9, 13, 8}}},
      {"escape", KeyEvent(SDLK_ESCAPE, KMOD_NONE, true), {{7, 27, 0}, {9, 27, 0}}},
      {"tab", KeyEvent(SDLK_TAB, KMOD_LSHIFT, true), {{7, 9, 1}, {9, 9, 1}}},
      {"backspace", KeyEvent(SDLK_BACKSPACE, KMOD_NONE, true, true), {{7, 8, 0}, {9, 8, 0}}},
      {"alt escape", KeyEvent(SDLK_ESCAPE, KMOD_LALT, true), {{7, 27, 4}}},
      {"alt F1", KeyEvent(SDLK_F1, KMOD_LALT, true), {}},
      {"alt enter up", KeyEvent(SDLK_RETURN, KMOD_LALT, false), {}},
  };
  for (const TCase& c : cases) {
    ExpectEvents(c.what, c.event, c.expected);
  }
}

SDL_Event TextEvent(const char* text) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
  return event;
}

// The key as SDL sends it, then the text X gives for it: with Alt held
// Windows types nothing (a system key), with Ctrl it types the control
// character; a plain key types its text again afterwards.
TEST_F(PlatformEventsTest, AltAndCtrlLettersTypeAsOnWindows) {
  struct TCase {
    const char* what;
    Uint16 mod;
    std::vector<TExpected> expected;
  } const cases[] = {
      {"alt a", KMOD_LALT, {{7, 'A', 4}}},
      {"ctrl a", KMOD_LCTRL, {{7, 'A', 2}, {9, 1, 2}}},
      {"a", KMOD_NONE, {{7, 'A', 0}, {9, 'a', 0}}},
  };
  for (const TCase& c : cases) {
    ExpectEvents(c.what, {KeyEvent(SDLK_a, c.mod, true), TextEvent("a")}, c.expected);
  }
  // A layout's AltGr that SDL reports as the right Alt types its character.
  ExpectEvents("altgr q", {KeyEvent(SDLK_q, KMOD_RALT, true), TextEvent("@")},
               {{7, 'Q', 4}, {9, '@', 0}});
}

// The same typed on the X server (xdotool's XTEST keys into the focused
// window), so that what X and SDL really send for these keys is covered.
TEST_F(PlatformEventsTest, AltAndCtrlLettersTypedOnTheXServer) {
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xdotool is not installed: real X input is not tested";
  }
  SDL_SetEventFilter(nullptr, nullptr);
  Framework().Window().SetTitle("re50 real keys");
  SDL_PumpEvents();
  Dispatch();
  ASSERT_EQ(std::system("xdotool search --sync --name '^re50 real keys$' windowfocus --sync"), 0);
  SDL_PumpEvents();
  Dispatch();
  Received().clear();
  ASSERT_EQ(std::system("xdotool key alt+a ctrl+a a"), 0);
  std::vector<TEvent> typed;
  bool altA = false;
  for (int pass = 0; pass < 200 && typed.size() < 2; ++pass) {
    SDL_Delay(5);
    SDL_PumpEvents();
    Dispatch();
    for (const TEvent& record : InputEvents()) {
      if (record.type == kEventChar) {
        typed.push_back(record);
      } else if (record.type == kEventKeyDown && record.code == 'A' && record.modifiers == 4) {
        altA = true;
      }
    }
    Received().clear();
  }
  EXPECT_TRUE(altA) << "Alt+A as a key with modifier 4";
  ASSERT_EQ(typed.size(), 2u) << "Ctrl+A and A type, Alt+A does not";
  EXPECT_EQ(typed[0].code, 1);
  EXPECT_EQ(typed[0].modifiers & 3, 2);
  EXPECT_EQ(typed[1].code, 'a');
}

TEST_F(PlatformEventsTest, TextBecomesOneCharacterEventPerCodePoint) {
  struct TCase {
    const char* what;
    const char* text;
    std::vector<int32_t> codePoints;
  } const cases[] = {
      {"ascii", "ab", {'a', 'b'}},
      {"latin", "\xC3\xA9", {0xE9}},
      {"outside the basic plane", "\xF0\x9F\x98\x80", {0x1F600}},
      {"mixed", "x\xE2\x82\xAC\xF0\x90\x8D\x88", {'x', 0x20AC, 0x10348}},
      {"stray low surrogate", "\xED\xB0\x80", {}},
  };
  for (const TCase& c : cases) {
    Received().clear();
    Push(TextEvent(c.text));
    Dispatch();
    const std::vector<TEvent> got = InputEvents();
    ASSERT_EQ(got.size(), c.codePoints.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, kEventChar) << c.what;
      EXPECT_EQ(got[i].code, c.codePoints[i]) << c.what;
    }
  }
}

SDL_Event ButtonEvent(Uint8 button, bool down, Uint8 clicks, int x, int y) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = clicks;
  event.button.x = x;
  event.button.y = y;
  return event;
}

SDL_Event WheelEvent(int x, int y) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_MOUSEWHEEL;
  event.wheel.x = x;
  event.wheel.y = y;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return event;
}

TEST_F(PlatformEventsTest, MouseButtonsWheelAndMotion) {
  SDL_Event motion;
  SDL_zero(motion);
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 17;
  motion.motion.y = 23;
  struct TCase {
    const char* what;
    SDL_Event event;
    std::vector<TExpected> expected;
  } const cases[] = {
      {"left down", ButtonEvent(SDL_BUTTON_LEFT, true, 1, 10, 20), {{1, 0, 1}}},
      {"left double click", ButtonEvent(SDL_BUTTON_LEFT, true, 2, 10, 20), {{1, 0, 1}}},
      {"left up", ButtonEvent(SDL_BUTTON_LEFT, false, 1, 10, 20), {{3, 0, 1}}},
      {"right down", ButtonEvent(SDL_BUTTON_RIGHT, true, 1, 10, 20), {{2, 1, 1}}},
      {"right double click", ButtonEvent(SDL_BUTTON_RIGHT, true, 2, 10, 20), {{2, 1, 1}}},
      {"right up", ButtonEvent(SDL_BUTTON_RIGHT, false, 1, 10, 20), {{2, 0, 1}}},
      {"middle down", ButtonEvent(SDL_BUTTON_MIDDLE, true, 1, 10, 20), {{2, 3, 1}}},
      {"middle double click", ButtonEvent(SDL_BUTTON_MIDDLE, true, 2, 10, 20), {}},
      {"middle up", ButtonEvent(SDL_BUTTON_MIDDLE, false, 1, 10, 20), {{2, 2, 1}}},
      {"first extra", ButtonEvent(SDL_BUTTON_X1, true, 1, 10, 20), {{2, 4, 1}}},
      {"second extra", ButtonEvent(SDL_BUTTON_X2, true, 1, 10, 20), {{2, 5, 1}}},
      {"extra up", ButtonEvent(SDL_BUTTON_X1, false, 1, 10, 20), {}},
      {"wheel forward", WheelEvent(0, 1), {{2, 6, 1}}},
      {"wheel backward", WheelEvent(0, -3), {{2, 7, 1}}},
      {"wheel zero", WheelEvent(0, 0), {{2, 7, 1}}},
      {"wheel sideways", WheelEvent(2, 0), {}},
      {"motion", motion, {{4, 0, 1}}},
  };
  // Mouse messages carry the keyboard's Shift and Ctrl of the moment.
  SDL_SetModState(KMOD_LSHIFT);
  for (const TCase& c : cases) {
    const std::vector<TEvent> got = ExpectEvents(c.what, c.event, c.expected);
    if (c.event.type == SDL_MOUSEBUTTONDOWN && !got.empty()) {
      EXPECT_EQ(got[0].x, 10) << c.what;
      EXPECT_EQ(got[0].y, 20) << c.what;
    }
    if (c.event.type == SDL_MOUSEMOTION && !got.empty()) {
      EXPECT_EQ(got[0].x, 17);
      EXPECT_EQ(got[0].y, 23);
    }
  }
  SDL_SetModState(KMOD_NONE);
}

TEST_F(PlatformEventsTest, LeaveOnlyAfterMotionAndHoverAfterRest) {
  SDL_Event leave;
  SDL_zero(leave);
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  Push(leave);
  Dispatch();
  EXPECT_TRUE(InputEvents().empty()) << "no leave before the pointer was in";

  SDL_Event motion;
  SDL_zero(motion);
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 5;
  motion.motion.y = 5;
  motion.motion.timestamp = 1000;
  Push(motion);
  Dispatch();
  EXPECT_TRUE(platform_->hoverTracking);
  EXPECT_TRUE(platform_->leaveTracking);
  Received().clear();
  Push(leave);
  Dispatch();
  ASSERT_EQ(InputEvents().size(), 1u);
  EXPECT_EQ(InputEvents()[0].type, kEventMouseLeave);
  EXPECT_EQ(InputEvents()[0].modifiers, 0);
  EXPECT_FALSE(platform_->hoverTracking);
  EXPECT_FALSE(platform_->leaveTracking);

  // Hover: armed by motion, sent once the pointer rested long enough.
  THostEventTranslator& translator = Framework().Translator();
  Received().clear();
  translator.ArmHover(5000);
  translator.PollHover(5000 + THostEventTranslator::kHoverTimeMs - 1);
  EXPECT_TRUE(InputEvents().empty());
  translator.PollHover(5000 + THostEventTranslator::kHoverTimeMs);
  ASSERT_EQ(InputEvents().size(), 1u);
  EXPECT_EQ(InputEvents()[0].type, kEventMouseHover);
  EXPECT_TRUE(translator.HoverArmed()) << "the hover re-arms tracking";
}

SDL_Event UserEvent(Uint32 type) {
  SDL_Event event;
  SDL_zero(event);
  event.type = type;
  return event;
}

// Lets only the timer and key events through, so that what the shared test
// display does meanwhile (focus, pointer) cannot break a run of timers.
int OnlyTimersAndKeys(void* timer, SDL_Event* event) {
  return event->type == *static_cast<Uint32*>(timer) || event->type == SDL_KEYDOWN;
}

TEST_F(PlatformEventsTest, FrameAfterEverySecondTimerMessageOnly) {
  Uint32 timer = Framework().TimerEventType();
  SDL_SetEventFilter(&OnlyTimersAndKeys, &timer);
  SDL_FilterEvents(&OnlyTimersAndKeys, &timer);
  platform_->SetActive(true);
  const uint64_t before = Framework().FramesRendered();
  Push(UserEvent(timer));
  Push(UserEvent(timer));
  ASSERT_TRUE(Framework().RunPass());
  EXPECT_EQ(Framework().FramesRendered(), before);
  ASSERT_TRUE(Framework().RunPass());
  EXPECT_EQ(Framework().FramesRendered(), before + 1) << "two timers in a row give one frame";

  Push(UserEvent(timer));
  Push(KeyEvent(SDLK_a, KMOD_NONE, true));
  Push(UserEvent(timer));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Framework().RunPass());
  }
  EXPECT_EQ(Framework().FramesRendered(), before + 1) << "a key between the timers gives none";
  ASSERT_TRUE(Framework().RunPass());  // the queue is empty now
  EXPECT_EQ(Framework().FramesRendered(), before + 2);
}

// A screen at rest draws at most once a refresh of the display, not as fast
// as the loop can spin: frames of the empty queue are at least a refresh apart.
TEST_F(PlatformEventsTest, FramesOfTheEmptyQueueComeAtMostAtTheRefreshRate) {
  Uint32 timer = Framework().TimerEventType();
  SDL_SetEventFilter(&OnlyTimersAndKeys, &timer);
  SDL_FilterEvents(&OnlyTimersAndKeys, &timer);
  Framework().StopTimer();
  platform_->SetActive(true);
  const double period = Framework().FramePeriodSeconds();
  ASSERT_GT(period, 0.0);
  ASSERT_LE(period, 0.05);
  Framework().FrameStep();
  const uint64_t before = Framework().FramesRendered();
  const uint64_t start = SDL_GetPerformanceCounter();
  constexpr int kFrames = 6;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(Framework().RunPass());
  }
  const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
  EXPECT_EQ(Framework().FramesRendered(), before + kFrames);
  // A little less than six refreshes: the first one began just before the loop.
  EXPECT_GE(seconds, (kFrames - 1) * period);
}

TEST_F(PlatformEventsTest, QuitEndsTheLoopWithItsExitCode) {
  platform_->PostQuit(5);
  SDL_Event quit;
  ASSERT_EQ(SDL_PeepEvents(&quit, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1);
  EXPECT_FALSE(Framework().RunPass());
  EXPECT_EQ(Framework().ExitCode(), 5);
}

bool RefuseEvent(TEvent*) {
  return false;
}

TEST_F(PlatformEventsTest, FalseFromTheGameQuitsWithZeroOnlyForImmediateEvents) {
  platform_->SetGameCallbacks(nullptr, nullptr, &RefuseEvent, nullptr);
  platform_->PostEvent(kEventClose, 0, 0, TPoint(0, 0), true);
  FrameMove();  // drains the queued event; the answer is ignored
  Framework().SetExitCode(9);
  Push(KeyEvent(SDLK_a, KMOD_NONE, true));
  EXPECT_TRUE(Framework().RunPass());
  EXPECT_FALSE(Framework().RunPass()) << "the quit message follows";
  EXPECT_EQ(Framework().ExitCode(), 0);
}

TEST_F(PlatformEventsTest, CloseAndActivationWaitForTheNextFrameMove) {
  SDL_Event close;
  SDL_zero(close);
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  Push(close);
  Dispatch();
  EXPECT_TRUE(Received().empty()) << "queued, not delivered";
  EXPECT_TRUE(Framework().Window().Exists()) << "closing is the game's decision";
  FrameMove();
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0].type, kEventClose);

  Received().clear();
  platform_->SetActive(false);
  platform_->SetActive(false);  // no change, no event
  EXPECT_TRUE(Received().empty());
  platform_->SetActive(true);
  platform_->DrainEvents();
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[0].type, kEventActivate);
  EXPECT_EQ(Received()[0].code, 0);
  EXPECT_EQ(Received()[1].code, 1);
}

// What is delivered at once comes after what waits in the queue for the
// frame: the click that brings the window back reaches the game after the
// focus's return (which closes the pause the click would otherwise be spent
// on), a key after the close request that came before it.
TEST_F(PlatformEventsTest, InputReachesTheGameAfterTheQueuedEventsThatCameBeforeIt) {
  // Off the window: the focus's return tells where the pointer stands over it.
  PointerOffTheWindow();
  struct TCase {
    const char* what;
    bool activeBefore;
    std::vector<SDL_Event> events;
    std::vector<int32_t> types;
  } const cases[] = {
      {"the focus's return, then the click that brought it",
       false,
       {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), ButtonEvent(SDL_BUTTON_LEFT, true, 1, 10, 20),
        ButtonEvent(SDL_BUTTON_LEFT, false, 1, 10, 20)},
       {kEventActivate, kEventLeftDown, kEventLeftUp}},
      {"a close request, then a key",
       true,
       {WindowEvent(SDL_WINDOWEVENT_CLOSE), KeyEvent(SDLK_a, KMOD_NONE, true), KeyEvent(SDLK_a, KMOD_NONE, false)},
       {kEventClose, kEventKeyDown, kEventKeyUp}},
  };
  for (const TCase& c : cases) {
    platform_->SetActive(c.activeBefore);
    platform_->DrainEvents();
    Received().clear();
    for (const SDL_Event& event : c.events) {
      Push(event);
    }
    Dispatch();
    std::vector<int32_t> types;
    for (const TEvent& record : Received()) {
      types.push_back(record.type);
    }
    EXPECT_EQ(types, c.types) << c.what;
  }
}

// The desktop's close on a window in the background, and SDL's own quit
// request: the game hears of them while another window has the focus, and
// the inactive loop still renders nothing.
TEST_F(PlatformEventsTest, CloseRequestsReachTheGameWhileAnotherWindowHasTheFocus) {
  int sleeps = 0;
  Framework().SetSleep([&sleeps](uint32_t) { ++sleeps; });
  SDL_Window* other = PutInBackground();
  ASSERT_NE(other, nullptr) << SDL_GetError();
  ASSERT_FALSE(platform_->active);
  Framework().FrameStep();  // the frame owed as the focus went
  const uint64_t frames = Framework().FramesRendered();

  struct TCase {
    const char* what;
    std::function<void()> request;
  } const cases[] = {
      {"window close", [] { Push(WindowEvent(SDL_WINDOWEVENT_CLOSE)); }},
      {"SDL's quit request", [] {
         SDL_Event event;
         SDL_zero(event);
         event.type = SDL_QUIT;
         Push(event);
       }},
  };
  for (const TCase& c : cases) {
    Received().clear();
    c.request();
    for (int pass = 0; pass < 4; ++pass) {
      ASSERT_TRUE(Framework().RunPass()) << c.what;
    }
    bool closed = false;
    for (const TEvent& record : Received()) {
      closed = closed || record.type == kEventClose;
    }
    EXPECT_TRUE(closed) << c.what;
  }
  EXPECT_EQ(Framework().FramesRendered(), frames) << "no frame while inactive";
  EXPECT_GT(sleeps, 0) << "the inactive loop sleeps between the requests";
  SDL_DestroyWindow(other);
}

// The game hears that the focus went and shows its pause in one more frame,
// which stays the window's picture: then nothing is rendered until the focus
// comes back.
TEST_F(PlatformEventsTest, OneFrameFollowsTheFocusGoingThenNone) {
  std::vector<int32_t> order;  // the activation events, and -1 for each frame moved
  static std::vector<int32_t>* seen = nullptr;
  seen = &order;
  platform_->SetGameCallbacks(
      nullptr, [](float) { seen->push_back(-1); },
      [](TEvent* event) {
        if (event->type == kEventActivate) seen->push_back(event->code);
        return true;
      },
      nullptr);
  Framework().SetSleep([](uint32_t) {});
  platform_->SetActive(true);
  Framework().FrameStep();
  order.clear();
  SDL_Window* other = PutInBackground();
  ASSERT_NE(other, nullptr) << SDL_GetError();
  ASSERT_FALSE(platform_->active);
  const uint64_t frames = Framework().FramesRendered();
  for (int i = 0; i < 3; ++i) Framework().FrameStep();
  EXPECT_EQ(Framework().FramesRendered(), frames + 1);
  EXPECT_EQ(order, (std::vector<int32_t>{0, -1})) << "told first, then the one frame";
  SDL_DestroyWindow(other);
  seen = nullptr;
}

// A signal (a logout, Ctrl+C, the terminal gone, kill) ends the loop with
// exit code 0 at its next pass, in the background too, without asking the
// game: no close request reaches it, so no question can keep the program up.
TEST_F(PlatformEventsTest, ASignalEndsTheLoopWithoutAskingTheGameEvenInTheBackground) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    TearDown();
    SetUp();
    int sleeps = 0;
    Framework().SetSleep([&sleeps](uint32_t) { ++sleeps; });
    SDL_Window* other = PutInBackground();
    ASSERT_NE(other, nullptr) << SDL_GetError();
    ASSERT_FALSE(platform_->active);
    ASSERT_TRUE(Framework().RunPass()) << "no signal yet";
    Framework().SetExitCode(5);
    const uint64_t frames = Framework().FramesRendered();
    Received().clear();
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));  // waiting in the queue as the signal comes

    ASSERT_EQ(std::raise(signalNumber), 0);
    EXPECT_FALSE(Framework().RunPass()) << "the loop ends";
    EXPECT_EQ(Framework().ExitCode(), 0);
    EXPECT_EQ(Framework().EndingSignal(), signalNumber);
    EXPECT_FALSE(Framework().RunPass()) << "and stays ended";
    EXPECT_TRUE(Received().empty()) << "the game was asked nothing";
    EXPECT_EQ(Framework().FramesRendered(), frames);
    SDL_DestroyWindow(other);
  }
}

std::vector<float>& Elapsed() {
  static std::vector<float> elapsed;
  return elapsed;
}

void RecordElapsed(float seconds) {
  Elapsed().push_back(seconds);
}

// The framework's Pause hot key: off until it is asked for; on, each press
// stops or restarts the game's time (frame time and engine time), and the
// game still sees the key. While paused the still picture is drawn, and the
// player's other input does not reach the game. Frame time is read from the
// test's counter, so each frame's time is known exactly.
TEST_F(PlatformEventsTest, PauseHotKeyStopsTimeAndInput) {
  platform_->SetGameCallbacks(nullptr, &RecordElapsed, &RecordEvent, nullptr);
  int sleeps = 0;
  Framework().SetSleep([&sleeps](uint32_t) { ++sleeps; });
  const uint64_t perMs = SDL_GetPerformanceFrequency() / 1000;
  uint64_t ticks = SDL_GetPerformanceCounter();
  Framework().SetCounter([&ticks] { return ticks; });
  Framework().FrameStep();  // the last frame before the pause
  Push(KeyEvent(SDLK_PAUSE, KMOD_NONE, true));
  Dispatch();
  EXPECT_FALSE(Framework().IsPaused()) << "no hot key asked for";

  Framework().SetPauseHotKey(true);
  ticks += 5 * perMs;
  ExpectEvents("pause", KeyEvent(SDLK_PAUSE, KMOD_NONE, true), {{7, 0x13, 0}});
  ASSERT_TRUE(Framework().IsPaused());
  EXPECT_TRUE(IsEngineTimeHeld(TTimeHold::PauseKey));
  const uint32_t engineTime = GetTimer();
  const uint64_t frames = Framework().FramesRendered();
  Elapsed().clear();
  for (int i = 0; i < 2; ++i) {
    ticks += 3000 * perMs;
    Framework().FrameStep();
  }
  EXPECT_EQ(GetTimer(), engineTime) << "engine time stands still";
  EXPECT_EQ(Framework().FramesRendered(), frames + 2) << "the still picture is drawn while paused";
  ASSERT_EQ(Elapsed().size(), 2u) << "the frames move";
  EXPECT_NEAR(Elapsed()[0], 0.005, 1e-6) << "the first paused frame counts the time up to the key press";
  EXPECT_EQ(Elapsed()[1], 0.0f) << "no time passes while paused";
  EXPECT_EQ(sleeps, 2);
  ExpectEvents("input while paused",
               {KeyEvent(SDLK_a, KMOD_NONE, true), KeyEvent(SDLK_f, KMOD_NONE, true),
                ButtonEvent(SDL_BUTTON_LEFT, true, 1, 10, 20), ButtonEvent(SDL_BUTTON_LEFT, false, 1, 10, 20)},
               {});

  ticks += 1000 * perMs;
  Push(KeyEvent(SDLK_PAUSE, KMOD_NONE, true));
  Dispatch();
  ASSERT_FALSE(Framework().IsPaused());
  EXPECT_FALSE(IsEngineTimeHeld(TTimeHold::PauseKey));
  Elapsed().clear();
  const uint64_t framesBack = Framework().FramesRendered();
  ticks += 7 * perMs;
  Framework().FrameStep();
  EXPECT_EQ(Framework().FramesRendered(), framesBack + 1);
  ASSERT_EQ(Elapsed().size(), 1u);
  EXPECT_NEAR(Elapsed()[0], 0.007, 1e-6) << "the paused span is not frame time";
  Framework().SetPauseHotKey(false);
  Framework().SetCounter([] { return SDL_GetPerformanceCounter(); });
}

// A key and a button pressed before the Pause key's pause and let go during
// it: the game is told the releases after the key that ends the pause, the
// button's where the game last saw the pointer (the pointer's moves during
// the pause never reached it). A press and its release wholly inside the
// pause tell it nothing. A key let go and pressed again before the pause
// ends is let go for the game all the same: the press it saw is over, and
// the new one, which it never saw, is not told later by its release.
TEST_F(PlatformEventsTest, ReleasesDuringThePauseEndTheirPressesAfterIt) {
  PointerOffTheWindow();
  platform_->SetGameCallbacks(nullptr, nullptr, &RecordEvent, nullptr);
  Framework().SetSleep([](uint32_t) {});
  Framework().SetPauseHotKey(true);
  SDL_Event motion;
  SDL_zero(motion);
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 50;
  motion.motion.y = 60;
  ExpectEvents("pressed before the pause",
               {KeyEvent(SDLK_a, KMOD_NONE, true), KeyEvent(SDLK_b, KMOD_NONE, true),
                ButtonEvent(SDL_BUTTON_LEFT, true, 1, 10, 20)},
               {{7, 0x41, 0}, {7, 0x42, 0}, {1, 0, 0}});
  ExpectEvents("pause", KeyEvent(SDLK_PAUSE, KMOD_NONE, true), {{7, 0x13, 0}});
  ASSERT_TRUE(Framework().IsPaused());
  ExpectEvents("let go during the pause",
               {motion, ButtonEvent(SDL_BUTTON_LEFT, false, 1, 50, 60), KeyEvent(SDLK_a, KMOD_NONE, false),
                KeyEvent(SDLK_b, KMOD_NONE, false), KeyEvent(SDLK_b, KMOD_NONE, true),
                ButtonEvent(SDL_BUTTON_RIGHT, true, 1, 50, 60), ButtonEvent(SDL_BUTTON_RIGHT, false, 1, 50, 60)},
               {});
  const std::vector<TEvent> got = ExpectEvents("the pause ends", KeyEvent(SDLK_PAUSE, KMOD_NONE, true),
                                               {{7, 0x13, 0}, {8, 0x41, 0}, {8, 0x42, 0}, {3, 0, 0}});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3].x, 10) << "the button lets go where the game saw it pressed";
  EXPECT_EQ(got[3].y, 20);
  ExpectEvents("the key pressed again let go", KeyEvent(SDLK_b, KMOD_NONE, false), {});
  ExpectEvents("nothing is let go twice",
               {KeyEvent(SDLK_PAUSE, KMOD_NONE, true), KeyEvent(SDLK_PAUSE, KMOD_NONE, true)},
               {{7, 0x13, 0}, {7, 0x13, 0}});
  Framework().SetPauseHotKey(false);
}

// What the game is told of the Pause key's pause, case by case: what was
// down before it, what the hand did during it, what the game hears as the
// pause ends, and what it hears of the hand afterwards. The press the game
// saw ends with the pause however often the button or key went up and down
// meanwhile (held throughout, it stays held); a press made during the pause
// never reaches the game, nor its key's repeats, the text they type and
// its release; a press after those is told as ever.
TEST_F(PlatformEventsTest, APressMadeDuringThePauseNeverReachesTheGame) {
  PointerOffTheWindow();
  platform_->SetGameCallbacks(nullptr, nullptr, &RecordEvent, nullptr);
  Framework().SetSleep([](uint32_t) {});
  Framework().SetPauseHotKey(true);
  const SDL_Event leftDown = ButtonEvent(SDL_BUTTON_LEFT, true, 1, 10, 20);
  const SDL_Event leftUp = ButtonEvent(SDL_BUTTON_LEFT, false, 1, 70, 80);
  const SDL_Event aDown = KeyEvent(SDLK_a, KMOD_NONE, true);
  const SDL_Event aRepeat = KeyEvent(SDLK_a, KMOD_NONE, true, true);
  const SDL_Event aUp = KeyEvent(SDLK_a, KMOD_NONE, false);
  const SDL_Event aText = TextEvent("a");
  const SDL_Event pauseKey = KeyEvent(SDLK_PAUSE, KMOD_NONE, true);
  const TExpected pause{7, 0x13, 0};
  const TExpected leftPressed{1, 0, 0};
  const TExpected leftLetGo{3, 0, 0};
  const TExpected aPressed{7, 0x41, 0};
  const TExpected aLetGo{8, 0x41, 0};
  const TExpected aTyped{9, 'a', 0};
  struct TCase {
    const char* what;
    std::vector<SDL_Event> before;
    std::vector<TExpected> toldBefore;
    std::vector<SDL_Event> during;
    std::vector<TExpected> toldAtTheEnd;  // after the Pause key's own
    std::vector<SDL_Event> after;
    std::vector<TExpected> toldAfter;
  } const cases[] = {
      {"button let go, pressed again, held past the pause", {leftDown}, {leftPressed}, {leftUp, leftDown},
       {leftLetGo}, {leftUp, leftDown, leftUp}, {leftPressed, leftLetGo}},
      {"button let go, pressed and let go again", {leftDown}, {leftPressed}, {leftUp, leftDown, leftUp},
       {leftLetGo}, {leftDown, leftUp}, {leftPressed, leftLetGo}},
      {"button held throughout", {leftDown}, {leftPressed}, {}, {}, {leftUp}, {leftLetGo}},
      {"button pressed during the pause, held past it", {}, {}, {leftDown}, {}, {leftUp, leftDown, leftUp},
       {leftPressed, leftLetGo}},
      {"button pressed during the pause, its release lost", {}, {}, {leftDown}, {}, {leftDown, leftUp},
       {leftPressed, leftLetGo}},
      {"button pressed again during a second pause", {leftDown}, {leftPressed}, {leftUp, leftDown}, {leftLetGo},
       {pauseKey, leftUp, leftDown, pauseKey, leftUp}, {pause, pause}},
      {"key let go, pressed again, held past the pause", {aDown}, {aPressed}, {aUp, aDown, aText}, {aLetGo},
       {aRepeat, aText, aRepeat, aText, aUp, aDown, aText, aUp}, {aPressed, aTyped, aLetGo}},
      {"key let go, pressed and let go again", {aDown}, {aPressed}, {aUp, aDown, aUp}, {aLetGo}, {}, {}},
      {"key held throughout, repeating", {aDown}, {aPressed}, {aRepeat, aText}, {},
       {aRepeat, aText, aUp}, {aPressed, aTyped, aLetGo}},
      {"key pressed during the pause, held past it", {}, {}, {aDown, aText, aRepeat, aText}, {},
       {aRepeat, aText, aUp, aDown, aText, aUp}, {aPressed, aTyped, aLetGo}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectEvents("before the pause", c.before, c.toldBefore);
    ExpectEvents("the pause", pauseKey, {pause});
    ASSERT_TRUE(Framework().IsPaused());
    ExpectEvents("during the pause", c.during, {});
    std::vector<TExpected> atTheEnd{pause};
    atTheEnd.insert(atTheEnd.end(), c.toldAtTheEnd.begin(), c.toldAtTheEnd.end());
    ExpectEvents("the pause ends", pauseKey, atTheEnd);
    ASSERT_FALSE(Framework().IsPaused());
    ExpectEvents("after the pause", c.after, c.toldAfter);
  }
  Framework().SetPauseHotKey(false);
}

// After a stop during which the game heard nothing of the hand, it hears
// where the pointer is now: one bare move there, after what the stop let go
// (a release during the Pause key's pause ends its press where it was made).
// So it does once the window has moved or changed size under a still
// pointer (a display switch reads the pointer before the window has taken
// its new place). With the pointer off the window, no move: the game heard
// it leave.
TEST_F(PlatformEventsTest, AfterAStopTheGameHearsWhereThePointerIsNow) {
  Framework().SetSleep([](uint32_t) {});
  Framework().SetPauseHotKey(true);
  const auto run = [this](std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& event : events) {
      Push(event);
    }
    Dispatch();
    // The frame of the empty queue, and the pass after it.
    Framework().RunPass();
    Framework().RunPass();
  };
  struct TCase {
    const char* what;
    std::function<void()> stop;
    std::function<void()> end;
    std::vector<int32_t> toldOver;  // as the stop ends, the pointer over the window
    std::vector<int32_t> toldOff;   // and off it
  } const cases[] = {
      {"the Pause key's pause, a press let go during it",
       [&] {
         run({ButtonEvent(SDL_BUTTON_LEFT, true, 1, 10, 20), KeyEvent(SDLK_PAUSE, KMOD_NONE, true)});
         run({ButtonEvent(SDL_BUTTON_LEFT, false, 1, 60, 50)});
       },
       [&] { run({KeyEvent(SDLK_PAUSE, KMOD_NONE, true)}); },
       {kEventKeyDown, kEventLeftUp, kEventMouseMove},
       {kEventKeyDown, kEventLeftUp}},
      {"the window hidden and shown again", [&] { run({WindowEvent(SDL_WINDOWEVENT_HIDDEN)}); },
       [&] { run({WindowEvent(SDL_WINDOWEVENT_SHOWN)}); },
       {kEventMouseMove},
       {}},
      {"the focus gone and back", [&] { run({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}); },
       [&] { run({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}); },
       {kEventMouseMove},
       {}},
      {"the window moved or resized under it", [] {},
       [&] { run({WindowEvent(SDL_WINDOWEVENT_MOVED), WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)}); },
       {kEventMouseMove},
       {}},
      {"a display switch", [] {},
       [&] {
         platform_->SetDisplayMode(kWidth + 80, kHeight + 60, false, false, 0);
         run({});
       },
       {kEventMouseMove},
       {kEventMouseLeave}},
  };
  for (const TCase& c : cases) {
    for (const bool over : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (over ? ", the pointer over the window" : ", off it"));
      platform_->SetDisplayMode(kWidth, kHeight, false, false, 0);
      PointerTo(5, 5);
      run({});
      c.stop();
      if (over) {
        PointerTo(60, 50);
      } else {
        PointerOffTheWindow();
      }
      Received().clear();
      c.end();
      const std::vector<TEvent> input = InputEvents();
      std::vector<int32_t> told;
      for (const TEvent& record : input) {
        // A slow switch lets the pointer rest long enough to be told so.
        if (record.type != kEventMouseHover) {
          told.push_back(record.type);
        }
      }
      EXPECT_EQ(told, over ? c.toldOver : c.toldOff);
      for (const TEvent& record : input) {
        if (record.type == kEventLeftUp) {
          EXPECT_EQ(record.x, 10) << "the press ends where the game saw it made";
        }
        if (record.type == kEventMouseMove) {
          const TPoint at = Framework().CursorPosition();
          EXPECT_EQ(record.x, at.x);
          EXPECT_EQ(record.y, at.y);
        }
      }
    }
  }
  platform_->SetDisplayMode(kWidth, kHeight, false, false, 0);
  Framework().SetPauseHotKey(false);
}

// The game starts after its window: the window's first moves and resizes,
// and the pointer's place after them, are told before it listens. Once it
// is there, it hears where the pointer stands, with no move of the hand.
TEST_F(PlatformEventsTest, AGameThatStartsAfterTheWindowHearsWhereThePointerIs) {
  Framework().SetSleep([](uint32_t) {});
  bool ready = false;
  platform_->Hooks().engineReady = [&ready] { return ready; };
  const auto run = [this](std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& event : events) {
      Push(event);
    }
    Dispatch();
    Framework().RunPass();  // the frame of the empty queue
    Framework().RunPass();
  };
  PointerTo(60, 50);
  Received().clear();
  run({WindowEvent(SDL_WINDOWEVENT_MOVED), WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)});
  EXPECT_TRUE(InputEvents().empty()) << "heard before the game was there";
  ready = true;
  run({});
  std::vector<TEvent> moves;
  for (const TEvent& record : InputEvents()) {
    if (record.type == kEventMouseMove) {
      moves.push_back(record);
    }
  }
  ASSERT_EQ(moves.size(), 1u) << "the game, once there, did not hear the pointer once";
  EXPECT_EQ(moves[0].x, 60);
  EXPECT_EQ(moves[0].y, 50);
  // Told once: the frames after it tell nothing more.
  Received().clear();
  run({});
  EXPECT_TRUE(InputEvents().empty());
  platform_->Hooks().engineReady = nullptr;
}

// A click on the window while another program has the keyboard's focus
// waits for the focus it asks for: the game hears the focus come back, then
// what the player did meanwhile, in the order it was done, or none of it.
// When the focus does not come, the click never reaches the game, which
// stays in the background; a close that came behind the click is heard after
// it either way.
TEST_F(PlatformEventsTest, AClickInTheBackgroundWaitsForTheFocusItAsksFor) {
  Framework().SetSleep([](uint32_t) {});
  SDL_Window* other = SDL_CreateWindow("other", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
  ASSERT_NE(other, nullptr) << SDL_GetError();
  // The other window takes the focus. The X server's news of it (and of the
  // focus that the click asks back) is kept out: the test tells the loop.
  const auto toTheOther = [&] {
    // The focus the click before asked for has come first.
    ReadWhatXSent(Framework().Window().Handle());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SDL_GetKeyboardFocus() != other && std::chrono::steady_clock::now() < end) {
      SDL_SetWindowInputFocus(other);
      SDL_Delay(20);
      SDL_PumpEvents();
    }
    ASSERT_EQ(SDL_GetKeyboardFocus(), other) << "the other window did not take the focus";
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Dispatch();
    platform_->DrainEvents();
    ASSERT_FALSE(platform_->active);
  };
  // What the game was told, but for the pointer resting over the window.
  const auto told = [] {
    std::vector<TEvent> events;
    for (const TEvent& record : Received()) {
      if (record.type != kEventMouseHover) {
        events.push_back(record);
      }
    }
    return events;
  };
  const auto types = [&told] {
    std::vector<int32_t> kinds;
    for (const TEvent& record : told()) {
      kinds.push_back(record.type);
    }
    return kinds;
  };
  // The focus asked for and not given: the wait runs out.
  const auto focusNeverComes = [this] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      Framework().RunPass();
      SDL_Delay(10);
    }
  };
  const SDL_Event down = ButtonEvent(SDL_BUTTON_LEFT, true, 1, 10, 20);
  const SDL_Event up = ButtonEvent(SDL_BUTTON_LEFT, false, 1, 10, 20);
  const SDL_Event upFarther = ButtonEvent(SDL_BUTTON_LEFT, false, 1, 90, 70);
  SDL_Event move;
  SDL_zero(move);
  move.type = SDL_MOUSEMOTION;
  std::vector<SDL_Event> aLongDrag{down};
  for (int i = 0; i < 300; ++i) {
    move.motion.x = 10 + i % 80;
    move.motion.y = 20 + i % 50;
    aLongDrag.push_back(move);
  }
  move.motion.x = 90;
  move.motion.y = 70;
  aLongDrag.push_back(move);
  aLongDrag.push_back(upFarther);
  // More than the wait keeps: a press, the wheel turned on and on.
  std::vector<SDL_Event> aPressAndALongTurn{down};
  for (int i = 0; i < 300; ++i) {
    aPressAndALongTurn.push_back(WheelEvent(0, 1));
  }
  const SDL_Event close = WindowEvent(SDL_WINDOWEVENT_CLOSE);
  const SDL_Event gained = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);

  struct TCase {
    const char* what;
    std::vector<SDL_Event> inTheBackground;
    bool focusComes;
    std::vector<SDL_Event> afterwards;  // the focus's return last, when it comes
    std::vector<int32_t> expected;
  } const cases[] = {
      {"a click, the focus coming", {down, up}, true, {gained},
       {kEventActivate, kEventMouseMove, kEventLeftDown, kEventLeftUp}},
      {"a press, the focus not coming, its release after", {down}, false, {up, gained},
       {kEventActivate, kEventMouseMove}},
      {"a press, a long drag and its release", aLongDrag, true, {gained},
       {kEventActivate, kEventMouseMove, kEventLeftDown, kEventMouseMove, kEventLeftUp}},
      {"a click, then the window's close", {down, up, close}, true, {gained},
       {kEventActivate, kEventMouseMove, kEventLeftDown, kEventLeftUp, kEventClose}},
      {"a press, then the window's close, the focus not coming", {down, close}, false, {up, gained},
       {kEventClose, kEventActivate, kEventMouseMove}},
      {"a press and more than is kept, let go before the focus came", aPressAndALongTurn, true, {up, gained},
       {kEventActivate, kEventMouseMove}},
      {"a press and more than is kept, let go after the focus came", aPressAndALongTurn, true, {gained, up},
       {kEventActivate, kEventMouseMove}},
  };
  // The hand stands where it clicks: the game hears it there as the focus
  // comes back, before the click.
  PointerTo(10, 20);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    toTheOther();
    Received().clear();
    for (const SDL_Event& event : c.inTheBackground) {
      Push(event);
    }
    Dispatch();
    platform_->DrainEvents();
    for (const TEvent& record : told()) {
      EXPECT_EQ(record.type, kEventClose) << "input acted while the game was in the background";
    }
    if (!c.focusComes) {
      focusNeverComes();
    }
    for (const SDL_Event& event : c.afterwards) {
      Push(event);
    }
    Dispatch();
    platform_->DrainEvents();
    EXPECT_EQ(types(), c.expected);
    EXPECT_TRUE(platform_->active);
    for (const TEvent& record : told()) {
      if (record.type == kEventLeftUp && c.inTheBackground.size() == aLongDrag.size()) {
        EXPECT_EQ(record.x, 90) << "the release where the hand let go";
        EXPECT_EQ(record.y, 70);
      }
    }
  }
  SDL_DestroyWindow(other);
}

// The same key pressed under another layout: the key that was pressed
// (its scancode) with the key code the new layout gives it.
SDL_Event UnderOtherLayout(SDL_Event event, SDL_Keycode key) {
  event.key.keysym.sym = key;
  return event;
}

// The window losing the focus, case by case: what was down before, what the
// game is told as the focus goes (before the loss itself, the pointer's
// leave first when a button is held, the button let go where the game saw
// it last), and what it hears of the hand afterwards, the focus back. What
// the game was told is let go stays let go: the release that comes later,
// and a held key's repeats and their text, never reach it; the next press
// is told as ever. A key is the one pressed: a layout switched while it is
// held (its release comes with another key code) leaves nothing held.
TEST_F(PlatformEventsTest, LosingTheFocusLetsGoOfWhatTheGameHolds) {
  PointerOffTheWindow();
  platform_->SetGameCallbacks(nullptr, nullptr, &RecordEvent, nullptr);
  Framework().SetSleep([](uint32_t) {});
  Framework().SetPauseHotKey(true);
  const SDL_Event leftDown = ButtonEvent(SDL_BUTTON_LEFT, true, 1, 10, 20);
  const SDL_Event leftUp = ButtonEvent(SDL_BUTTON_LEFT, false, 1, 70, 80);
  const SDL_Event rightDown = ButtonEvent(SDL_BUTTON_RIGHT, true, 1, 10, 20);
  const SDL_Event rightUp = ButtonEvent(SDL_BUTTON_RIGHT, false, 1, 70, 80);
  const SDL_Event aDown = KeyEvent(SDLK_a, KMOD_NONE, true);
  const SDL_Event aRepeat = KeyEvent(SDLK_a, KMOD_NONE, true, true);
  const SDL_Event aUp = KeyEvent(SDLK_a, KMOD_NONE, false);
  const SDL_Event aText = TextEvent("a");
  const SDL_Event aUpAsQ = UnderOtherLayout(aUp, SDLK_q);
  const SDL_Event pauseKey = KeyEvent(SDLK_PAUSE, KMOD_NONE, true);
  const SDL_Event pauseUp = KeyEvent(SDLK_PAUSE, KMOD_NONE, false);
  const SDL_Event focusLost = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  const SDL_Event focusGained = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  const TExpected pause{7, 0x13, 0};
  const TExpected pauseLetGo{8, 0x13, 0};
  const TExpected leave{5, 0, 0};
  const TExpected leftPressed{1, 0, 0};
  const TExpected leftLetGo{3, 0, 0};
  const TExpected rightPressed{2, 1, 0};
  const TExpected rightLetGo{2, 0, 0};
  const TExpected aPressed{7, 0x41, 0};
  const TExpected aLetGo{8, 0x41, 0};
  const TExpected qPressed{7, 0x51, 0};
  const TExpected qLetGo{8, 0x51, 0};
  struct TCase {
    const char* what;
    std::vector<SDL_Event> before;
    std::vector<TExpected> toldBefore;
    std::vector<TExpected> toldAsTheFocusGoes;
    std::vector<SDL_Event> after;  // the focus back
    std::vector<TExpected> toldAfter;
  } const cases[] = {
      {"button held, let go away from the window", {leftDown}, {leftPressed}, {leave, leftLetGo},
       {leftUp, leftDown, leftUp}, {leftPressed, leftLetGo}},
      {"button held, its release lost", {leftDown}, {leftPressed}, {leave, leftLetGo}, {leftDown, leftUp},
       {leftPressed, leftLetGo}},
      {"both buttons held", {leftDown, rightDown}, {leftPressed, rightPressed}, {leave, leftLetGo, rightLetGo},
       {rightUp, leftUp}, {}},
      {"key held, repeating, let go later", {aDown, aRepeat, aText}, {aPressed, aPressed, {9, 'a', 0}}, {aLetGo},
       {aRepeat, aText, aUp, aDown, aUp}, {aPressed, aLetGo}},
      {"key and button held", {aDown, leftDown}, {aPressed, leftPressed}, {aLetGo, leave, leftLetGo},
       {leftUp, aUp}, {}},
      {"key held, let go under another layout", {aDown}, {aPressed}, {aLetGo}, {aUpAsQ, aDown, aUp},
       {aPressed, aLetGo}},
      {"nothing held", {}, {}, {}, {leftUp}, {leftLetGo}},
      {"key let go during the pause, button held through it", {aDown, leftDown, pauseKey, pauseUp, aUp},
       {aPressed, leftPressed, pause, pauseLetGo}, {aLetGo, leave, leftLetGo},
       {leftUp, pauseKey, pauseUp, leftDown, leftUp}, {pause, pauseLetGo, leftPressed, leftLetGo}},
      {"key let go under another layout during the pause", {aDown, pauseKey, pauseUp, aUpAsQ, pauseKey, pauseUp},
       {aPressed, pause, pauseLetGo, pause, aLetGo, pauseLetGo}, {}, {UnderOtherLayout(aDown, SDLK_q), aUpAsQ},
       {qPressed, qLetGo}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectEvents("before the focus goes", c.before, c.toldBefore);
    const std::vector<TEvent> told = ExpectEvents("the focus goes", focusLost, c.toldAsTheFocusGoes);
    for (const TEvent& record : told) {
      if (record.type == kEventLeftUp || record.type == kEventButton) {
        EXPECT_EQ(record.x, 10) << "let go where the game saw the pointer last";
        EXPECT_EQ(record.y, 20);
      }
    }
    ExpectEvents("the focus back", focusGained, {});
    ExpectEvents("after the focus came back", c.after, c.toldAfter);
    if (Framework().IsPaused()) {
      ExpectEvents("the pause ends", {pauseKey, pauseUp}, {pause, pauseLetGo});
    }
  }
  Framework().SetPauseHotKey(false);
}

// SDL keeps its own record of the mouse buttons held and drops a press of a
// button it holds as no change. As the focus goes, the presses the game was
// told of (and those made during the pause) are let go in that record too,
// through the X server, so that the first click after the focus comes back
// is told whole. A press that SDL read ahead of the game and that comes
// after the loss (the click that brings the window back while the game was
// busy) is not cut short: the game holds it until the hand lets go. The
// button goes through the X server here, as the mouse's does.
TEST_F(PlatformEventsTest, AsTheFocusGoesSdlLetsGoOfThePressesTheGameWasToldOfOnly) {
  PointerOffTheWindow();
  platform_->SetGameCallbacks(nullptr, nullptr, &RecordEvent, nullptr);
  Framework().SetSleep([](uint32_t) {});
  Framework().SetPauseHotKey(true);
  // The buttons sent through X reach the loop; other real input does not.
  SDL_SetEventFilter(
      [](void*, SDL_Event* event) {
        return event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP ? 1
                                                                                     : OnlyPushedEvents(nullptr, event);
      },
      nullptr);
  SDL_Window* window = Framework().Window().Handle();
  enum TStep { kHandPresses, kHandLetsGo, kFocusLost, kFocusGained, kPauseKey };
  const TExpected leave{5, 0, 0};
  const TExpected pressed{1, 0, 0};
  const TExpected letGo{3, 0, 0};
  const TExpected pause{7, 0x13, 0};
  const TExpected pauseLetGo{8, 0x13, 0};
  struct TTold {
    std::vector<TStep> steps;
    std::vector<TExpected> told;  // of all that SDL read meanwhile
    bool sdlHolds;                // SDL's record holds the button afterwards
  };
  struct TCase {
    const char* what;
    std::vector<TTold> stages;
  } const cases[] = {
      {"a press read ahead of the game, after the loss",
       {{{kFocusLost, kHandPresses}, {pressed}, true},
        {{kFocusGained}, {}, true},
        {{kHandLetsGo}, {letGo}, false}}},
      {"a press the game held, its release lost",
       {{{kHandPresses}, {pressed}, true},
        {{kFocusLost}, {leave, letGo}, false},
        {{kFocusGained, kHandPresses, kHandLetsGo}, {pressed, letGo}, false}}},
      {"a press the game held, let go, and pressed again ahead of the game, after the loss",
       {{{kHandPresses}, {pressed}, true},
        {{kFocusLost, kHandLetsGo, kHandPresses}, {leave, letGo, pressed}, true},
        {{kFocusGained, kHandLetsGo}, {letGo}, false}}},
      {"a press made during the pause, its release lost",
       {{{kPauseKey, kHandPresses}, {pause, pauseLetGo}, true},
        {{kFocusLost}, {}, false},
        {{kFocusGained, kPauseKey}, {pause, pauseLetGo}, false},
        {{kHandPresses, kHandLetsGo}, {pressed, letGo}, false}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const TTold& stage : c.stages) {
      Received().clear();
      for (const TStep step : stage.steps) {
        switch (step) {
          case kHandPresses:
          case kHandLetsGo:
            ASSERT_TRUE(LeftButtonThroughX(window, step == kHandPresses, 10, 20)) << "no X window";
            // SDL reads it now, ahead of the game.
            ReadWhatXSent(window);
            break;
          case kFocusLost:
          case kFocusGained:
            Push(WindowEvent(step == kFocusLost ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED));
            break;
          case kPauseKey:
            Push(KeyEvent(SDLK_PAUSE, KMOD_NONE, true));
            Push(KeyEvent(SDLK_PAUSE, KMOD_NONE, false));
            break;
        }
      }
      // The loop takes it all, and whatever it sent the X server meanwhile.
      for (int round = 0; round < 2; ++round) {
        Dispatch();
        ReadWhatXSent(window);
      }
      std::vector<TExpected> told;
      for (const TEvent& record : InputEvents()) {
        told.push_back({record.type, record.code, record.modifiers});
      }
      ASSERT_EQ(told.size(), stage.told.size()) << "stage " << (&stage - c.stages.data());
      for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].type, stage.told[i].type) << "#" << i;
        EXPECT_EQ(told[i].code, stage.told[i].code) << "#" << i;
      }
      EXPECT_EQ((SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0, stage.sdlHolds);
    }
  }
  Framework().SetPauseHotKey(false);
}

std::vector<TEvent> ToggleEvents() {
  std::vector<TEvent> toggles;
  for (const TEvent& record : PlatformWindowTest::Received()) {
    if (record.type == kEventFullscreen) {
      toggles.push_back(record);
    }
  }
  return toggles;
}

TEST_F(PlatformEventsTest, AltEnterTogglesAndTellsTheGameOnTheNextFrame) {
  // The window's moves make pointer events of their own; only the toggle
  // events matter here.
  Push(KeyEvent(SDLK_RETURN, KMOD_LALT, true));
  Dispatch();
  EXPECT_TRUE(platform_->IsFullscreen());
  EXPECT_TRUE(ToggleEvents().empty()) << "the toggle event waits for the frame-move";
  FrameMove();
  ASSERT_EQ(ToggleEvents().size(), 1u);
  EXPECT_EQ(ToggleEvents()[0].code, 1);

  Received().clear();
  Push(KeyEvent(SDLK_RETURN, KMOD_LALT, true));
  Dispatch();
  EXPECT_FALSE(platform_->IsFullscreen());
  FrameMove();
  ASSERT_EQ(ToggleEvents().size(), 1u);
  EXPECT_EQ(ToggleEvents()[0].code, 0);
  EXPECT_EQ(platform_->deviceWidth, kWidth);

  // Inside a host window the display is not the game's to switch.
  Received().clear();
  platform_->embedded = true;
  Push(KeyEvent(SDLK_RETURN, KMOD_LALT, true));
  Dispatch();
  FrameMove();
  EXPECT_FALSE(platform_->IsFullscreen());
  EXPECT_TRUE(ToggleEvents().empty());
}

}  // namespace
}  // namespace RE50
