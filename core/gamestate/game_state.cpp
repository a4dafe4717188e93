#include "core/gamestate/game_state.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "core/engine/engine.h"
#include "core/gamestate/game_state_lua.h"
#include "core/sound/sound_manager.h"

namespace RE50 {

namespace {

// Handlers may be appended before the service exists (the portal switches
// are read before the engine is made); the service owns them all once it
// does, and its destruction deletes them.
std::vector<TGameStateHandler*>& HandlerList() {
  static std::vector<TGameStateHandler*> handlers;
  return handlers;
}

TGameState*& InstancePointer() {
  static TGameState* instance = nullptr;
  return instance;
}

bool IsOn(const TString& value) {
  return value.ToInt() != 0;
}

// Asks the handlers in order and stops at the first true answer: the
// questions have side effects (a handler forgets a request it answered).
bool AnyHandlerAnswers(bool (TGameStateHandler::*query)()) {
  std::vector<TGameStateHandler*>& handlers = HandlerList();
  for (size_t i = 0; i < handlers.size(); ++i) {
    if ((handlers[i]->*query)()) {
      return true;
    }
  }
  return false;
}

}  // namespace

TGameState::TGameState() = default;

TGameState::~TGameState() {
  // A later service starts unmuted; the hold must not outlive this one.
  if (holdsMute) {
    if (TSoundManager* sound = TSoundManager::Instance()) {
      sound->SetMuteHold(TMuteHold::GameState, false);
    }
  }
}

TGameState* TGameState::Instance() {
  TGameState*& instance = InstancePointer();
  if (instance == nullptr && GetEngine() != nullptr) {
    instance = new TGameState();
    RegisterGameStateLuaFunctions();
  }
  return instance;
}

TGameState* TGameState::Existing() {
  return InstancePointer();
}

void TGameState::DestroyInstance() {
  TGameState*& instance = InstancePointer();
  if (instance == nullptr) {
    return;
  }
  DestroyGameStateHandlers();
  delete instance;
  instance = nullptr;
}

TString TGameState::GetState(const TString& key) {
  TString answer = states[key];
  // By index: a handler may append another while it is asked.
  std::vector<TGameStateHandler*>& handlers = HandlerList();
  for (size_t i = 0; i < handlers.size(); ++i) {
    const char* amended = handlers[i]->QueryState(key.CStr(), answer.CStr());
    // Copied at once: the text may live in the handler's own buffer.
    if (amended != nullptr) {
      answer = TString(amended);
    }
  }
  return answer;
}

void TGameState::SetState(const TString& key, const TString& value) {
  TString name = key;
  TString text = value;
  if (std::string_view(key.CStr()).starts_with("++")) {
    name = key.Substring(2);
    const int64_t next = static_cast<int64_t>(GetState(name).ToInt()) + 1;
    text = TString::Format("%d", static_cast<int32_t>(std::min<int64_t>(next, std::numeric_limits<int32_t>::max())));
  }

  const auto found = states.find(name);
  const TString previous = found != states.end() ? found->second : TString();
  states[name] = text;

  std::vector<TGameStateHandler*>& handlers = HandlerList();
  for (size_t i = 0; i < handlers.size(); ++i) {
    if (handlers[i]->HandleEvent(name.CStr(), text.CStr())) {
      return;
    }
  }
  if (name.Equals("mute")) {
    ApplyMute(previous, text);
  }
}

void TGameState::ApplyMute(const TString& previous, const TString& current) {
  const bool wasOn = IsOn(previous);
  const bool isOn = IsOn(current);
  if (wasOn == isOn) {
    return;
  }
  // The sound manager owns muting: the master volume stays the player's, so
  // a volume change made meanwhile (sound off, the options screen) is kept.
  if (TSoundManager* sound = TSoundManager::Instance()) {
    sound->SetMuteHold(TMuteHold::GameState, isOn);
  }
  holdsMute = isOn;
}

void TGameState::SetStateInt(const TString& key, int32_t value) {
  SetState(key, TString::Format("%d", value));
}

bool TGameState::QueryRestartMode() {
  return AnyHandlerAnswers(&TGameStateHandler::QueryRestartMode);
}

bool TGameState::QueryJumpToMenu() {
  return AnyHandlerAnswers(&TGameStateHandler::QueryJumpToMenu);
}

bool TGameState::QueryMuteGame() {
  return AnyHandlerAnswers(&TGameStateHandler::QueryMuteGame) || IsOn(GetState("mute"));
}

void AddGameStateHandler(TGameStateHandler* handler) {
  if (handler != nullptr) {
    HandlerList().push_back(handler);
  }
}

void DestroyGameStateHandlers() {
  // Taken off the list first: a handler's shutdown or destructor that reaches
  // the service finds no half-deleted neighbours.
  std::vector<TGameStateHandler*> handlers;
  handlers.swap(HandlerList());
  for (TGameStateHandler* handler : handlers) {
    handler->Shutdown();
    delete handler;
  }
}

}  // namespace RE50
