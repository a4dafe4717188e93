#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/platform/event.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"

namespace RE50 {

// A real window and device under the test display (Xvfb on CI), with the
// game's event callback recording what the game would see. The display
// timer is stopped so that only the events a test pushes reach the loop.
class PlatformWindowTest : public ::testing::Test {
 public:
  static constexpr int32_t kWidth = 320;
  static constexpr int32_t kHeight = 240;

  static std::vector<TEvent>& Received() {
    static std::vector<TEvent> received;
    return received;
  }
  static bool RecordEvent(TEvent* record) {
    Received().push_back(*record);
    return true;
  }

  void SetUp() override {
    platform_ = std::make_unique<TPlatform>("", 1, true);
    ASSERT_TRUE(Framework().IsInitialised()) << Framework().LastError();
    GiveTheGameEverything(*platform_);
    platform_->SetGameCallbacks(nullptr, nullptr, &RecordEvent, nullptr);
    platform_->RegisterFrameworkCallbacks();
    platform_->SetDisplayMode(kWidth, kHeight, false, false, 0);
    ASSERT_TRUE(Framework().HasDevice()) << "no OpenGL device";
    Framework().StopTimer();
    Settle();
    SDL_SetEventFilter(&OnlyPushedEvents, nullptr);
  }

  // Tests run side by side on one display: another test's window moving
  // under the pointer or taking the focus sends this window real events.
  // Only the events a test pushes (which name no window) get through.
  static int OnlyPushedEvents(void*, SDL_Event* event) {
    switch (event->type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        return event->key.windowID == 0;
      case SDL_TEXTINPUT:
        return event->text.windowID == 0;
      case SDL_MOUSEMOTION:
        return event->motion.windowID == 0;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        return event->button.windowID == 0;
      case SDL_MOUSEWHEEL:
        return event->wheel.windowID == 0;
      case SDL_WINDOWEVENT:
        return event->window.windowID == 0;
      case SDL_SYSWMEVENT:
        return 0;
      default:
        return 1;
    }
  }

  void TearDown() override {
    SDL_SetEventFilter(nullptr, nullptr);
    platform_.reset();
    Received().clear();
  }

  THostFramework& Framework() { return platform_->Framework(); }

  // No engine here, and so no guard between the platform and the game:
  // what the platform delivers reaches the callback there is.
  static void GiveTheGameEverything(TPlatform& platform) {
    platform.Hooks().callGameEvent = [](TGameEventCallback event, TEvent* record) {
      return event != nullptr && event(record);
    };
    platform.Hooks().callGameUpdate = [](TGameUpdateCallback update, float elapsedSeconds) {
      if (update != nullptr) {
        update(elapsedSeconds);
      }
    };
  }

  // Lets the window settle (map, expose, focus) and forgets all of it.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      SDL_PumpEvents();
      SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
      Framework().FrameStep();
    }
    platform_->SetActive(true);
    platform_->DrainEvents();
    Received().clear();
  }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  // Runs loop passes while anything is queued (the frame of the empty
  // queue that follows is not run).
  void Dispatch() {
    while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      if (!Framework().RunPass()) {
        break;
      }
    }
  }

  // The received events of the input kinds (what the game's input handling sees).
  static std::vector<TEvent> InputEvents() {
    std::vector<TEvent> input;
    for (const TEvent& record : Received()) {
      if (record.type >= kEventLeftDown && record.type <= kEventChar) {
        input.push_back(record);
      }
    }
    return input;
  }

  std::unique_ptr<TPlatform> platform_;
};

}  // namespace RE50
