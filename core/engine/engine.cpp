#include "core/engine/engine.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/engine/command_line.h"
#include "core/engine/renderer_seam.h"
#include "core/files/asset_index.h"
#include "core/files/name_map.h"
#include "core/gamestate/game_state.h"
#include "core/gamestate/portal_link.h"
#include "core/gamestate/scoutlook_handler.h"
#include "core/log/log.h"
#include "core/lua/script.h"
#include "core/model3d/collada/dae_file.h"
#include "core/model3d/container_file.h"
#include "core/render/silhouette.h"
#include "core/render/surface_texture.h"
#include "core/services/engine_services.h"
#include "core/services/service_host.h"
#include "core/settings/settings.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/key_frame_animation.h"
#include "core/sound/sound_manager.h"
#include "core/ui/font_manager.h"
#include "core/ui/overlay_text.h"
#include "core/ui/string_table.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "core/vecdraw/builtin_font.h"
#include "core/vecdraw/mini_vec_draw.h"
#include "platform/platform.h"
#include "platform/renderer/dx_texture_data.h"
#include "platform/system_cursor.h"

namespace RE50 {

namespace {

TEngine* gEngine = nullptr;

// The portal link's way to the host and the pointer, through the platform.
class TEnginePortalPort : public TPortalHostPort {
 public:
  explicit TEnginePortalPort(TPlatform* platform) : platform_(platform) {}
  void Post(uint32_t low, uint32_t high) override { platform_->PostHostMessage(low, high); }
  void ReleaseCapture() override { platform_->ReleaseMouseCapture(); }
  void ShowArrowCursor() override {
    platform_->ShowHardwareCursor(false);
    platform_->ShowArrowCursor();
  }
  void RestoreCursor() override {
    platform_->SetCursor(platform_->cursorTexture, platform_->cursorHotSpotX, platform_->cursorHotSpotY);
    platform_->RestoreCursorImage();
    platform_->ShowHardwareCursor(true);
  }

 private:
  TPlatform* platform_;
};

// The limits every run starts from. They are written after settings.xml was
// read, so they replace any value from that file; only the command line's
// "options=" pairs or later writes change them.
constexpr int32_t kMemoryMax = 536870912;   // 512 MiB
constexpr int32_t kVirtualVram = 54525952;  // 52 MiB

}  // namespace

TEngine::TEngine(TPlatform* enginePlatform)
    : windowManager(std::make_unique<TWindowManager>()),
      assetManager(std::make_unique<TAssetManager>()),
      stringTable(std::make_unique<TStringTable>()),
      fontManager(std::make_unique<TFontManager>()) {
  // Compiled scripts, images, animations, sounds, L3D model files and COLLADA
  // scene files are the asset kinds the engine itself provides.
  RegisterScriptCodeAssetKind(*assetManager);
  RegisterTextureAssetKinds(*assetManager);
  RegisterAnimationAssetKinds(*assetManager);
  RegisterSoundAssetKinds(*assetManager);
  RegisterContainerAssetKinds(*assetManager);
  RegisterColladaAssetKind(*assetManager);
  UpdateCheatMode();
  // The JPEG-2000 decoder (OpenJPEG) keeps no global table of codecs, so
  // there is nothing to register here, nor to clean up at the end.
  gEngine = this;

  // Written before the engine knows its platform: these do not reach the
  // platform's reaction to command-like settings ("memorymax" is one).
  SetConfigChangedHook(nullptr);
  SetConfig("memorymax", TString::Format("%d", kMemoryMax));
  SetConfig("virtualvram", TString::Format("%d", kVirtualVram));
  const TString commandLine = GetCommandLineText();
  if (HasSwitch(commandLine.CStr(), "-url=")) {
    SetConfig("downloadurl", SwitchValue(commandLine.CStr(), "-url=", 0));
  }
  if (HasSwitch(commandLine.CStr(), "--stringtest")) {
    SetConfig("stringtest", "1");
  }

  platform = enginePlatform;
  SetConfigChangedHook([this](const TString& key, const TString& value) {
    platform->OnConfigChanged(key, value);
  });
  InstallPlatformHooks();
  portalPort = std::make_unique<TEnginePortalPort>(platform);
  SetPortalHostPort(portalPort.get());

  uint32_t seed[12];
  for (int i = 0; i < 3; ++i) {
    NewGuid128(seed + 4 * i);
  }
  platform->random.InitByArray(seed, 12);

  windowManager->AttachScript(new TWindowScript(nullptr));
  // Lua key frames of animations run in the root script.
  SetKeyFrameLuaRunner([](const TString& text) {
    TWindowManager* windows = TWindowManager::Instance();
    if (windows != nullptr && windows->GetScript() != nullptr) {
      windows->GetScript()->DoLuaString(text.CStr(), text.ByteLength(), 0);
    }
  });
  SetConfig("computerid", GetComputerId());
  SetFileRoots(platform->userDataFolder, platform->commonDataFolder, platform->desktopFolder);

  // With "scoutlook" on, the asset index also reads its hidden names from
  // "scoutlook.txt" (it looks at the setting itself).
  if (IsEnabled("scoutlook")) {
    TGameState::Instance();
    AddGameStateHandler(new TScoutlookHandler());
  }

  // The built-in pointer image and font go into the name map first, so that
  // a file of the same name among the assets replaces them.
  RegisterSystemCursor();
  RegisterBuiltinFont();
  LoadAssetFileList();
  LoadStringTables();

  SetConfig("buildtag", platform->internalName);
  LogWrite(TString::Format("%s, version %s.", platform->gameName.CStr(), platform->version.CStr()));
  SetConfig("gamename", platform->gameName);
  SetConfig("version", platform->version);

  RegisterOggDataSourceBuilder();
  assetManager->PumpLoader();

  if (FileExists("scoutlook.ztmod")) {
    TGameState::Instance();
    AddGameStateHandler(new TScoutlookHandler());
  }
  TTexture::SetFlipFlag(IsEnabled("noflipcenter"));
}

TEngine::~TEngine() {
  TSilhouette::FreeScratchBuffers();
  SetKeyFrameLuaRunner(nullptr);
  windowManager.reset();
  platform->tasks.Clear();
  TZtMiniVecDraw::DestroyInstance();
  TZtMiniVecDraw::SetScreenRectSource(nullptr);

  // The loader goes before the renderer: its loads may touch the device.
  if (TLoader* loader = TLoader::Get()) {
    loader->Stop();
    loader->RequestStop();
    loader->ReleaseFinished();
  }
  DestroyRenderer();
  TRenderer::SetOverlayTextMaker(nullptr);
  delete TSoundManager::Instance();
  gEngine = nullptr;

  stringTable.reset();
  fontManager.reset();
  assetManager.reset();
  platform->Hooks() = TPlatformHooks();
  SetPortalHostPort(nullptr);
  portalPort.reset();
  // The hook reaches the platform through this engine: a setting written
  // after shutdown must not.
  SetConfigChangedHook(nullptr);
  delete platform;
  platform = nullptr;
  ClearConfig();
  ClearNameMap();
}

void TEngine::InstallPlatformHooks() {
  TPlatformHooks& hooks = platform->Hooks();
  hooks.engineReady = [] { return RE50::GetWindowManager(GetEngine()) != nullptr; };
  hooks.setSoundMuted = [](bool muted) {
    if (TSoundManager* sound = TSoundManager::Instance()) {
      sound->SetMuted(muted);
    }
  };
  hooks.deliverSoundNotifications = [] {
    if (TSoundManager* sound = TSoundManager::Instance()) {
      sound->DeliverNotifications();
    }
  };
  hooks.windowClosing = [] {
    NotifySoundObjectsOnClose();
    if (TWindowManager* manager = RE50::GetWindowManager(GetEngine())) {
      if (TWindowScript* script = manager->GetScript()) {
        script->StopMovieKeepStack();
      }
    }
  };
  hooks.applyDisplay = [this](int32_t width, int32_t height, bool fullScreen, bool letterbox,
                              int32_t multisampleLevel) {
    SetDisplay(width, height, fullScreen, letterbox, multisampleLevel);
  };
  hooks.abortLoads = [] {
    if (TLoader* loader = TLoader::Get()) {
      loader->RequestAbort();
    }
  };
  hooks.loadsPending = [] {
    const TLoader* loader = TLoader::Get();
    return loader != nullptr && loader->IsBusy();
  };
  hooks.chooseTextureFormats = [](const TDeviceCaps& caps) {
    return TDxTextureData::ChooseFormats(caps);
  };
  hooks.assetsDeviceReset = [this] { assetManager->OnDeviceReset(); };
  hooks.assetsDeviceLost = [this] { assetManager->OnDeviceLost(); };
  hooks.runResetTasks = [this] { resetTasks.RunAll(0); };
  // Only a drawer that exists measures again: SetDisplay makes (and
  // measures) it after the first device.
  hooks.recalibrateText = [] {
    if (TZtMiniVecDraw::HasInstance()) {
      TZtMiniVecDraw::Instance().CalibrateText();
    }
  };
  TRenderer::SetOverlayTextMaker(&MakeRichOverlayText);
  TZtMiniVecDraw::SetScreenRectSource([this](TRect& rect) {
    if (windowManager == nullptr || windowManager->screen == nullptr) {
      return false;
    }
    rect = windowManager->screen->GetRect();
    return true;
  });
  hooks.movieTakesInput = [] {
    TWindowManager* manager = RE50::GetWindowManager(GetEngine());
    return manager != nullptr && manager->GetMovieInput();
  };
  hooks.hostMessage = [](int32_t number) {
    if (TGameState* state = TGameState::Instance()) {
      state->SetStateInt("windowmessage", number);
    }
  };
}

void TEngine::LoadStringTables() {
  if (stringTable->LoadReplacing("strings.xml")) {
    windowManager->SetScriptFlag(true);
  }
  for (const TString& name : EngineStringFiles()) {
    stringTable->Load(name);
  }
}

TTaskList& TEngine::GetTaskList() {
  return platform->tasks;
}

void TEngine::AddTask(TTask* task) {
  platform->tasks.Add(task);
}

bool TEngine::RemoveTask(TTask* task) {
  return platform->tasks.Remove(task);
}

void TEngine::SetDisplay(int32_t width, int32_t height, bool fullScreen, bool letterbox,
                         int32_t multisampleLevel) {
  CreateRenderer();
  // Loads in progress were made for the old device: they are redone.
  if (TLoader* loader = TLoader::Get()) {
    loader->RequestAbort();
  }
  if (windowManager->screen == nullptr) {
    TScreen* screen = new TScreen();
    windowManager->SetScreen(screen);
    screen->SetSize(width, height);
  }
  platform->SetDisplayMode(width, height, fullScreen, letterbox, multisampleLevel);
  ApplyDisplayToRenderer(width, height);
  TZtMiniVecDraw::Instance();
}

void TEngine::GetDisplayMode(int32_t* width, int32_t* height, bool* fullScreen, bool* letterbox,
                             int32_t* multisampleLevel) {
  platform->GetDisplayMode(width, height, fullScreen, letterbox, multisampleLevel);
}

bool TEngine::IsFullscreen() {
  return platform->IsFullscreen();
}

bool TEngine::WindowFitsDesktop() {
  return platform->WindowFitsDesktop();
}

bool TEngine::SetFullscreen(bool fullScreen) {
  return platform->SetFullscreen(fullScreen);
}

bool TEngine::SetLetterbox(bool letterbox) {
  return platform->SetLetterbox(letterbox);
}

bool TEngine::IsLetterbox() const {
  return platform->IsLetterbox();
}

void TEngine::SetDialogBoxMode(bool on) {
  platform->SetDialogBoxMode(on);
}

void TEngine::ShowHardwareCursor(bool shown) {
  platform->ShowHardwareCursor(shown);
}

void TEngine::SetCursorImage(std::shared_ptr<TTexture> texture, int32_t hotSpotX,
                             int32_t hotSpotY) {
  platform->SetCursor(std::move(texture), hotSpotX, hotSpotY);
}

std::vector<TString> EngineStringFiles() {
  std::vector<TString> names;
  // Only the top of each folder: strings files in sub-folders belong to
  // something else.
  for (const char* prefix : {"user:", "common:"}) {
    TString name;
    while (FindNextIndexedName(prefix, name, false)) {
      if (IsEngineStringFile(name, prefix)) {
        names.push_back(name);
      }
    }
  }
  return names;
}

std::vector<TString> HandlerModuleNames() {
  std::vector<TString> names;
  TString name;
  while (FindNextIndexedName("", name, false)) {
    if (IsHandlerModuleName(name)) {
      names.push_back(name);
    }
  }
  return names;
}

TEngine* GetEngine() {
  return gEngine;
}

void DestroyEngine() {
  delete gEngine;
}

TWindowManager* GetWindowManager(TEngine* engine) {
  return engine != nullptr ? engine->GetWindowManager() : nullptr;
}

TStringTable* GetStringTable() {
  return gEngine != nullptr ? gEngine->GetStringTable() : nullptr;
}

TFontManager* GetFontManager() {
  return gEngine != nullptr ? gEngine->GetFontManager() : nullptr;
}

}  // namespace RE50
