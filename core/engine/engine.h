#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/tasks/task.h"

namespace RE50 {

class TAssetManager;
class TFontManager;
class TPortalHostPort;
class TPlatform;
class TStringTable;
class TTexture;
class TWindowManager;

// The engine services object: exactly one exists, from EngineMain's start-up
// to its shutdown, reached through GetEngine. It holds the platform and the
// objects that live as long as the platform (the window manager, the asset
// manager and the string table), starts the asset loader, and tears all of
// them down, in a fixed order, when it is destroyed.
class TEngine {
 public:
  // Takes ownership of the platform.
  explicit TEngine(TPlatform* platform);
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  TPlatform* GetPlatform() const { return platform; }
  TAssetManager* GetAssetManager() const { return assetManager.get(); }
  TStringTable* GetStringTable() const { return stringTable.get(); }
  TFontManager* GetFontManager() const { return fontManager.get(); }
  TWindowManager* GetWindowManager() const { return windowManager.get(); }

  // The engine task list: scripts, timers and other per-frame work, run by
  // the window manager every frame. The list owns its tasks.
  TTaskList& GetTaskList();
  void AddTask(TTask* task);
  // Deferred while the list runs; false when the task is not in the list.
  bool RemoveTask(TTask* task);
  // Run once during every device reset; nothing in the engine adds to it.
  TTaskList& GetResetTasks() { return resetTasks; }
  // Mouse positions are always reported absolute.
  int32_t GetMouseMode() const { return 0; }

  // Applies a display: size, full screen, letterbox and multisampling. The
  // first call also installs the root screen.
  void SetDisplay(int32_t width, int32_t height, bool fullScreen, bool letterbox,
                  int32_t multisampleLevel);
  // The display operations of the platform, for the game. Each output of
  // GetDisplayMode may be null.
  void GetDisplayMode(int32_t* width, int32_t* height, bool* fullScreen, bool* letterbox,
                      int32_t* multisampleLevel);
  bool IsFullscreen();
  // False (and nothing changes) when going windowed and the game does not
  // fit the desktop.
  bool SetFullscreen(bool fullScreen);
  // Whether a window of the game's size fits the desktop.
  bool WindowFitsDesktop();
  bool SetLetterbox(bool letterbox);
  bool IsLetterbox() const;
  void SetDialogBoxMode(bool on);
  void ShowHardwareCursor(bool shown);
  // The pointer image and its hot spot; no texture brings back the built-in
  // pointer with its hot spot (1, 1).
  void SetCursorImage(std::shared_ptr<TTexture> texture, int32_t hotSpotX, int32_t hotSpotY);

 private:
  void InstallPlatformHooks();
  void LoadStringTables();

  TPlatform* platform = nullptr;
  TTaskList resetTasks;
  // These belong with the platform object; the engine makes them first
  // thing, so they exist whenever the platform is reached through it.
  std::unique_ptr<TWindowManager> windowManager;
  std::unique_ptr<TAssetManager> assetManager;
  std::unique_ptr<TStringTable> stringTable;
  // Cleared after the string table at teardown; rich texts hold plain
  // pointers to its fonts.
  std::unique_ptr<TFontManager> fontManager;
  std::unique_ptr<TPortalHostPort> portalPort;
};

// The engine, or null before it is made and from the middle of its
// destruction on.
TEngine* GetEngine();
// Destroys the engine (nothing when there is none).
void DestroyEngine();
// The engine's window manager, or null without an engine.
TWindowManager* GetWindowManager(TEngine* engine);
// The engine's string table, or null without an engine.
TStringTable* GetStringTable();
// The engine's font table, or null without an engine.
TFontManager* GetFontManager();

// From the file index, in the order they are loaded: the strings files at the
// top of the user folder, then those at the top of the common folder.
std::vector<TString> EngineStringFiles();
// From the file index: the handler modules at the top of the assets folder.
std::vector<TString> HandlerModuleNames();

}  // namespace RE50
