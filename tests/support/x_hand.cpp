#include "tests/support/x_hand.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/engine/engine.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tests/support/x_button.h"

namespace RE50 {
namespace {

THostFramework& Framework() { return GetEngine()->GetPlatform()->Framework(); }

}  // namespace

TPoint GameToWindow(TPoint point) {
  const TPoint offset = GetEngine()->GetPlatform()->GetLetterboxOffset();
  int32_t x = point.x + offset.x;
  int32_t y = point.y + offset.y;
  Framework().MapToWindow(x, y);
  return TPoint(x, y);
}

namespace {

void HandThroughXdotool(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "the X server did not take: " << command;
  }
  // SDL reads what the hand did now, before anything the run pushes next.
  ReadWhatXSent(Framework().Window().Handle());
}

}  // namespace

void HandThroughXAtScreen(const char* button, TPoint screenPoint) {
  std::string command = "xdotool mousemove " + std::to_string(screenPoint.x) + " " + std::to_string(screenPoint.y);
  if (button != nullptr) {
    command += std::string(" ") + button + " 1";
  }
  HandThroughXdotool(command);
}

void HandButtonThroughX(const char* button) { HandThroughXdotool(std::string("xdotool ") + button + " 1"); }

void HandThroughX(const char* button, TPoint point) {
  const TPoint at = GameToWindow(point);
  int left = 0;
  int top = 0;
  SDL_GetWindowPosition(Framework().Window().Handle(), &left, &top);
  HandThroughXAtScreen(button, TPoint(left + at.x, top + at.y));
}

}  // namespace RE50
