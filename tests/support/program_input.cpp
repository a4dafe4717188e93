/*
 * Drives the running game as a player would, in two ways. ClickAt and TypeText hand TEvent values
 * straight to OnSystemEvent, so the game handles them before the call returns. TypeThroughQueue,
 * PressKey, FocusThroughQueue and CloseTheWindow push SDL events, which the program reads when it
 * next pumps SDL's queue. The lookup helpers reach the dialogs through GetEngine's window manager
 * and answer null or "" whenever the manager or a dialog is missing. AdvanceRun turns a
 * TProgramSteps answer into a test failure and a PostQuit exit code.
 */
#include "tests/support/program_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/engine/engine.h"
#include "core/platform/event.h"
#include "core/services/engine_services.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/entry/game_callbacks.h"
#include "game/ui/anim_button.h"
#include "tests/support/program_steps.h"

namespace RE50 {

void ClickAt(int32_t x, int32_t y) {
  // The order is move, then down, then up, so the press lands at the point the pointer has just
  // reached.
  for (int32_t type : {kEventMouseMove, kEventLeftDown, kEventLeftUp}) {
    TEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    OnSystemEvent(&event);
  }
}

void ClickWindow(TWindow* window) {
  if (window == nullptr) {
    return;
  }
  const TRect rect = window->GetScreenRect();
  // Integer halving finds the middle: left 100 and right 301 give x 200.
  ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

TWindow* ReadyButton(TWindow* parent, const char* name) {
  auto* button = parent != nullptr ? WindowCast<TAnimButton>(parent->FindChild(name)) : nullptr;
  // Null when the child is missing, is not a TAnimButton, has no shown sprite yet, or is inactive.
  return button != nullptr && button->GetShownSprite() != nullptr && button->IsActive() ? button : nullptr;
}

void TypeText(const std::string& text) {
  // Read as unsigned char, each byte becomes a code from 0 to 255, never a negative one; UTF-8 "é"
  // arrives as two events.
  for (unsigned char c : text) {
    TEvent event;
    event.type = kEventChar;
    event.code = c;
    OnSystemEvent(&event);
  }
}

void TypeThroughQueue(const std::string& utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // Copies at most the buffer size less one byte, so longer text is cut, and the zeroed event
  // leaves a terminator after it.
  utf8.copy(event.text.text, sizeof(event.text.text) - 1);
  SDL_PushEvent(&event);
}

void PressKey(int32_t sdlKey, uint16_t modifiers) {
  // Both events are pushed before the program pumps, so it reads the down and then the up in
  // order.
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = sdlKey;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
  }
}

TModalWindow* TopModal() {
  TWindowManager* manager = GetWindowManager(GetEngine());
  return manager != nullptr ? manager->GetTopModal() : nullptr;
}

TWindow* FindOnTop(const char* name) {
  TModalWindow* top = TopModal();
  return top != nullptr ? top->FindChild(name) : nullptr;
}

TWindow* FindInDialogs(const char* name) {
  TWindowManager* manager = GetWindowManager(GetEngine());
  if (manager == nullptr) {
    return nullptr;
  }
  // The first dialog in ModalStack's order that holds the name wins; null entries are skipped.
  for (TModalWindow* modal : manager->ModalStack()) {
    if (TWindow* window = modal != nullptr ? modal->FindChild(name) : nullptr) {
      return window;
    }
  }
  return nullptr;
}

std::string TextOnTop(const char* name) {
  auto* text = WindowCast<TText>(FindOnTop(name));
  // A window of that name that is not a TText also gives "".
  return text != nullptr ? text->GetText().CStr() : "";
}

bool ActiveOnTop(const char* name) {
  TWindow* window = FindOnTop(name);
  return window != nullptr && window->IsActive();
}

void FocusThroughQueue(bool gained) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&event);
}

void CloseTheWindow() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

void RunLua(const char* text) {
  TWindowManager* manager = GetWindowManager(GetEngine());
  // Without a manager or a script, the Lua text is dropped without a word.
  if (manager != nullptr && manager->GetScript() != nullptr) {
    manager->GetScript()->DoLuaString(text);
  }
}

void AdvanceRun(TProgramSteps& steps) {
  switch (steps.Advance()) {
    case TProgramSteps::TAdvance::kTimedOut:
      ADD_FAILURE() << "waited in vain for " << steps.WaitingFor() << " (" << steps.FramesWaited() << " frames, "
                    << steps.SecondsWaited() << " s)";
      // kWaiting and kTaken fall through to the default, so the run goes on.
      PostQuit(3);
      break;
    case TProgramSteps::TAdvance::kFinished:
      PostQuit(0);
      break;
    default:
      break;
  }
}

}  // namespace RE50
