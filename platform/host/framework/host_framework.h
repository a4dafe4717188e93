#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/math_types.h"
#include "core/platform/frame_rule.h"
#include "platform/host/events/event_translator.h"
#include "platform/host/events/host_message.h"
#include "platform/host/events/termination_signals.h"
#include "platform/host/framework/held_input.h"
#include "platform/host/window/gl_device.h"
#include "platform/host/window/host_window.h"
#include "platform/host/window/pointer_places.h"

namespace RE50 {

// What the framework calls back. Every member may be left empty.
struct THostCallbacks {
  // Asked once a device exists, before it is used: false turns it down.
  std::function<bool(const TDeviceCaps& caps, TBackBufferFormat adapterFormat,
                     TBackBufferFormat backBufferFormat, bool windowed)>
      isDeviceAcceptable;
  // May change the settings before a device is made or reset.
  std::function<bool(TDeviceSettings& settings)> modifyDeviceSettings;
  std::function<void(const TBackBufferDesc& backBuffer)> deviceCreated;
  std::function<void(const TBackBufferDesc& backBuffer)> deviceReset;
  std::function<void()> deviceLost;
  std::function<void()> deviceDestroyed;
  // The device has just become lost (before any sleep or reset).
  std::function<void()> deviceLostNotice;
  std::function<void(double time, float elapsedSeconds)> frameMove;
  std::function<void(double time, float elapsedSeconds)> frameRender;
  // A frame step while the window is inactive, before its sleep: the
  // requests that must not wait for the focus (closing) go out here.
  std::function<void()> inactiveStep;
  // Every message taken from the queue, before the frame rule looks at it.
  std::function<void(const THostMessage& message)> message;
  // The framework is being shut down.
  std::function<void()> shutdownNotice;
  // The Pause key has stopped or restarted the game's time.
  std::function<void()> pauseChanged;
  // Another thread asked the main thread to look at its queue (WakeMainLoop).
  std::function<void()> wake;
};

// Our stand-in for the sample framework the engine was written against: it
// owns the window, the graphics device and its life (created, reset, lost,
// destroyed, always reported through the callbacks between frames), the
// main loop with its frame rule, the 250 ms display timer, frame timing and
// the exit code.
class THostFramework {
 public:
  // Result of a loop that cannot run.
  static constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
  static constexpr int32_t kDefaultWidth = 640;
  static constexpr int32_t kDefaultHeight = 480;

  THostFramework();
  ~THostFramework();
  THostFramework(const THostFramework&) = delete;
  THostFramework& operator=(const THostFramework&) = delete;

  // SDL's video, events and timers; false (with the reason in LastError)
  // when there is no display. SDL's stand-ins for a display (its offscreen
  // and dummy drivers) count as none unless SDL_VIDEODRIVER asks for them:
  // the game would run unseen.
  bool Init();
  // Why Init or CreateWindow failed.
  const char* LastError() const;
  bool IsInitialised() const { return initialised_; }
  void SetCallbacks(THostCallbacks callbacks) { callbacks_ = std::move(callbacks); }

  // The window, not shown at a size of its own until a device is made; one
  // that is to be full screen opens over its display (THostWindow::Create).
  bool CreateWindow(const char* title, bool coverDisplay = false);
  THostWindow& Window() { return window_; }
  TGlDevice& Device() { return device_; }

  // Makes the device, or changes the existing one to the settings (window
  // size, full screen, back buffer, samples). On success the back buffer is
  // the drawing target. A changed device is reported lost, then reset.
  bool ChangeDevice(const TDeviceSettings& settings);
  bool HasDevice() const { return device_.Exists() && !deviceLost_; }
  bool DeviceCreationRequested() const { return creationRequested_; }
  bool IsWindowed() const { return settings_.windowed; }
  const TDeviceSettings& Settings() const { return settings_; }
  // Test hook and the present's failure path: the device is lost; the next
  // frame step reports the loss and resets it.
  void SetDeviceLost();
  // Shows the back buffer in the window (in ShownRect), as each frame step
  // ends; the device is lost when that fails.
  bool PresentFrame();
  // Where the back buffer is shown in a window area of the size: over all
  // of it in a stretched full screen, else as large as fits with its shape
  // kept, centred. The present and the mapping of pointer positions both
  // ask here, so a click lands on what is drawn under it.
  TRect ShownRect(int32_t areaWidth, int32_t areaHeight) const;

  // Runs until a quit message or a termination signal (SIGTERM, SIGINT,
  // SIGHUP; the exit code is then 0): 0, or a failure code when no device
  // could be had (the exit code then becomes 1 when it was 0 or 10).
  int32_t MainLoop();
  // One pass of the loop: takes one message, or renders when there was
  // none. False once the quit message was taken or a termination signal
  // came.
  bool RunPass();
  // The signal that ended the loop; 0 when none did.
  int EndingSignal() const { return endingSignal_; }
  // Whether a message waits in the queue (a pass would not render).
  bool HasPendingEvents() const;
  // Milliseconds until the next frame may be drawn: frames are drawn at most
  // at the display's refresh rate, so a screen at rest does not spin (a
  // driver that honours the swap interval waits in the present as well; one
  // that does not, such as a software display, is waited out here). 0 when
  // a frame is due or nothing is drawn.
  uint32_t FrameWaitMs() const;
  // The shortest time between two drawn frames (one refresh of the display).
  double FramePeriodSeconds() const { return framePeriod_; }
  // The frame step: reset a lost device, sleep 50 ms while inactive (after
  // the inactive step; the first inactive step also moves, renders and
  // presents the frame owed), else frame-move, frame-render and present.
  void FrameStep();
  uint64_t FramesRendered() const { return framesRendered_; }
  // Called by the frame-render callback when its frame left the back
  // buffer as it was: the window already shows it, so it is not presented
  // again (unless the window was exposed, resized or made anew meanwhile).
  void KeepShownPicture() { keepShownPicture_ = true; }

  void PostQuit(int32_t exitCode);
  // From any thread: the loop calls the wake callback on the main thread.
  void WakeMainLoop();
  int32_t ExitCode() const { return exitCode_; }
  void SetExitCode(int32_t exitCode) { exitCode_ = exitCode; }

  // (Re)starts the display timer; its messages drive the frame rule.
  void StartTimer(uint32_t periodMs);
  void StopTimer();
  // Going into the background leaves one frame owed: the game hears of it
  // first and shows what it does (its pause), and that picture stays up.
  void SetActive(bool active) {
    backgroundFrameOwed_ = backgroundFrameOwed_ || (active_ && !active);
    active_ = active;
  }
  // The Pause key as the framework's hot key (off until asked for): it
  // stops and restarts the game's time, the frame time with engine time
  // (HoldEngineTime). While paused the frame step sleeps, then frame-moves
  // with no time passing, and renders the still picture; the player's
  // input other than the Pause key and Alt+Enter does not reach the game,
  // but for a release of a key or button pressed before the pause: the
  // game is told it after the key that ends the pause.
  void SetPauseHotKey(bool on) { pauseHotKey_ = on; }
  bool PauseHotKey() const { return pauseHotKey_; }
  void TogglePause();
  bool IsPaused() const { return paused_; }
  // Replaces the sleeps of an idle frame step and of the frame cap (tests).
  void SetSleep(std::function<void(uint32_t)> sleep) { sleep_ = std::move(sleep); }
  // Replaces the counter that frame time is read from, in ticks of SDL's
  // performance frequency (tests).
  void SetCounter(std::function<uint64_t()> counter) { counter_ = std::move(counter); }

  // The game is to hear where the pointer stands, once the queue has been
  // taken (it was not listening when the framework last told it).
  void ReportPointerSoon() { pointerDue_ = true; }
  // The pointer in back-buffer pixels, where it is now.
  TPoint CursorPosition();
  // Whether the pointer is over the window now.
  bool PointerInWindow() const;
  // A back-buffer point in window coordinates (in place): the inverse of
  // the mapping that input positions go through.
  void MapToWindow(int32_t& x, int32_t& y);
  THostEventTranslator& Translator() { return translator_; }
  // The SDL event number of the display timer's tick.
  Uint32 TimerEventType() const { return timerEvent_; }

  // Ends the framework: the shutdown notice, the exit code, the device lost
  // and destroyed, the window closed.
  void Shutdown(int32_t exitCode);

 private:
  // Frame-move, frame-render and present, with the time since the last.
  void MoveAndRenderFrame();
  static Uint32 OnTimer(Uint32 interval, void* framework);
  void ReadRefreshRate();
  void MapToBackBuffer(int32_t& x, int32_t& y);
  // False while either size is unknown (no window, no device yet).
  bool WindowAndBufferSizes(TPoint& window, TPoint& buffer);
  bool ResetDevice();
  void DestroyDevice();
  // Settings asking for full screen come back windowed when the window
  // fell back to a window.
  bool ApplyToWindowAndBuffer(TDeviceSettings& settings);
  int32_t FailLoop(int32_t code);
  // The window lost the focus: the game is told all it holds is let go.
  void LetGoOfHeldInput();
  // An event as the loop hands it on: the Pause key's pause and what it
  // holds back, the held input, the translation for the platform.
  void Dispatch(const SDL_Event& event);
  // While the window is inactive: true when the player's input waits for
  // the focus (a click asks for it) rather than reaching the game now.
  bool AwaitFocus(const SDL_Event& event);
  // The focus is back: what waited for it reaches the game, in order.
  void FocusCameBack();
  // What waited is dropped, as input during the Pause key's pause is; a
  // close that waited behind it still reaches the game.
  void GiveUpAwaitingFocus();
  // A bare move to where the pointer is now, when it is over the window:
  // after a stop during which the game did not hear the hand.
  void ReportPointer();
  // The buttons (SDL_BUTTON bits) whose last event waiting in SDL's queue
  // is a press.
  static uint32_t ButtonsPressedInQueue();
  bool HasRealDisplay();
  static bool NamesADisplay();

  // First, so that a signal is only noted from the moment the framework
  // exists until it is gone.
  TTerminationSignals signals_;
  THostCallbacks callbacks_;
  THostWindow window_;
  TPointerPlaces pointerPlaces_;
  TGlDevice device_;
  THostEventTranslator translator_;
  THeldInput heldInput_;
  TFrameRule frameRule_;
  TDeviceSettings settings_;
  std::function<void(uint32_t)> sleep_;
  std::function<uint64_t()> counter_;
  bool initialised_ = false;
  bool creationRequested_ = false;
  bool deviceLost_ = false;
  bool pendingLostReport_ = false;  // lost, but the platform not yet told
  bool running_ = false;
  bool active_ = true;
  bool backgroundFrameOwed_ = false;
  bool pauseHotKey_ = false;
  bool paused_ = false;
  uint64_t pauseCounter_ = 0;  // when the pause began
  // How long input waits for a focus asked for (once SDL has no more news).
  static constexpr uint32_t kFocusWaitMs = 1000;
  std::vector<SDL_Event> awaitingFocus_;
  uint32_t awaitingSinceMs_ = 0;
  bool focusAsked_ = false;
  // The wait held too much and was given up: the player's input is dropped
  // until the focus comes or the wait runs out.
  bool waitOverflowed_ = false;
  bool pointerDue_ = false;  // the game is to hear where the pointer is
  bool hidden_ = false;      // hidden or minimised since last shown
  int32_t callbackDepth_ = 0;
  int32_t exitCode_ = 0;
  int endingSignal_ = 0;
  uint64_t framesRendered_ = 0;
  bool keepShownPicture_ = false;  // set during the frame-render callback
  bool presentDue_ = true;         // the window's picture must be shown again
  uint64_t startCounter_ = 0;
  uint64_t lastCounter_ = 0;
  uint64_t lastDrawCounter_ = 0;  // when the last drawn frame began; 0: none yet
  double framePeriod_ = 1.0 / 60.0;
  SDL_TimerID timer_ = 0;
  std::atomic<bool> timerPending_{false};
  Uint32 timerEvent_ = 0;
  Uint32 quitEvent_ = 0;
  Uint32 wakeEvent_ = 0;
  std::string error_;
};

}  // namespace RE50
