#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/base/random.h"
#include "core/platform/event.h"
#include "core/platform/game_callbacks.h"
#include "core/tasks/task.h"
#include "platform/host/events/host_message.h"
#include "platform/host/framework/device_types.h"

namespace RE50 {

class TTexture;
class THostFramework;

// Device event kinds told to the renderer back end.
enum TDeviceEventKind : int32_t {
  kDeviceResetDone = 0,
  kDeviceResetBegins = 1,
  kDeviceCreated = 2,
  kDeviceDestroyed = 3,
  kDeviceLostEvent = 4,
};

// The neighbours the platform calls: the renderer back end, the asset
// manager, the sound manager, the engine services object. They are built
// elsewhere and plug in here when they exist; an empty member is skipped.
struct TPlatformHooks {
  // The engine and its window manager exist (host messages are handled
  // only then).
  std::function<bool()> engineReady;
  // The engine's guarded calls of the game's event and update callbacks,
  // the platform's only way to them: one guard decides when the game hears
  // of anything. Empty: the game is not called.
  std::function<bool(TGameEventCallback event, TEvent* record)> callGameEvent;
  std::function<void(TGameUpdateCallback update, float elapsedSeconds)> callGameUpdate;
  std::function<void(bool muted)> setSoundMuted;
  std::function<void()> deliverSoundNotifications;
  // The window is closing: static sound objects told, the root movie stopped.
  std::function<void()> windowClosing;
  std::function<void()> toggleDebugOverlay;
  // Re-applies a display (the engine's SetDisplay); empty: SetDisplayMode.
  std::function<void(int32_t width, int32_t height, bool fullScreen, bool letterbox,
                     int32_t multisampleLevel)>
      applyDisplay;
  // Renderer back end.
  std::function<void(int32_t kind)> deviceEvent;
  std::function<void(int32_t width, int32_t height)> setTargetSize;
  std::function<void()> resetRenderState;
  std::function<bool(const TDeviceCaps& caps)> chooseTextureFormats;
  std::function<void()> lockRenderer;
  std::function<void()> unlockRenderer;
  std::function<void(const TString& key, const TString& value)> setRendererOption;
  std::function<void()> recalibrateText;
  std::function<void(const std::shared_ptr<TTexture>& texture, int32_t hotSpotX,
                     int32_t hotSpotY)>
      setDeviceCursor;
  std::function<std::shared_ptr<TTexture>()> loadSystemCursor;
  // Asked while a new device is judged: why the renderer's device cannot
  // draw with it (empty when it can).
  std::function<TString()> whyDeviceCannotDraw;
  std::function<void(bool start)> resourceQuery;
  std::function<void()> reportResourceStats;
  // A frame written down by the renderer and drawn only when it differs
  // from the picture shown: beginFrame takes what clears the back buffer and
  // answers false when nothing is written down (the platform clears at
  // once); endFrame answers whether the back buffer changed.
  std::function<bool(std::function<void()> clearBackBuffer)> beginFrame;
  std::function<bool()> endFrame;
  // Asset loading.
  std::function<void()> abortLoads;
  // Whether the asset loader has loads waiting, running or not yet released.
  std::function<bool()> loadsPending;
  std::function<void()> assetsDeviceReset;
  std::function<void()> assetsDeviceLost;
  std::function<void()> runResetTasks;
  // A number the portal host sent, on the main thread.
  std::function<void(int32_t number)> hostMessage;
  // A movie that takes input is playing: left and right presses and wheel
  // turns are the movie's, not the game's.
  std::function<bool()> movieTakesInput;
};

// The platform object: exactly one, made before anything else of the engine.
// It keeps the process-wide pieces that depend on the host (single-instance
// guard, folders, the game's callbacks, the event queue, the window and the
// device through the host framework), turns host messages into TEvent
// records for the game, and runs the main loop.
class TPlatform {
 public:
  // A second start exits here with 0 unless multiple instances are allowed.
  TPlatform(const char* commandLine, int32_t showCommand, bool allowMultipleInstances);
  ~TPlatform();
  TPlatform(const TPlatform&) = delete;
  TPlatform& operator=(const TPlatform&) = delete;

  void SetGameCallbacks(TGameDrawCallback drawCallback, TGameUpdateCallback updateCallback,
                        TGameEventCallback eventCallback, TGameShutdownCallback shutdownCallback);
  TPlatformHooks& Hooks() { return hooks_; }
  // The window, the device and the main loop; include
  // "platform/host/framework/host_framework.h" to use it.
  THostFramework& Framework();
  // The code the main loop ended with (or the one set for it so far).
  int32_t ExitCode() const;

  // Events. modifiers -1 reads Shift and Ctrl now; position (-10000, -10000)
  // is the pointer now. Queued events wait for the next frame-move; others
  // reach the game at once, after those waiting in the queue, and a false
  // answer from it quits with 0.
  static constexpr int32_t kCursorNow = -10000;
  void PostEvent(int32_t type, int32_t code, int32_t modifiers, TPoint position, bool queued);
  void PostKeyEvent(int32_t keyCode, bool down, int32_t modifiers, bool queued);
  void DrainEvents();
  void SetActive(bool isActive);
  // The engine's part of the window procedure, for every host message.
  void HandleHostMessage(const THostMessage& message);
  TPoint GetLetterboxOffset() const;
  bool TrackMouseHover();

  void SetupDirectories(const TString& gameName);
  // Writes to the log why the single-instance lock could not be taken, when
  // it could not (the lock is taken before the log is open).
  void LogInstanceGuard();
  // Copies of the game's name and version as the platform holds them.
  TString GetGameName() const { return gameName; }
  TString GetVersion() const { return version; }
  // "-wnd=": the number of the portal host's socket, inherited from the
  // host that made the pair. Embedded from here on; false (the caller exits
  // with -1) when the number names no connected host socket.
  bool SetHostWindow(uintptr_t handle);
  // One record to the portal host (nothing without one); failures ignored.
  void PostHostMessage(uint32_t wParam, uint32_t lParam);
  // The portal host's pause: the mouse let go, the system arrow shown.
  void ReleaseMouseCapture();
  void ShowArrowCursor();
  // The game's own pointer image again.
  void RestoreCursorImage();

  // Registers the frame, message and device callbacks with the framework.
  void RegisterFrameworkCallbacks();
  // Runs until a quit message, or until a termination signal (logged; the
  // exit code is 0).
  int32_t MainLoop();
  void PostQuit(int32_t exitCode);
  void OnFrameMove(double time, float elapsedSeconds);
  void OnFrameRender(double time, float elapsedSeconds);
  // Clears colour, depth and stencil of the whole back buffer.
  void ClearBackBuffer();

  // Display.
  void SetDisplayMode(int32_t width, int32_t height, bool fullScreen, bool useLetterbox,
                      int32_t multisampleLevel);
  void GetDisplayMode(int32_t* width, int32_t* height, bool* fullScreen, bool* useLetterbox,
                      int32_t* multisampleLevel);
  bool IsFullscreen();
  bool SetFullscreen(bool fullScreen);
  bool SetLetterbox(bool useLetterbox);
  bool IsLetterbox() const { return letterbox; }
  bool WindowFitsDesktop();
  void SetDialogBoxMode(bool on);
  void ShowHardwareCursor(bool shown);
  void SetCursor(std::shared_ptr<TTexture> texture, int32_t hotSpotX, int32_t hotSpotY);
  bool GetViewportScale(float& scale) const;
  void OnConfigChanged(const TString& key, const TString& value);

  // Device callbacks.
  static bool OnIsDeviceAcceptable(const TDeviceCaps& caps, TBackBufferFormat adapterFormat,
                                   TBackBufferFormat backBufferFormat, bool windowed,
                                   const std::function<bool(const TDeviceCaps&)>& chooseFormats);
  static bool OnModifyDeviceSettings(TDeviceSettings& settings);
  // The renderer's own check of a new device, after OnIsDeviceAcceptable.
  bool DeviceCanDraw();
  void OnDeviceCreated(const TBackBufferDesc& backBuffer);
  void OnDeviceReset(const TBackBufferDesc& backBuffer);
  void OnDeviceLost();
  void OnDeviceDestroyed();
  void OnDeviceLostHook();

  // The fields other parts of the engine read.
  int32_t showCommand = 0;
  bool embedded = false;
  bool testMode = false;
  float viewportScale = 1.0f;
  float baseViewportScale = 1.0f;
  bool cursorShown = true;
  std::shared_ptr<TTexture> cursorTexture;
  int32_t cursorHotSpotX = 0;
  int32_t cursorHotSpotY = 0;
  bool active = true;
  bool deviceSuspended = false;
  TString assetsFolder;
  TString programFolder;
  TString exePath;
  TString userDataFolder;
  TString commonDataFolder;
  TString desktopFolder;
  TString systemFolder;
  TString startupFolder;
  uint32_t startTime = 0;
  int32_t timerOffset = 0;
  bool hoverTracking = false;
  bool leaveTracking = false;
  TRandom random;
  bool letterbox = false;
  int32_t gameWidth = 0;
  int32_t gameHeight = 0;
  int32_t deviceWidth = 0;
  int32_t deviceHeight = 0;
  TTaskList tasks;
  TGameDrawCallback draw = nullptr;
  TGameUpdateCallback update = nullptr;
  TGameEventCallback event = nullptr;
  TGameShutdownCallback shutdown = nullptr;
  uintptr_t hostWindow = 0;
  std::deque<TEvent> events;
  bool dialogBoxMode = false;
  bool dialogBoxOff = false;
  std::shared_ptr<TTexture> systemCursor;
  TString gameName;
  TString version;
  TString internalName;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;

 private:
  bool EngineReady() const;
  bool DeliverEvent(TEvent& record);
  void UpdateSoundMute();
  void ApplyDisplay(int32_t width, int32_t height, bool fullScreen, bool useLetterbox,
                    int32_t multisampleLevel);
  void HandleKey(const THostMessage& message);
  void HandleButton(const THostMessage& message);
  bool MovieTakesInput() const;
  TPoint GamePosition(const THostMessage& message) const;

  // The pieces over SDL, held here by pointer so that this header (read by
  // the engine's core) stays free of SDL and GL.
  struct THostParts;
  std::unique_ptr<THostParts> host_;
  TPlatformHooks hooks_;
  TString instanceGuardProblem_;  // empty: the lock was taken or not wanted
  // Frames in a row that kept the picture shown (nothing drawn).
  int32_t framesAtRest_ = 0;
  // A message reached the platform before the game was there to hear it
  // (the game starts after the window, whose first moves and resizes, and
  // the pointer's place after them, are told before it listens): once it
  // is there, it is told where the pointer stands.
  bool pointerUnheard_ = false;
  // Frames since the loader's queue ran empty after loads; -1 when no loads
  // were seen since the heap was last given back for them.
  int32_t framesSinceLoads_ = -1;
};

// The command line the platform keeps for the rest of the program.
TString GetCommandLineText();
// Portal host mode: "-hx=" on the command line.
bool IsPortalHostMode();
// The name the program's single-instance lock and window class derive from.
TString GetWindowClassName();

// Writes "exepath", "programdir" (with its trailing "/") and "startupdir",
// and makes the program folder the current one. Runs before the settings
// file is read.
void FixCurrentDirectory();
// The game's data folder for ids 26 (per user) and 35 (all users), the
// desktop for 0; empty when there is none.
TString GetSpecialFolder(int32_t folderId, const TString& name);

}  // namespace RE50
