#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/event.h"

namespace RE50 {

// What the test game's five callbacks saw. Each callback also writes a line
// to the engine log ("game init", the first "game update" ...).
struct TGameRecord {
  std::vector<std::string> calls;  // "init", "update", "draw", "shutdown" in order; no events
  int events = 0;
  int updates = 0;
  int draws = 0;
  std::string initCommandLine;
  // What init answers, and after how many updates the game quits with which
  // code (0 updates: never).
  bool initResult = true;
  int quitAfterUpdates = 2;
  int32_t exitCode = 0;
  // Run inside the callbacks, while the engine is up.
  std::function<void()> onInit;
  std::function<void()> onUpdate;
  std::function<void()> onShutdown;
};

TGameRecord& GameRecord();

// The test game's callbacks.
bool RecordInit(const char* commandLine);
bool RecordEvent(TEvent* event);
void RecordDraw();
void RecordUpdate(float elapsedSeconds);
void RecordShutdown();

// A program folder with its assets folder, and the user, common and home
// folders of the player, all in a fresh temporary folder; the working folder
// is the program folder for the length of the test, as for the real program.
class EngineTest : public ::testing::Test {
 protected:
  static constexpr const char* kGameName = "EngineTest";

  void SetUp() override;
  void TearDown() override;

  // The game's part before EngineMain: the settings file and its defaults.
  // A test game with defaults of its own (its cipher key) adds them.
  virtual void LoadSettings();
  // EngineMain with the recording callbacks; multiple instances allowed, so
  // that test programs may run side by side.
  int32_t RunEngine(const std::string& commandLine);

  std::filesystem::path ProgramFolder() const { return root_ / "prog"; }
  std::filesystem::path AssetsFolder() const { return root_ / "prog" / "assets"; }
  // The player's data folder for the test game (made when missing).
  std::filesystem::path UserFolder() const;
  // The game's folder in the all-users data folders (the common folder).
  std::filesystem::path SharedFolder() const { return root_ / "shared" / "Zanthic" / kGameName; }
  std::filesystem::path ModuleLogPath() const { return root_ / "module.log"; }

  static void WriteFile(const std::filesystem::path& path, const std::string& text);
  static std::string ReadFile(const std::filesystem::path& path);
  // The engine log of the last run, message parts only, one per line.
  std::vector<std::string> LogMessages() const;
  std::vector<std::string> ModuleLog() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path savedWorkingFolder_;
};

// Index of the first element equal to text, or -1.
int IndexOf(const std::vector<std::string>& lines, const std::string& text);
// Index of the first element that starts with text, or -1.
int IndexOfPrefix(const std::vector<std::string>& lines, const std::string& text);
// Whether the text holds a Lua error in either form the engine logs it:
// "Lua error: " from the message handler of its protected calls and from a
// script coroutine that dies, "Lua Error: " from DoLuaString.
bool HasLuaError(const std::string& text);

}  // namespace RE50
