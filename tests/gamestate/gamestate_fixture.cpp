/*
 * Test doubles and the fixture for the game-state service. Each TRecordingHandler call appends one
 * line to a single static journal, so a test can compare the whole order of offers, queries,
 * polls, shutdowns and deletions at once. SetUp clears the journal and selects SDL's dummy video
 * driver before any engine exists. StartEngine then builds the platform, the engine and a sound
 * manager with no device, and the helpers reach the running services through their instances.
 */
#include "tests/gamestate/gamestate_fixture.h"

#include <cstdlib>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/log/log.h"
#include "core/lua/script.h"
#include "core/sound/sound_manager.h"
#include "core/sound/sound_output.h"
#include "platform/host/audio/sound_device.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "platform/platform.h"

namespace RE50 {

std::vector<std::string>& HandlerJournal() {
  static std::vector<std::string> journal;
  return journal;
}

TRecordingHandler::~TRecordingHandler() {
  HandlerJournal().push_back(name + " deleted");
}

bool TRecordingHandler::HandleEvent(const char* key, const char* value) {
  HandlerJournal().push_back(name + " " + key + "=" + value);
  return takes;
}

const char* TRecordingHandler::QueryState(const char* key, const char* currentAnswer) {
  HandlerJournal().push_back(name + " query " + key + " sees \"" + currentAnswer + "\"");
  // Passes on the earlier handlers' answer unless this handler answers the key: with a answering
  // "qwix" for systemmode, b sees "qwix" and keeps it.
  return !answerKey.empty() && answerKey == key ? answer.c_str() : currentAnswer;
}

bool TRecordingHandler::QueryRestartMode() {
  HandlerJournal().push_back(name + " asked restart");
  return restart;
}

bool TRecordingHandler::QueryMuteGame() {
  HandlerJournal().push_back(name + " asked mute");
  return mute;
}

void TRecordingHandler::Shutdown() {
  TGameStateHandler::Shutdown();
  HandlerJournal().push_back(name + " shutdown");
}

void GameStateTest::SetUp() {
  EngineTest::SetUp();
  HandlerJournal().clear();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  LoadSettings();
}

void GameStateTest::TearDown() {
  // The service is torn down before the engine, and its handlers' shutdown and deleted lines land
  // in the journal, which is cleared only afterwards so the next test starts empty.
  TGameState::DestroyInstance();
  DestroyEngine();
  EngineTest::TearDown();
  HandlerJournal().clear();
}

void GameStateTest::StartEngine() {
  TPlatform* platform = CreatePlatform("", 1, true);
  platform->SetupDirectories(platform->gameName);
  SetLogDirectory(platform->userDataFolder);
  new TEngine(platform);
  new TSoundManager(std::unique_ptr<TSoundDevice>(), false);
}

TGameState& GameStateTest::Service() {
  TGameState* service = TGameState::Instance();
  EXPECT_NE(service, nullptr);
  return *service;
}

TSoundManager& GameStateTest::Sound() {
  return *TSoundManager::Instance();
}

TScript& GameStateTest::RootScript() {
  return *GetWindowManager(GetEngine())->GetScript();
}

std::string GameStateTest::Lua(const std::string& text) {
  TScript& script = RootScript();
  script.DoLuaString(text.c_str(), -1, 1);
  return script.PopString().CStr();
}

}  // namespace RE50
