/*
 * Starts a windowless engine on the recording device with SDL's dummy video and audio drivers,
 * user data in a scratch folder and a manual timer. ready records whether the folder, the window
 * manager, its script and the screen all came up. The destructor undoes this in reverse order.
 */
#include "bench/support/bench_recording_engine.h"

#include <cstdlib>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/engine/renderer_seam.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "core/ui/modal_window.h"
#include "platform/platform.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {

TRecordingEngine::TRecordingEngine(int32_t width, int32_t height) : device(width, height) {
  root = MakeScratchFolder("re50-bench");
  // Start-up goes on even without the folder; only ready records that failure.
  ready = !root.empty();
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TPlatform* platform = CreatePlatform("", 1, true);
  platform->SetupDirectories(platform->gameName);
  SetLogDirectory(platform->userDataFolder);
  platform->gameWidth = width;
  platform->gameHeight = height;
  new TEngine(platform);
  CreateRenderer();
  StartRendererOnDevice(device, width, height);
  PushCurrentViewport();
  timer = std::make_unique<TManualTimer>(1000);
  manager = GetWindowManager(GetEngine());
  // The && chain stops at the first failure, so SetScreen is tried only when the manager and its
  // script exist.
  ready = ready && manager != nullptr && manager->GetScript() != nullptr;
  if (ready) {
    screen = new TScreen();
    ready = manager->SetScreen(screen);
  }
}

TRecordingEngine::~TRecordingEngine() {
  if (manager != nullptr) manager->DestroyAll();
  timer.reset();
  DestroyEngine();
  ClearNameMap();
  SetLogDirectory("");
  ClearConfig();
  std::filesystem::remove_all(root);
}

}  // namespace RE50
