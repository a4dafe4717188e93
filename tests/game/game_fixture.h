#pragma once
#include <functional>
#include <string>

#include "core/base/engine_string.h"
#include "game/session/game_session.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {
class TWindowManager;
}

// The game's part of the engine as its init makes it: the game's default
// settings before the engine starts, then the session on the engine's root
// script, preferences store and sound manager (SDL's dummy audio). Each case
// runs inside the init callback; the session goes at shutdown.
class GameTest : public RE50::EngineTest {
 protected:
  void RunInGame(const std::function<void(TGameSession&)>& body);

  static RE50::TWindowManager* Manager();
  // Runs Lua text on the root script.
  static void Run(const std::string& text);
  // The expression's value as Lua's tostring gives it.
  static std::string Lua(const std::string& expression);
};
