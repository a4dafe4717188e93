/*
 * Implements the engine-test fixture: a recording game whose five callbacks note each call in one
 * process-wide TGameRecord. SetUp builds a throwaway folder tree, points the XDG and HOME
 * variables into it and makes the program folder the working folder. RunEngine loads settings on
 * first use and hands the callbacks to EngineMain. Afterwards LogMessages and ModuleLog read back
 * what the engine and modules wrote. TearDown undoes the setup and resets the record, so the next
 * test starts empty.
 */
#include "tests/engine/engine_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "core/files/special_folders.h"
#include "core/log/log.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {

// The function-local static gives every callback and test the same record, and SetUp and TearDown
// reset it by assignment.
TGameRecord& GameRecord() {
  static TGameRecord record;
  return record;
}

// The call is logged and onInit runs before initResult is returned, so a test can act while the
// engine is up and can also make init fail.
bool RecordInit(const char* commandLine) {
  TGameRecord& record = GameRecord();
  record.calls.push_back("init");
  record.initCommandLine = commandLine;
  LogWrite("game init");
  if (record.onInit) {
    record.onInit();
  }
  return record.initResult;
}

// Events are only counted. They are never added to calls, and every event is reported as handled.
bool RecordEvent(TEvent*) {
  ++GameRecord().events;
  return true;
}

// The post-increment compares the old count, so only the first draw writes "game draw" to the log.
void RecordDraw() {
  TGameRecord& record = GameRecord();
  if (record.draws++ == 0) {
    LogWrite("game draw");
  }
  record.calls.push_back("draw");
}

void RecordUpdate(float) {
  TGameRecord& record = GameRecord();
  if (record.updates++ == 0) {
    LogWrite("game update");
  }
  record.calls.push_back("update");
  if (record.onUpdate) {
    record.onUpdate();
  }
  // With quitAfterUpdates at 2, PostQuit is called during the second update. At 0 it never
  // matches, because updates is at least 1 here.
  if (record.updates == record.quitAfterUpdates) {
    PostQuit(record.exitCode);
  }
}

void RecordShutdown() {
  TGameRecord& record = GameRecord();
  record.calls.push_back("shutdown");
  LogWrite("game shutdown");
  if (record.onShutdown) {
    record.onShutdown();
  }
}

void EngineTest::SetUp() {
  // Clears what a previous test's hooks and counts left in the shared record.
  GameRecord() = TGameRecord();
  root_ = MakeScratchFolder("re50-engine");
  ASSERT_FALSE(root_.empty());
  for (const char* folder : {"prog/assets", "data", "shared", "home"}) {
    std::filesystem::create_directories(root_ / folder);
  }
  // The variables are set before any engine call, so the player and shared data folders resolve
  // inside the scratch folder.
  setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (root_ / "shared").c_str(), 1);
  setenv("HOME", (root_ / "home").c_str(), 1);
  setenv("RE50_TEST_MODULE_LOG", ModuleLogPath().c_str(), 1);
  // The old working folder is kept so TearDown can leave the scratch tree before deleting it.
  savedWorkingFolder_ = std::filesystem::current_path();
  std::filesystem::current_path(ProgramFolder());
}

void EngineTest::TearDown() {
  // Resets the log folder and clears the settings, so values such as programdir do not make the
  // next test skip LoadSettings.
  SetLogDirectory("");
  ClearConfig();
  std::filesystem::current_path(savedWorkingFolder_);
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing during teardown.
  std::filesystem::remove_all(root_, ignored);
  GameRecord() = TGameRecord();
}

void EngineTest::LoadSettings() {
  LoadSettingsXml();
  SetConfig("programdir", (ProgramFolder().string() + "/").c_str());
  SetConfig("gamename", kGameName);
}

int32_t EngineTest::RunEngine(const std::string& commandLine) {
  // An empty programdir means settings have not been loaded yet. A test that called LoadSettings,
  // or an override of it, beforehand is not reloaded.
  if (GetConfig("programdir", "").IsEmpty()) {
    LoadSettings();
  }
  return EngineMain(commandLine.c_str(), 1, &RecordInit, &RecordEvent, &RecordDraw,
                    &RecordUpdate, &RecordShutdown, true);
}

std::filesystem::path EngineTest::UserFolder() const {
  char buffer[4096];
  // A nonzero return means no folder was found, and the empty path then makes comparisons in the
  // test fail visibly.
  if (GetAppDataFolder(false, kGameName, buffer, sizeof(buffer)) != 0) {
    return {};
  }
  return std::filesystem::path(buffer);
}

void EngineTest::WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream writes the text and is closed at the end of the statement.
  std::ofstream(path, std::ios::binary) << text;
}

std::string EngineTest::ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::vector<std::string> EngineTest::LogMessages() const {
  std::vector<std::string> messages;
  for (const std::string& line : Lines(ReadFile(GetLogPath().CStr()))) {
    // "<ctime text>: <message>"; the time has colons of its own.
    const size_t year = line.find(": ");
    // A line without ": " is kept whole. Otherwise everything after the first ": " is the message.
    messages.push_back(year == std::string::npos ? line : line.substr(year + 2));
  }
  return messages;
}

std::vector<std::string> EngineTest::ModuleLog() const {
  return Lines(ReadFile(ModuleLogPath()));
}

int IndexOf(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == text) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int IndexOfPrefix(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i) {
    // rfind from position 0 can only match at the start, so this is a starts-with test.
    if (lines[i].rfind(text, 0) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool HasLuaError(const std::string& text) {
  return text.find("Lua error: ") != std::string::npos || text.find("Lua Error: ") != std::string::npos;
}

}  // namespace RE50
