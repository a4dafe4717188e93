#pragma once
#include <cstdint>
#include <map>

#include "core/base/engine_string.h"

// The base of every game-state handler. It lives outside the engine namespace
// because handler modules implement it from their own libraries: the order of
// the virtual operations is the contract with them and must not change.
class TGameStateHandler {
 public:
  TGameStateHandler() = default;
  TGameStateHandler(const TGameStateHandler&) = delete;
  TGameStateHandler& operator=(const TGameStateHandler&) = delete;

  virtual ~TGameStateHandler() = default;
  // True when the handler takes the state: later handlers do not see it.
  virtual bool HandleEvent(const char* key, const char* value) = 0;
  // The answer to a state query, amended or passed on. The text must stay
  // valid until the caller has copied it.
  virtual const char* QueryState(const char* key, const char* currentAnswer) {
    (void)key;
    return currentAnswer;
  }
  virtual bool QueryRestartMode() { return false; }
  virtual bool QueryJumpToMenu() { return false; }
  virtual bool QueryMuteGame() { return false; }
  virtual bool QueryPaused() { return false; }
  virtual void Shutdown() { stopped = true; }

  bool IsStopped() const { return stopped; }

 protected:
  bool stopped = false;
};

namespace RE50 {

// The game-state service: the states the game reports, offered to the
// process-wide list of handlers in their order.
class TGameState {
 public:
  // The service, made on first use.
  static TGameState* Instance();
  // Null when no service exists (does not make one).
  static TGameState* Existing();
  // Tells every handler to shut down, deletes them in list order, empties the
  // list and the state map and forgets the service. Nothing when none exists.
  static void DestroyInstance();

  // Stores the value and offers it to the handlers; the first that takes it
  // ends the offer.
  void SetState(const TString& key, const TString& value);
  void SetStateInt(const TString& key, int32_t value);

 private:
  TGameState() = default;
  ~TGameState() = default;

  std::map<TString, TString> states;
};

// Appends a handler to the process-wide list, which the service owns from
// then on.
void AddGameStateHandler(TGameStateHandler* handler);

}  // namespace RE50
