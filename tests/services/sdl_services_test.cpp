/*
 * Checks that the SDL service host carries UTF-8 text to the clipboard and back once the video
 * subsystem and a window exist. It also checks that without SDL_Init the write reports failure and
 * the read gives an empty string. Each test installs the host through SetServiceHost and puts the
 * previous one back.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "core/services/engine_services.h"
#include "platform/host/services/sdl_service_host.h"

namespace RE50 {
namespace {

// The clipboard needs a display: the test script runs this under Xvfb.
TEST(SdlServiceHost, ClipboardRoundTripsUtf8Text) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("clipboard", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  TSdlServiceHost host;
  // The previous host is kept so it can be reinstalled, because leaving this stack-local host
  // installed would leave a pointer to a destroyed object once the test returns.
  TServiceHost* previous = SetServiceHost(&host);
  EXPECT_TRUE(StringToClipboard("Vexmoor – Grüße 1"));
  EXPECT_STREQ(ClipboardToString().CStr(), "Vexmoor – Grüße 1");
  // The host is put back before SDL_Quit, so the shutdown happens with the earlier host installed.
  SetServiceHost(previous);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

TEST(SdlServiceHost, ClipboardFailsWithoutTheVideoSubsystem) {
  TSdlServiceHost host;
  TServiceHost* previous = SetServiceHost(&host);
  EXPECT_FALSE(StringToClipboard("text"));
  EXPECT_TRUE(ClipboardToString().IsEmpty());
  SetServiceHost(previous);
}

}  // namespace
}  // namespace RE50
