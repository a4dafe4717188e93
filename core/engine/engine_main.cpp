#include "core/engine/engine_main.h"

#include <dlfcn.h>
#include <google/protobuf/stubs/common.h>

#include <cstdio>
#include <cstdlib>

#include "core/engine/command_line.h"
#include "core/engine/engine.h"
#include "core/engine/renderer_seam.h"
#include "core/gamestate/builtin_handlers.h"
#include "core/gamestate/dll_game_state.h"
#include "core/gamestate/game_state.h"
#include "core/gamestate/portal_link.h"
#include "core/log/log.h"
#include "core/services/engine_services.h"
#include "core/services/service_host.h"
#include "core/settings/settings.h"
#include "core/sound/sound_manager.h"
#include "core/ui/window_manager.h"
#include "platform/host/http/http_library.h"
#include "platform/host/memory/process_heap.h"
#include "platform/platform.h"

namespace RE50 {

namespace {

// Every handler module at the top of the assets folder joins the game-state
// handlers; one that does not load is dropped (the loader logs why).
void LoadHandlerModules() {
  for (const TString& name : HandlerModuleNames()) {
    auto* module = new TDllGameState();
    if (module->Load(name)) {
      TGameState::Instance();
      AddGameStateHandler(module);
    } else {
      delete module;
    }
  }
}

// "-wnd=": the host window handle, read as hexadecimal.
uintptr_t HostWindowHandle(const char* commandLine) {
  const TString text = SwitchValue(commandLine, "-wnd=", 0);
  unsigned long handle = 0;
  if (std::sscanf(text.CStr(), "%lx", &handle) != 1) {
    return 0;
  }
  return static_cast<uintptr_t>(handle);
}

}  // namespace

void RunTestHook(const char** commandLine) {
  // Only from the program's own folder and by absolute path: a bare name
  // would go through the library search path, and the data folders can be
  // written by other accounts.
  const TString path = LocalLibraryPath(GetConfig("programdir", "") + "ztHarness.so");
  if (path.IsEmpty()) {
    return;
  }
  // The library stays loaded: the command line it hands back may be its own.
  void* library = dlopen(path.CStr(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return;
  }
  using TTestHook = int32_t (*)(const char** commandLine);
  auto hook = reinterpret_cast<TTestHook>(dlsym(library, "TestHook"));
  if (hook != nullptr) {
    hook(commandLine);
  }
}

TPlatform* CreatePlatform(const char* commandLine, int32_t showCommand, bool allowMultipleInstances) {
  const uint32_t now = ReadMillisecondCounter();
  std::srand((now * 8627u) % 104729u);
  auto* platform = new TPlatform(commandLine, showCommand, allowMultipleInstances);
  // From its first event on, the platform reaches the game's event and
  // update callbacks through the guarded calls alone.
  TPlatformHooks& hooks = platform->Hooks();
  hooks.callGameEvent = &CallGameEvent;
  hooks.callGameUpdate = &CallGameUpdate;
  return platform;
}

bool CallGameInit(const char* commandLine, TGameInitCallback init) {
  return init != nullptr && init(commandLine);
}

bool CallGameEvent(TGameEventCallback event, TEvent* record) {
  if (GetWindowManager(GetEngine()) == nullptr) {
    return false;
  }
  if (event == nullptr) {
    LogWrite("No event function registered! ERROR! Abort!");
    return false;
  }
  return event(record);
}

void CallGameUpdate(TGameUpdateCallback update, float elapsedSeconds) {
  if (update != nullptr) {
    update(elapsedSeconds);
  }
}

int32_t EngineMain(const char* commandLine, int32_t showCommand, TGameInitCallback init,
                   TGameEventCallback event, TGameDrawCallback draw, TGameUpdateCallback update,
                   TGameShutdownCallback shutdown, bool allowMultipleInstances) {
  // The heap's settings first, while this is the only thread. libcurl is
  // loaded and set up by the first request that needs it.
  ConfigureProcessHeap();
  const char* line = commandLine != nullptr ? commandLine : "";
  RunTestHook(&line);
  if (line == nullptr) {
    line = "";
  }
  const bool hostWindow = HasSwitch(line, "-wnd=");
  const bool cheat = HasSwitch(line, "--cheat");
  if (hostWindow || HasSwitch(line, "--multiple")) {
    allowMultipleInstances = true;
  }

  TPlatform* platform = CreatePlatform(line, showCommand, allowMultipleInstances);
  platform->SetGameCallbacks(draw, update, event, shutdown);
  // Every run starts with no portal: the switches below choose one.
  ResetPortalLink();
  SetPortalHostMode(IsPortalHostMode());

  if (hostWindow) {
    SetConfig("activex", "1");
    const uintptr_t handle = HostWindowHandle(line);
    if (handle == 0 || !platform->SetHostWindow(handle)) {
      // Nothing else exists yet: the platform alone is given back, so that
      // its lock and the display are released as the process ends.
      delete platform;
      CloseHttpLibrary();
      return -1;
    }
  }
  if (HasSwitch(line, "-qwix")) {
    CreateQwixHandler();
  }
  if (HasSwitch(line, "-orbeno")) {
    CreateOrbenoHandler();
  }
  if (HasSwitch(line, "-vendra")) {
    CreateVendraHandler();
  }
  if (HasSwitch(line, "--axtest")) {
    platform->testMode = true;
    platform->embedded = true;
  }

  platform->SetupDirectories(platform->gameName);
  if (!platform->embedded || IsPortalHostMode()) {
    SetLogDirectory(platform->userDataFolder);
  }
  for (const TString& key : TakeRefusedFileSettings()) {
    LogWrite(TString::Format("ERROR: settings.xml may not set \"%s\"; ignored", key.CStr()));
  }

  new TEngine(platform);
  // After the engine's start-up line, which stays the log's first.
  platform->LogInstanceGuard();
  if (platform->testMode) {
    // The framework has no window yet, so the host window is none.
    platform->hostWindow = 0;
    SetConfig("activex", "1");
  }
  CreateRenderer();
  new TSoundManager();

  SetConfig("installkey", ShortPathOf(platform->programFolder));
  SetConfig("startupdir", platform->startupFolder);
  if (cheat) {
    SetConfig("cheatcode", SwitchValue(line, "--cheat", 1));
  }
  for (const auto& [key, value] : ParseOptionPairs(line)) {
    if (!MayOutsideInputSet(key) || !SetConfig(key, value)) {
      LogWrite(TString::Format("ERROR: the command line may not set \"%s\"; ignored", key.CStr()));
    }
  }
  if (IsPortalHostMode()) {
    CreateQwixHandler();
  }
  LoadHandlerModules();

  // The handlers may hand the command line to other parties: the cheat code
  // stays here.
  TGameState* gameState = TGameState::Instance();
  gameState->SetState("cmdline", WithoutCheatCode(line));
  gameState->SetState("commondatadir", platform->commonDataFolder);
  gameState->SetState("userdatadir", platform->userDataFolder);

  platform->RegisterFrameworkCallbacks();

  if (CallGameInit(line, init)) {
    PushCurrentViewport();
    platform->MainLoop();
  } else {
    LogWrite("ztInit returned FALSE: going to immediate shutdown.");
  }

  if (platform->shutdown != nullptr) {
    platform->shutdown();
  }
  if (TWindowManager* manager = GetWindowManager(GetEngine())) {
    manager->DestroyAll();
  }
  TGameState::DestroyInstance();
  // The game has let go of its requests with its objects: transfers still
  // running stop at once, and their workers are joined while the file layer
  // and the log they may use still exist.
  CloseHttpLibrary();
  // The platform goes with the engine: its exit code is read first.
  const int32_t exitCode = platform->ExitCode();
  DestroyEngine();
  // Conditions logged once are counted to the end, the sound thread's too.
  LogRepeatSummary();
  google::protobuf::ShutdownProtobufLibrary();
  return exitCode;
}

}  // namespace RE50
