/*
 * Starts a windowless engine for one benchmark: a private /tmp folder as user data, SDL's dummy
 * video driver, the renderer on the recording device, and a new screen on the window manager. The
 * destructor removes them in reverse order.
 */
#include "bench/support/bench_headless.h"

#include <cstdlib>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/engine/renderer_seam.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "platform/platform.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

TBenchHeadlessEngine::TBenchHeadlessEngine(const char* name, int32_t width, int32_t height) : device(width, height) {
  std::string pattern = std::string("/tmp/re50-") + name + "-bench-XXXXXX";
  // If the folder cannot be made, nothing else starts, so Manager() and Screen() stay null.
  if (mkdtemp(pattern.data()) == nullptr) {
    return;
  }
  root = pattern;
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  TPlatform* platform = CreatePlatform("", 1, true);
  platform->SetupDirectories(platform->gameName);
  SetLogDirectory(platform->userDataFolder);
  platform->gameWidth = width;
  platform->gameHeight = height;
  new TEngine(platform);
  CreateRenderer();
  StartRendererOnDevice(device, width, height);
  PushCurrentViewport();
  manager = GetWindowManager(GetEngine());
  screen = new TScreen();
  // A missing manager or a refused screen leaves both null, so the destructor skips DestroyAll.
  if (manager == nullptr || !manager->SetScreen(screen)) {
    manager = nullptr;
    screen = nullptr;
  }
}

TBenchHeadlessEngine::~TBenchHeadlessEngine() {
  if (manager != nullptr) {
    manager->DestroyAll();
  }
  DestroyEngine();
  ClearNameMap();
  SetLogDirectory("");
  ClearConfig();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

}  // namespace RE50
