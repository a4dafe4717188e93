#pragma once
#include <cstdint>
#include <map>

#include "core/base/engine_string.h"

// The base of every game-state handler built into the program. Handler
// modules do not derive from it: they implement the C table of
// core/gamestate/gamestate_module.h, which TDllGameState forwards to.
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
// process-wide list of handlers in their order. Main thread only.
class TGameState {
 public:
  // The service, made on the first call while the engine exists (it
  // registers its Lua functions in the root window script then); null
  // before that, and nothing is made.
  static TGameState* Instance();
  // Null when no service exists (does not make one).
  static TGameState* Existing();
  // Shuts down and deletes every handler in list order, empties the list and
  // the state map and forgets the service. Nothing when none exists.
  static void DestroyInstance();

  // The stored value (a key never set is stored as "") as the handlers
  // amend it, each seeing the answer of those before it. Their answers are
  // not stored.
  TString GetState(const TString& key);
  // Stores the value and offers it to the handlers; the first that takes it
  // ends the offer. A key "++name" stores GetState("name") + 1 under "name"
  // instead of the value. An untaken "mute" silences the sound while on.
  void SetState(const TString& key, const TString& value);
  void SetStateInt(const TString& key, int32_t value);

  // Each asks the handlers in order and stops at the first true answer.
  bool QueryRestartMode();
  bool QueryJumpToMenu();
  // Without a handler's true answer: the "mute" state read as a number.
  bool QueryMuteGame();

 private:
  TGameState();
  ~TGameState();

  void ApplyMute(const TString& previous, const TString& current);

  std::map<TString, TString> states;
  // Whether this service holds the sound manager's game-state mute.
  bool holdsMute = false;
};

// Appends a handler to the process-wide list, which the service owns from
// then on.
void AddGameStateHandler(TGameStateHandler* handler);
// Shuts down and deletes every handler in list order, then empties the list.
void DestroyGameStateHandlers();

}  // namespace RE50
