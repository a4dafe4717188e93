/*
 * Drives the real mouse and window through the X server's test input, by building xdotool command
 * lines and running them through the system shell. After each command, SDL is made to read what
 * the server sent back, so the test sees the result before it goes on. A game point becomes a
 * screen point in two steps: the platform's letterbox offset and the framework's mapping give a
 * window point, then the window's screen position is added. A command that does not run adds a
 * test failure, but the test keeps going.
 */
#include "tests/support/x_hand.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/engine/engine.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tests/support/x_button.h"

// Last: its X headers define names (None) that the project's own headers use.
#include <SDL_syswm.h>

namespace RE50 {
namespace {

THostFramework& Framework() { return GetEngine()->GetPlatform()->Framework(); }

}  // namespace

// The letterbox offset is added first, and only then does the framework map the shifted point onto
// the window.
TPoint GameToWindow(TPoint point) {
  const TPoint offset = GetEngine()->GetPlatform()->GetLetterboxOffset();
  int32_t x = point.x + offset.x;
  int32_t y = point.y + offset.y;
  Framework().MapToWindow(x, y);
  return TPoint(x, y);
}

namespace {

// std::system answers 0 only when the shell ran the command and it exited with 0. Any other
// answer, a missing xdotool included, fails the test, and SDL still reads afterwards.
void HandThroughXdotool(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "the X server did not take: " << command;
  }
  // SDL reads what the hand did now, before anything the run pushes next.
  ReadWhatXSent(Framework().Window().Handle());
}

}  // namespace

// A null button gives only the move: (10, 20) gives "xdotool mousemove 10 20". A button of "click"
// adds " click 1", where 1 names the left button.
std::string HandCommand(const char* button, TPoint screenPoint) {
  std::string command = "xdotool mousemove " + std::to_string(screenPoint.x) + " " + std::to_string(screenPoint.y);
  if (button != nullptr) {
    command += std::string(" ") + button + " 1";
  }
  return command;
}

void HandThroughXAtScreen(const char* button, TPoint screenPoint) {
  HandThroughXdotool(HandCommand(button, screenPoint));
}

void MoveTheWindowThroughX(TPoint screenPoint) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's SDL version filled in before it will answer.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(Framework().Window().Handle(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    ADD_FAILURE() << "the game's window is no X window";
    return;
  }
  // xdotool names the window by its X id, which is the number SDL reports in info.x11.window.
  HandThroughXdotool("xdotool windowmove " + std::to_string(info.info.x11.window) + " " +
                     std::to_string(screenPoint.x) + " " + std::to_string(screenPoint.y));
}

void HandButtonThroughX(const char* button) { HandThroughXdotool(std::string("xdotool ") + button + " 1"); }

// The window position is read at each call, so a moved window gives the new point. A window at
// (100, 50) and a window point of (10, 20) give (110, 70).
TPoint GameToScreen(TPoint point) {
  const TPoint at = GameToWindow(point);
  int left = 0;
  int top = 0;
  SDL_GetWindowPosition(Framework().Window().Handle(), &left, &top);
  return TPoint(left + at.x, top + at.y);
}

void HandThroughX(const char* button, TPoint point) { HandThroughXAtScreen(button, GameToScreen(point)); }

}  // namespace RE50
