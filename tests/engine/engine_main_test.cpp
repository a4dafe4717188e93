#include <algorithm>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/files/name_map.h"
#include "core/gamestate/game_state.h"
#include "core/log/log.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/settings/settings.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_manager.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/demo/demo_game.h"
#include "platform/host/instance/single_instance.h"
#include "platform/platform.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/platform_hook_cases.h"

namespace RE50 {
namespace {

// A root screen and a handler that write to the log when they go, so the
// log shows the order of the teardown.
class TLoggingScreen : public TScreen {
 public:
  ~TLoggingScreen() override { LogWrite("screen destroyed"); }
};

class TLoggingHandler : public TGameStateHandler {
 public:
  bool HandleEvent(const char*, const char*) override { return false; }
  void Shutdown() override {
    TGameStateHandler::Shutdown();
    LogWrite(GetEngine() != nullptr ? "handler shutdown, engine alive" : "handler shutdown");
  }
  ~TLoggingHandler() override { LogWrite("handler deleted"); }
};

// Only the game's callbacks, without the events (their number depends on
// the window system).
std::vector<std::string> Texts(const std::vector<TString>& strings) {
  std::vector<std::string> texts;
  for (const TString& text : strings) {
    texts.emplace_back(text.CStr());
  }
  return texts;
}

std::vector<std::string> FirstAndLast(const std::vector<std::string>& calls) {
  if (calls.empty()) {
    return {};
  }
  return {calls.front(), calls.back()};
}

TEST_F(EngineTest, StartsUpCallsTheGameAndShutsDownInOrder) {
  bool everythingUpAtInit = false;
  bool engineAtShutdown = false;
  std::string gameName;
  std::string version = "unset";
  GameRecord().onInit = [&] {
    TEngine* engine = GetEngine();
    gameName = engine->GetPlatform()->GetGameName().CStr();
    version = engine->GetPlatform()->GetVersion().CStr();
    TWindowManager* windows = GetWindowManager(engine);
    everythingUpAtInit = engine != nullptr && windows != nullptr && windows->GetScript() != nullptr &&
                         GetAssetManager() != nullptr && TLoader::Get() != nullptr &&
                         TSoundManager::Instance() != nullptr && TGameState::Existing() != nullptr &&
                         HasDataSourceBuilder("ogg") && GetConfig("computerid", "").NotEmpty();
    windows->SetScreen(new TLoggingScreen());
    AddGameStateHandler(new TLoggingHandler());
  };
  GameRecord().onShutdown = [&] { engineAtShutdown = GetEngine() != nullptr; };

  EXPECT_EQ(RunEngine(""), 0);

  const TGameRecord& record = GameRecord();
  EXPECT_TRUE(everythingUpAtInit);
  EXPECT_TRUE(engineAtShutdown);
  EXPECT_EQ(gameName, kGameName);
  EXPECT_EQ(version, "") << "as the start-up line shows it";
  EXPECT_EQ(FirstAndLast(record.calls), (std::vector<std::string>{"init", "shutdown"}));
  EXPECT_EQ(record.updates, 2);
  EXPECT_GE(record.draws, 2);
  // Each frame moves (update) before it renders (draw).
  EXPECT_EQ(record.calls[1], "update");

  const std::vector<std::string> log = LogMessages();
  const std::vector<int> order = {
      IndexOf(log, std::string(kGameName) + ", version ."),
      IndexOf(log, "game init"),
      IndexOf(log, "game update"),
      IndexOf(log, "game draw"),
      IndexOf(log, "game shutdown"),
      IndexOf(log, "screen destroyed"),
      IndexOf(log, "handler shutdown, engine alive"),
      IndexOf(log, "handler deleted"),
  };
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_GE(order[i], 0) << "line " << i << " missing";
    if (i > 0) {
      EXPECT_LT(order[i - 1], order[i]) << "line " << i << " out of order";
    }
  }

  // Everything the engine made is gone again.
  EXPECT_EQ(GetEngine(), nullptr);
  EXPECT_EQ(GetAssetManager(), nullptr);
  EXPECT_EQ(TLoader::Get(), nullptr);
  EXPECT_EQ(TSoundManager::Instance(), nullptr);
  EXPECT_EQ(TGameState::Existing(), nullptr);
  EXPECT_TRUE(GetConfig("computerid", "").IsEmpty());
  TString name;
  EXPECT_FALSE(FindNextIndexedName("", name, true));
}

// A program without a version stamp of its own (this build) states the
// version its settings file gives, in the start-up line and the setting.
TEST_F(EngineTest, TheStartUpLineGivesTheSettingsFilesVersion) {
  WriteFile(AssetsFolder() / "settings.xml", "<settings><version>0.1</version></settings>");
  std::string setting;
  GameRecord().onInit = [&] { setting = GetConfig("version", "").CStr(); };

  EXPECT_EQ(RunEngine(""), 0);

  EXPECT_GE(IndexOf(LogMessages(), std::string(kGameName) + ", version 0.1."), 0);
  EXPECT_EQ(setting, "0.1");
}

// A player who restarts after a fault still has the log of the run that
// went wrong beside the new one.
TEST_F(EngineTest, AStartKeepsTheLogOfTheRunBefore) {
  int run = 0;
  const auto markRun = [&run] { LogWrite(TString::Format("run %d", ++run)); };
  GameRecord().onInit = markRun;
  EXPECT_EQ(RunEngine(""), 0);
  ASSERT_EQ(std::filesystem::path(GetLogPath().CStr()), UserFolder() / "logfile.txt");
  // A fresh record, so that the second run quits after its own updates.
  GameRecord() = TGameRecord();
  GameRecord().onInit = markRun;
  EXPECT_EQ(RunEngine(""), 0);

  EXPECT_GE(IndexOf(LogMessages(), "run 2"), 0);
  EXPECT_LT(IndexOf(LogMessages(), "run 1"), 0);
  const std::string previous = ReadFile(UserFolder() / "logfile.old.txt");
  EXPECT_NE(previous.find(": run 1\n"), std::string::npos) << previous;
  EXPECT_EQ(previous.find(": run 2\n"), std::string::npos) << previous;
  // The whole run before, from its start-up line to its shutdown.
  EXPECT_NE(previous.find(std::string(": ") + kGameName + ", version"), std::string::npos) << previous;
  EXPECT_NE(previous.find(": game shutdown\n"), std::string::npos) << previous;
}

TEST_F(EngineTest, InitAnsweringFalseGoesStraightToShutdown) {
  GameRecord().initResult = false;
  EXPECT_EQ(RunEngine(""), 0);
  EXPECT_EQ(GameRecord().calls, (std::vector<std::string>{"init", "shutdown"}));
  const std::vector<std::string> log = LogMessages();
  const int falseLine = IndexOf(log, "ztInit returned FALSE: going to immediate shutdown.");
  EXPECT_GE(falseLine, 0);
  EXPECT_LT(IndexOf(log, "game init"), falseLine);
  EXPECT_LT(falseLine, IndexOf(log, "game shutdown"));
  EXPECT_EQ(GetEngine(), nullptr);
}

int gMarkedEvents = 0;
constexpr int32_t kMarkedCode = 0x2605;

// Counts only the event the test posts: the window system's own (focus,
// pointer) come in numbers of its choosing.
bool CountMarkedEvent(TEvent* event) {
  if (event->type == kEventChar && event->code == kMarkedCode) {
    ++gMarkedEvents;
  }
  return true;
}

// The game's events go through the platform's delivery, at once or from its
// queue, and the engine's guard: with no event callback registered the
// guard writes so and refuses, and a refusal at once ends the main loop with
// 0 while one from the queue is ignored (the game then quits by itself, with
// 7). An update callback that is missing is not called.
TEST_F(EngineTest, EventsReachTheGameThroughThePlatformsGuard) {
  struct TCase {
    const char* what;
    TGameEventCallback event;
    bool queued;
    int32_t exitCode;
    int marked;
  } const cases[] = {
      {"at once", &CountMarkedEvent, false, 7, 1},
      {"queued", &CountMarkedEvent, true, 7, 1},
      {"at once, no callback", nullptr, false, 0, 0},
      {"queued, no callback", nullptr, true, 7, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameRecord() = TGameRecord();
    GameRecord().exitCode = 7;
    gMarkedEvents = 0;
    GameRecord().onInit = [&c] {
      TPlatform* platform = GetEngine()->GetPlatform();
      platform->SetGameCallbacks(&RecordDraw, nullptr, c.event, &RecordShutdown);
      platform->PostEvent(kEventChar, kMarkedCode, 0, TPoint(3, 4), c.queued);
      // The frame's own steps, as the loop runs them: the queue, then the
      // (missing) update.
      platform->OnFrameMove(0.0, 0.5f);
      platform->SetGameCallbacks(&RecordDraw, &RecordUpdate, &RecordEvent, &RecordShutdown);
    };
    EXPECT_EQ(RunEngine(""), c.exitCode);
    EXPECT_EQ(gMarkedEvents, c.marked);
    const int refusal = IndexOf(LogMessages(), "No event function registered! ERROR! Abort!");
    EXPECT_EQ(refusal >= 0, c.event == nullptr) << refusal;
    // Only the loop's own frames updated the game.
    EXPECT_EQ(GameRecord().updates, c.exitCode == 7 ? 2 : 0);
  }
}

TEST_F(EngineTest, ExitCodeIsTheOneTheLoopQuitWith) {
  GameRecord().exitCode = 7;
  EXPECT_EQ(RunEngine(""), 7);
  EXPECT_EQ(GameRecord().calls.back(), "shutdown");
}

TEST_F(EngineTest, HostWindowSwitchRefusesAnythingButAPortalHostSocket) {
  // "-wnd=" names the host's inherited socket; anything else ends at once.
  const int file = open((ProgramFolder() / "plain.txt").c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(file, 0);
  int stream[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, stream), 0);
  const std::vector<std::pair<std::string, int>> cases = {
      {"zero", 0}, {"a closed descriptor", 0x1f2e}, {"a regular file", file}, {"a stream socket", stream[0]}};
  for (const auto& [what, descriptor] : cases) {
    GameRecord() = TGameRecord();
    char line[32];
    std::snprintf(line, sizeof(line), "-wnd=%x", descriptor);
    EXPECT_EQ(RunEngine(line), -1) << what;
    EXPECT_TRUE(GameRecord().calls.empty()) << what;
    EXPECT_EQ(GetEngine(), nullptr) << what;
  }
  close(file);
  close(stream[0]);
  close(stream[1]);
}

struct TSettingsSeen {
  std::string key;
  std::string value;
};

TEST_F(EngineTest, CommandLineSwitchesBecomeSettings) {
  std::vector<TSettingsSeen> seen;
  const std::vector<std::string> keys = {"downloadurl", "cheatcode", "stringtest", "volume",
                                         "full", "-wd"};
  GameRecord().onInit = [&] {
    for (const std::string& key : keys) {
      seen.push_back({key, GetConfig(key.c_str(), "<none>").CStr()});
    }
  };
  GameRecord().initResult = false;
  RunEngine("-url=abc def --cheat CODE9 --stringtest options=volume=3&full=1 x");
  const std::vector<std::string> expected = {"abc", "CODE9", "1", "3", "1", "<none>"};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].value, expected[i]) << seen[i].key;
  }
}

TEST_F(EngineTest, TheFrameRateIsLoggedOnlyWhenTheSettingAsks) {
  struct TCase {
    const char* commandLine;
    const char* settingsFile;
    bool reported;
  } const cases[] = {
      {"", nullptr, false},
      {"options=fps=1", nullptr, true},
      {"options=fps=0", "<fps>1</fps>", false},
      {"", "<fps>1</fps>", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.commandLine + std::string(" ") + (c.settingsFile != nullptr ? c.settingsFile : ""));
    WriteFile(AssetsFolder() / "settings.xml",
              std::string("<settings>") + (c.settingsFile != nullptr ? c.settingsFile : "") + "</settings>");
    SetConfig("fps", "");
    LoadSettings();
    bool reported = !c.reported;
    GameRecord() = TGameRecord();
    GameRecord().onUpdate = [&reported] { reported = TRenderer::Instance().Data().fpsReport; };
    EXPECT_EQ(RunEngine(c.commandLine), 0);
    EXPECT_EQ(reported, c.reported);
  }
}

// Cheat mode follows the cheat code made for this computer alone: neither the
// settings file nor the command line's options may switch it on.
TEST_F(EngineTest, CheatModeIsNeverTakenFromTheSettingsFileOrTheCommandLine) {
  WriteFile(AssetsFolder() / "settings.xml", "<settings><cheatmode>1</cheatmode><plainkey>G</plainkey></settings>");
  LoadSettings();
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("0"));
  EXPECT_EQ(GetConfig("plainkey", "-"), TString("G"));
  std::string cheatMode;
  GameRecord().onInit = [&] { cheatMode = GetConfig("cheatmode", "-").CStr(); };
  GameRecord().initResult = false;
  RunEngine("options=cheatmode=1&volume=3");
  EXPECT_EQ(cheatMode, "0");
  const std::vector<std::string> log = LogMessages();
  const auto logged = [&](const std::string& text) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(logged("ERROR: the command line may not set \"cheatmode\"; ignored"));
}

// A cheat code works only on the computer and with the key it was made for:
// neither the settings file nor the command line may give the computer id or
// the key the check reads, so a code made for another computer, or one made
// from a key and an id of the user's choosing, leaves cheat mode off.
TEST_F(EngineTest, TheCheatCheckReadsOnlyThisComputersIdAndTheGamesKey) {
  const std::string gameKey = "GameKeyAbcde";
  const std::string otherCode = ExpectedCheatCode("other-computer", gameKey.c_str()).CStr();
  const std::string ownPairCode = ExpectedCheatCode("any-id", "MyOwnKey1234").CStr();
  struct Case {
    const char* label;
    std::string settingsXml;
    std::string commandLine;
    std::vector<std::string> refusals;
  };
  const Case cases[] = {
      {"another computer's code with its id on the command line", "<settings/>",
       "--cheat " + otherCode + " options=computerid=other-computer&volume=3",
       {"ERROR: the command line may not set \"computerid\"; ignored"}},
      {"a code made from the user's own key and id on the command line", "<settings/>",
       "--cheat " + ownPairCode + " options=encryptionkey=MyOwnKey1234&computerid=any-id&volume=3",
       {"ERROR: the command line may not set \"encryptionkey\"; ignored",
        "ERROR: the command line may not set \"computerid\"; ignored"}},
      {"the same key and id in the settings file",
       "<settings><computerid>any-id</computerid><encryptionkey>MyOwnKey1234</encryptionkey>"
       "<computerid>any-id</computerid><volume>3</volume></settings>",
       "--cheat " + ownPairCode,
       {"ERROR: settings.xml may not set \"computerid\"; ignored",
        "ERROR: settings.xml may not set \"encryptionkey\"; ignored"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClearConfig();
    WriteFile(AssetsFolder() / "settings.xml", c.settingsXml);
    LoadSettings();
    // The game's defaults: its own key.
    SetConfig("encryptionkey", gameKey.c_str());
    std::string cheatMode;
    std::string computerId;
    std::string key;
    std::string ownCodeCheatMode;
    std::string volume;
    GameRecord() = TGameRecord();
    GameRecord().onInit = [&] {
      cheatMode = GetConfig("cheatmode", "-").CStr();
      computerId = GetConfig("computerid", "").CStr();
      key = GetConfig("encryptionkey", "").CStr();
      volume = GetConfig("volume", "-").CStr();
      // The code made for the computer the engine runs on still works.
      SetConfig("cheatcode", ExpectedCheatCode(GetConfig("computerid", ""), gameKey.c_str()));
      ownCodeCheatMode = GetConfig("cheatmode", "-").CStr();
    };
    GameRecord().initResult = false;
    RunEngine(c.commandLine);
    EXPECT_EQ(cheatMode, "0");
    EXPECT_EQ(key, gameKey);
    EXPECT_NE(computerId, "other-computer");
    EXPECT_NE(computerId, "any-id");
    EXPECT_EQ(computerId.size(), 16u) << computerId;
    EXPECT_EQ(ownCodeCheatMode, "1");
    EXPECT_EQ(volume, "3") << "other settings still come through";
    const std::vector<std::string> log = LogMessages();
    for (const std::string& refusal : c.refusals) {
      EXPECT_EQ(std::count(log.begin(), log.end(), refusal), 1) << refusal;
    }
  }
}

TEST_F(EngineTest, MemoryLimitsReplaceTheSettingsFileButNotTheCommandLine) {
  WriteFile(AssetsFolder() / "settings.xml",
            "<settings><memorymax>5</memorymax><virtualvram>6</virtualvram></settings>");
  struct TCase {
    std::string commandLine;
    std::string memoryMax;
    std::string virtualVram;
    int32_t loggedLimit;  // what reached the platform's "memorymax" command
  };
  const std::vector<TCase> cases = {
      {"", "536870912", "54525952", 0},
      {"options=memorymax=1000", "1000", "54525952", 1000},
      {"options=virtualvram=77&memorymax=2000", "2000", "77", 2000},
  };
  for (const TCase& test : cases) {
    LoadSettings();
    ASSERT_EQ(GetConfig("memorymax", "").CStr(), std::string("5"));
    SetLogDirectory("__MEMORYMAX__=0");
    std::string memoryMax;
    std::string virtualVram;
    int32_t loggedLimit = -1;
    GameRecord().initResult = false;
    GameRecord().onInit = [&] {
      memoryMax = GetConfig("memorymax", "").CStr();
      virtualVram = GetConfig("virtualvram", "").CStr();
      loggedLimit = GetLogMemoryLimit();
    };
    RunEngine(test.commandLine);
    EXPECT_EQ(memoryMax, test.memoryMax) << test.commandLine;
    EXPECT_EQ(virtualVram, test.virtualVram) << test.commandLine;
    EXPECT_EQ(loggedLimit, test.loggedLimit) << test.commandLine;
  }
}

TEST_F(EngineTest, HandlerModulesLoadOnlyFromTheTopOfTheAssetsFolder) {
  const std::filesystem::path module = RE50_TEST_MODULE;
  std::filesystem::copy_file(module, AssetsFolder() / "recorder.ztmod");
  // Never loaded as libraries: the built-in name, a sub-folder, the
  // player's folder.
  std::filesystem::copy_file(module, AssetsFolder() / "scoutlook.ztmod");
  std::filesystem::create_directories(AssetsFolder() / "sub");
  std::filesystem::copy_file(module, AssetsFolder() / "sub" / "deep.ztmod");
  LoadSettings();
  std::filesystem::copy_file(module, UserFolder() / "player.ztmod");

  std::vector<TString> names;
  GameRecord().onInit = [&] { names = HandlerModuleNames(); };
  GameRecord().initResult = false;
  RunEngine("--cheat SECRET options=a=1");

  EXPECT_EQ(Texts(names), (std::vector<std::string>{"recorder.ztmod"}));
  const std::vector<std::string> moduleLog = ModuleLog();
  const std::string userFolder = UserFolder().string();
  std::string common = userFolder;
  if (!common.empty() && common.back() == '/') {
    common.pop_back();
  }
  // One module, made once, told the three states (the command line without
  // the cheat code), handed back at shutdown.
  EXPECT_EQ(moduleLog, (std::vector<std::string>{"create", "state cmdline=options=a=1",
                                                 "state commondatadir=" + common,
                                                 "state userdatadir=" + common, "destroy"}));
}

TEST_F(EngineTest, StringFilesComeFromTheTopOfTheUserFolder) {
  WriteFile(AssetsFolder() / "strings.xml", "<Workbook/>");
  LoadSettings();
  for (const char* file : {"stringsextra.xml", "mystrings.xml", "lang/strings.xml", "strings.txt",
                           "string_b.xml.bak"}) {
    WriteFile(UserFolder() / file, "<Workbook/>");
  }
  // A shared data folder that holds the game's folder is the common folder.
  WriteFile(SharedFolder() / "strings_common.xml", "<Workbook/>");
  WriteFile(SharedFolder() / "mystrings.xml", "<Workbook/>");
  std::vector<TString> files;
  int flag = -1;
  GameRecord().onInit = [&] {
    files = EngineStringFiles();
    flag = GetWindowManager(GetEngine())->GetScript()->GetStringTableFlag();
  };
  GameRecord().initResult = false;
  RunEngine("");
  EXPECT_EQ(Texts(files), (std::vector<std::string>{"user:string_b.xml.bak", "user:stringsextra.xml",
                                                    "common:strings_common.xml"}));
  EXPECT_EQ(flag, 1);
}

TEST_F(EngineTest, MissingStringsFileLeavesTheFlagOff) {
  int flag = -1;
  GameRecord().onInit = [&] { flag = GetWindowManager(GetEngine())->GetScript()->GetStringTableFlag(); };
  GameRecord().initResult = false;
  RunEngine("");
  EXPECT_EQ(flag, 0);
}

TEST_F(EngineTest, TestHookFromTheProgramFolderReplacesTheCommandLine) {
  std::filesystem::copy_file(RE50_TEST_HOOK, ProgramFolder() / "ztHarness.so");
  std::string hooked;
  std::string stringTest;
  GameRecord().onInit = [&] {
    hooked = GetConfig("hooked", "").CStr();
    stringTest = GetConfig("stringtest", "").CStr();
  };
  GameRecord().initResult = false;
  RunEngine("options=hooked=0");
  EXPECT_EQ(GameRecord().initCommandLine, "options=hooked=1 --stringtest");
  EXPECT_EQ(hooked, "1");
  EXPECT_EQ(stringTest, "1");
}

TEST_F(EngineTest, DemoDrawsFramesAndShutsDownWhenTheWindowIsClosed) {
  LoadSettings();
  int32_t width = 0;
  bool closeSent = false;
  auto update = [](float elapsed) {
    DemoUpdate(elapsed);
    GameRecord().onUpdate();
  };
  GameRecord().onUpdate = [&] {
    TPlatform* platform = GetEngine()->GetPlatform();
    width = platform->gameWidth;
    if (!closeSent && DemoFramesDrawn() >= 3) {
      closeSent = true;
      THostMessage close;
      close.kind = THostMessageKind::Close;
      platform->HandleHostMessage(close);
    }
  };
  const int32_t exitCode = EngineMain("", 1, &DemoInit, &DemoEvent, &DemoDraw, update,
                                      &DemoShutdown, true);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(width, 800);
  EXPECT_GE(DemoFramesDrawn(), 3);
  const std::vector<std::string> log = LogMessages();
  const int init = IndexOf(log, "Demo: init");
  const int firstFrame = IndexOf(log, "Demo: first frame drawn");
  const int closed = IndexOf(log, "Demo: window closed");
  const int shutdown = IndexOfPrefix(log, "Demo: shutdown after");
  EXPECT_GE(init, 0);
  EXPECT_LT(init, firstFrame);
  EXPECT_LT(firstFrame, closed);
  EXPECT_LT(closed, shutdown);
}

// The game's display calls on the engine, made while the engine runs: each
// reaches the platform, and the pointer without a texture is the built-in
// one that start-up provides.
TEST_F(EngineTest, DisplayCallsAndTheBuiltInPointerGoThroughTheEngine) {
  struct TSeen {
    int32_t width = 0, height = 0, level = -1;
    bool fullScreen = true, letterbox = true;
    bool letterboxAfter = false, dialogBoxMode = false, cursorShown = true;
    bool fullScreenAfter = false, windowedAgain = false;
    uint32_t cursorWidth = 0, cursorHeight = 0;
    int32_t hotX = 0, hotY = 0;
  } seen;
  GameRecord().onInit = [] { GetEngine()->SetDisplay(320, 240, false, false, 0); };
  GameRecord().quitAfterUpdates = 1;
  GameRecord().onUpdate = [&seen] {
    TEngine* engine = GetEngine();
    TPlatform* platform = engine->GetPlatform();
    engine->GetDisplayMode(&seen.width, &seen.height, &seen.fullScreen, &seen.letterbox,
                           &seen.level);
    engine->GetDisplayMode(nullptr, nullptr, nullptr, nullptr, nullptr);
    engine->SetCursorImage(nullptr, 5, 7);
    if (platform->cursorTexture) {
      seen.cursorWidth = platform->cursorTexture->GetWidth();
      seen.cursorHeight = platform->cursorTexture->GetHeight();
    }
    seen.hotX = platform->cursorHotSpotX;
    seen.hotY = platform->cursorHotSpotY;
    engine->SetLetterbox(true);
    seen.letterboxAfter = engine->IsLetterbox();
    engine->SetDialogBoxMode(true);
    seen.dialogBoxMode = platform->dialogBoxMode;
    engine->ShowHardwareCursor(false);
    seen.cursorShown = platform->cursorShown;
    seen.fullScreenAfter = engine->SetFullscreen(true) && engine->IsFullscreen();
    seen.windowedAgain = engine->SetFullscreen(false) && !engine->IsFullscreen();
  };
  EXPECT_EQ(RunEngine(""), 0);
  EXPECT_EQ(seen.width, 320);
  EXPECT_EQ(seen.height, 240);
  EXPECT_FALSE(seen.fullScreen);
  EXPECT_FALSE(seen.letterbox);
  EXPECT_EQ(seen.level, 0);
  EXPECT_EQ(seen.cursorWidth, 12u) << "the built-in arrow";
  EXPECT_EQ(seen.cursorHeight, 19u);
  EXPECT_EQ(seen.hotX, 1);
  EXPECT_EQ(seen.hotY, 1);
  EXPECT_TRUE(seen.letterboxAfter);
  EXPECT_TRUE(seen.dialogBoxMode);
  EXPECT_FALSE(seen.cursorShown);
  EXPECT_TRUE(seen.fullScreenAfter);
  EXPECT_TRUE(seen.windowedAgain);
}

// Every platform hook that start-up fills, checked while the game runs: an
// empty hook is a feature that works only where a test fills it.
TEST_F(EngineTest, StartUpFillsThePlatformHooks) {
  std::vector<THookCase> cases = {
      RE50_HOOK_CASE(engineReady),       RE50_HOOK_CASE(setSoundMuted),
      RE50_HOOK_CASE(deliverSoundNotifications), RE50_HOOK_CASE(windowClosing),
      RE50_HOOK_CASE(applyDisplay),      RE50_HOOK_CASE(abortLoads),
      RE50_HOOK_CASE(assetsDeviceReset), RE50_HOOK_CASE(assetsDeviceLost),
      RE50_HOOK_CASE(runResetTasks),     RE50_HOOK_CASE(chooseTextureFormats),
      RE50_HOOK_CASE(recalibrateText),   RE50_HOOK_CASE(hostMessage),
      RE50_HOOK_CASE(movieTakesInput),   RE50_HOOK_CASE(callGameEvent),
      RE50_HOOK_CASE(callGameUpdate),
  };
  cases.insert(cases.end(), RendererHookCases().begin(), RendererHookCases().end());
  std::vector<std::string> empty;
  GameRecord().quitAfterUpdates = 1;
  GameRecord().onInit = [] { GetEngine()->SetDisplay(320, 240, false, false, 0); };
  GameRecord().onUpdate = [&empty, &cases] {
    const TPlatformHooks& hooks = GetEngine()->GetPlatform()->Hooks();
    for (const THookCase& hook : cases) {
      if (!hook.isSet(hooks)) {
        empty.push_back(hook.name);
      }
    }
  };
  EXPECT_EQ(RunEngine(""), 0);
  EXPECT_EQ(GameRecord().updates, 1);
  EXPECT_TRUE(empty.empty()) << "left empty: " << ::testing::PrintToString(empty);
}

// The program itself where it cannot show the game: it ends at once with a
// message on the terminal and in its log, and the exit code -1, instead of
// running unseen or waiting at a black window.
TEST_F(EngineTest, ProgramWithoutAUsableDisplayEndsWithItsMessage) {
  struct TCase {
    const char* what;
    const char* environment;
    const char* message;
  } const cases[] = {
      {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
       "ERROR: the window could not be made: no display"},
      {"OpenGL 3.0", "env MESA_GL_VERSION_OVERRIDE=3.0",
       "ERROR: no graphics device the game can draw with: Device failed: OpenGL 3.3 is needed."},
  };
  // The demo's data folder is beside the test game's.
  const std::filesystem::path log =
      UserFolder().lexically_normal().parent_path().parent_path() / "RE50 Engine Demo" /
      "logfile.txt";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    // A program that does not end would be the fault itself: it is stopped.
    const std::string command =
        std::string("timeout 60 ") + c.environment + " '" RE50_DEMO_PROGRAM "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
      output += buffer;
    }
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 255) << "exit code -1\n" << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_NE(ReadFile(log).find(c.message), std::string::npos) << log;
  }
}

// The single-instance lock as the program takes it at start-up, with a
// runtime folder that cannot be written (nobody writes in /proc): the lock
// goes to the data folder, held for the run and removed after it. Where it
// cannot be made there either, the log says so and the game runs all the
// same.
TEST_F(EngineTest, TheLockFallsBackToTheDataFolderAndSaysWhenItCannotBeMade) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/proc", 1);
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string name = TSingleInstance::NameFromPath(program.c_str()).CStr();
  struct TCase {
    const char* what;
    bool blocked;  // a folder in the place of the lock file
  } const cases[] = {{"the data folder takes the lock", false}, {"no folder takes the lock", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    LoadSettings();
    const std::filesystem::path lock = UserFolder() / (name + "_MUTEX");
    std::filesystem::remove_all(lock);
    if (c.blocked) {
      std::filesystem::create_directories(lock);
    }
    GameRecord() = TGameRecord();
    bool heldDuringRun = false;
    GameRecord().onInit = [&] { heldDuringRun = std::filesystem::is_regular_file(lock); };
    EXPECT_EQ(EngineMain("", 1, &RecordInit, &RecordEvent, &RecordDraw, &RecordUpdate, &RecordShutdown, false), 0);
    EXPECT_EQ(GameRecord().updates, 2) << "the game ran";
    const std::vector<std::string> log = LogMessages();
    const int line = IndexOfPrefix(log, "ERROR: no single-instance lock (cannot open /proc/");
    if (c.blocked) {
      EXPECT_FALSE(heldDuringRun);
      ASSERT_GE(line, 0) << ::testing::PrintToString(log);
      EXPECT_NE(log[line].find("; cannot open " + lock.string() + ": Is a directory)"), std::string::npos) << log[line];
      EXPECT_EQ(IndexOfPrefix(log, std::string(kGameName) + ", version"), 0) << "the start-up line stays first";
    } else {
      EXPECT_TRUE(heldDuringRun) << lock;
      EXPECT_EQ(line, -1) << log[line];
      EXPECT_FALSE(std::filesystem::exists(lock)) << "removed at exit";
    }
  }
  if (saved != nullptr) {
    setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace RE50
