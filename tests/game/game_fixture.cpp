/*
 * Runs each test case inside a real engine run: settings are loaded and defaulted, the engine's
 * game record gets an init callback that creates the game session and runs the case, and a
 * shutdown callback that destroys it. Manager, Run and Lua reach the engine's root script through
 * its window manager.
 */
#include "tests/game/game_fixture.h"

#include "core/engine/engine.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/session/default_settings.h"

void GameTest::RunInGame(const std::function<void(TGameSession&)>& body) {
  LoadSettings();
  SetDefaultSettings();
  // A test may run the game more than once: each run counts its own updates.
  RE50::GameRecord().updates = 0;
  RE50::GameRecord().quitAfterUpdates = 1;
  // Captures body by reference, which holds because RunEngine finishes before RunInGame returns.
  RE50::GameRecord().onInit = [&] {
    TGameSession* session = CreateGameSession();
    ASSERT_NE(session, nullptr);
    body(*session);
  };
  RE50::GameRecord().onShutdown = [] { DestroyGameSession(); };
  EXPECT_EQ(RunEngine(""), 0);
  // Checks that onShutdown really destroyed the session.
  EXPECT_EQ(GetGameSession(), nullptr);
}

RE50::TWindowManager* GameTest::Manager() {
  return RE50::GetWindowManager(RE50::GetEngine());
}

void GameTest::Run(const std::string& text) {
  Manager()->GetScript()->DoLuaString(text.c_str());
}

std::string GameTest::Lua(const std::string& expression) {
  // Wrapping the expression in tostring means PopString always has a string to take.
  Manager()->GetScript()->DoLuaString(("return tostring(" + expression + ")").c_str(), -1, 1);
  return Manager()->GetScript()->PopString().CStr();
}
