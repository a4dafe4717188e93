#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gamestate/game_state.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {

class TSoundManager;
class TScript;

// What the recording handlers saw, in order ("a level=3", "b shutdown" ...).
std::vector<std::string>& HandlerJournal();

// A handler that writes each call to the journal and answers from its
// fields.
class TRecordingHandler : public TGameStateHandler {
 public:
  explicit TRecordingHandler(std::string name, bool takes = false) : name(std::move(name)), takes(takes) {}
  ~TRecordingHandler() override;
  bool HandleEvent(const char* key, const char* value) override;
  const char* QueryState(const char* key, const char* currentAnswer) override;
  bool QueryRestartMode() override;
  bool QueryMuteGame() override;
  void Shutdown() override;

  std::string name;
  bool takes;
  // QueryState answers this for `answerKey` (and passes other keys on).
  std::string answerKey;
  std::string answer;
  bool restart = false;
  bool mute = false;
};

// The engine as start-up makes it (platform, engine services with the root
// window script, a sound manager without a device or thread), on SDL's dummy
// video driver: no window. The game-state service is the real one.
class GameStateTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the engine; files the test puts in the assets folder before are in
  // its index.
  void StartEngine();
  TGameState& Service();
  TSoundManager& Sound();
  TScript& RootScript();
  // Runs Lua text in the root script and answers its one result as text.
  std::string Lua(const std::string& text);
};

}  // namespace RE50
