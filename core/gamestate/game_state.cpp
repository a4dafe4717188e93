#include "core/gamestate/game_state.h"

#include <memory>
#include <vector>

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

}  // namespace

TGameState* TGameState::Instance() {
  TGameState*& instance = InstancePointer();
  if (instance == nullptr) {
    instance = new TGameState();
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
  std::vector<TGameStateHandler*>& handlers = HandlerList();
  for (TGameStateHandler* handler : handlers) {
    handler->Shutdown();
    delete handler;
  }
  handlers.clear();
  delete instance;
  instance = nullptr;
}

void TGameState::SetState(const TString& key, const TString& value) {
  states[key] = value;
  for (TGameStateHandler* handler : HandlerList()) {
    if (handler->HandleEvent(key.CStr(), value.CStr())) {
      break;
    }
  }
}

void TGameState::SetStateInt(const TString& key, int32_t value) {
  SetState(key, TString::Format("%d", value));
}

void AddGameStateHandler(TGameStateHandler* handler) {
  if (handler != nullptr) {
    HandlerList().push_back(handler);
  }
}

}  // namespace RE50
