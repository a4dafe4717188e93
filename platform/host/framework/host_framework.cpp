#include "platform/host/framework/host_framework.h"

#include <cstring>
#include <utility>

#include "core/platform/display_math.h"
#include "core/services/service_host.h"

namespace RE50 {

namespace {

// SDL's drivers that show nothing on any screen.
bool IsUnseenDriver(const char* driver) {
  return driver != nullptr &&
         (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Counts a device callback while it runs: the loop may not start inside one.
class TCallbackScope {
 public:
  explicit TCallbackScope(int32_t& depth) : depth_(depth) { ++depth_; }
  ~TCallbackScope() { --depth_; }
  TCallbackScope(const TCallbackScope&) = delete;
  TCallbackScope& operator=(const TCallbackScope&) = delete;

 private:
  int32_t& depth_;
};

bool IsPauseKey(const SDL_Event& event) {
  return (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.keysym.sym == SDLK_PAUSE;
}

// Alt+Enter switches the display: the player's window, not the game's play.
bool IsDisplaySwitch(const SDL_Event& event) {
  return (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) &&
         (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
         (event.key.keysym.mod & KMOD_ALT) != 0;
}

// What the player does to the game: keys, typed text, the pointer and its
// buttons, game controllers and touches (SDL numbers them from the key
// events up to the clipboard's).
bool IsPlayerInput(const SDL_Event& event) {
  return event.type >= SDL_KEYDOWN && event.type < SDL_CLIPBOARDUPDATE && event.type != SDL_KEYMAPCHANGED;
}

// The desktop's close of the window, or SDL's own quit request.
bool IsCloseRequest(const SDL_Event& event) {
  return event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
}

}  // namespace

THostFramework::THostFramework()
    : sleep_([](uint32_t ms) { SDL_Delay(ms); }), counter_([] { return SDL_GetPerformanceCounter(); }) {
  translator_.SetPointMapper([this](int32_t& x, int32_t& y) { MapToBackBuffer(x, y); });
  translator_.SetPointerReader([this](int32_t& x, int32_t& y) {
    const TPoint at = window_.PointerPosition();
    x = at.x;
    y = at.y;
  });
  translator_.SetSink([this](const THostMessage& message) {
    if (callbacks_.message) {
      callbacks_.message(message);
    }
  });
}

THostFramework::~THostFramework() {
  Shutdown(exitCode_);
  if (initialised_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
  }
}

bool THostFramework::Init() {
  if (initialised_) {
    return true;
  }
  // The window's close button is a request to the game, never an exit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The signals that end the program are the framework's own (SDL would
  // turn them into a close request, which the game may answer with a
  // question).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // An empty poll must mean an empty queue: the frame rule renders on it.
  SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
  // The click that gives the window the focus is the player's click, as on
  // most desktops: SDL's X11 driver would drop a press that comes with the
  // focus, and the game asks for that click to go on from its pause.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A display that is named but does not answer may be a busy server that
  // turns connections away for a moment: it is asked a few times.
  const bool displayNamed = NamesADisplay();
  bool seen = false;
  for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
    if (attempt > 0) {
      SDL_Delay(200);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
      error_ = std::string("no display: ") + SDL_GetError();
    } else if (!HasRealDisplay()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
    } else {
      seen = true;
    }
    if (!displayNamed) {
      break;
    }
  }
  if (!seen) {
    return false;
  }
  error_.clear();
  const Uint32 first = SDL_RegisterEvents(3);
  if (first == static_cast<Uint32>(-1)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
    return false;
  }
  timerEvent_ = first;
  quitEvent_ = first + 1;
  wakeEvent_ = first + 2;
  translator_.SetTimerEventType(timerEvent_);
  startCounter_ = lastCounter_ = counter_();
  initialised_ = true;
  return true;
}

bool THostFramework::NamesADisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(name);
    if (value != nullptr && *value != '\0') {
      return true;
    }
  }
  return false;
}

bool THostFramework::HasRealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!IsUnseenDriver(driver) || (chosen != nullptr && *chosen != '\0')) {
    return true;
  }
  error_ = NamesADisplay()
               ? "no display: the display that DISPLAY or WAYLAND_DISPLAY names does not answer"
               : "no display: DISPLAY (X11) and WAYLAND_DISPLAY name no screen to show the game on";
  return false;
}

const char* THostFramework::LastError() const {
  return !error_.empty() ? error_.c_str() : window_.LastError();
}

bool THostFramework::CreateWindow(const char* title, bool coverDisplay) {
  if (!initialised_) {
    return false;
  }
  if (!window_.Create(title, kDefaultWidth, kDefaultHeight, coverDisplay)) {
    error_.clear();  // the window's own reason answers
    return false;
  }
  pointerPlaces_.Install(window_.Handle());
  return true;
}

bool THostFramework::WindowAndBufferSizes(TPoint& window, TPoint& buffer) {
  if (!window_.Exists()) {
    return false;
  }
  SDL_GetWindowSize(window_.Handle(), &window.x, &window.y);
  const TBackBufferDesc& backBuffer = device_.BackBuffer();
  buffer = TPoint(backBuffer.width, backBuffer.height);
  return window.x > 0 && window.y > 0 && buffer.x > 0 && buffer.y > 0;
}

void THostFramework::MapToBackBuffer(int32_t& x, int32_t& y) {
  TPoint window;
  TPoint buffer;
  if (WindowAndBufferSizes(window, buffer)) {
    const TRect shown = ShownRect(window.x, window.y);
    x = static_cast<int32_t>(static_cast<int64_t>(x - shown.left) * buffer.x / (shown.right - shown.left));
    y = static_cast<int32_t>(static_cast<int64_t>(y - shown.top) * buffer.y / (shown.bottom - shown.top));
  }
}

void THostFramework::MapToWindow(int32_t& x, int32_t& y) {
  TPoint window;
  TPoint buffer;
  if (WindowAndBufferSizes(window, buffer)) {
    const TRect shown = ShownRect(window.x, window.y);
    x = shown.left + static_cast<int32_t>(static_cast<int64_t>(x) * (shown.right - shown.left) / buffer.x);
    y = shown.top + static_cast<int32_t>(static_cast<int64_t>(y) * (shown.bottom - shown.top) / buffer.y);
  }
}

TRect THostFramework::ShownRect(int32_t areaWidth, int32_t areaHeight) const {
  if (settings_.stretched && !settings_.windowed) {
    return TRect(0, 0, areaWidth, areaHeight);
  }
  const TBackBufferDesc& buffer = device_.BackBuffer();
  return FitPicture(buffer.width, buffer.height, areaWidth, areaHeight);
}

TPoint THostFramework::CursorPosition() {
  TPoint point = window_.PointerPosition();
  MapToBackBuffer(point.x, point.y);
  return point;
}

bool THostFramework::PointerInWindow() const {
  return window_.PointerInside();
}

bool THostFramework::ApplyToWindowAndBuffer(TDeviceSettings& settings) {
  if (!window_.SetMode(settings.width, settings.height, !settings.windowed)) {
    if (settings.windowed || window_.IsFullScreen()) {
      return false;
    }
    // The display could not be covered: the window it fell back to serves.
    settings.windowed = true;
  }
  if (!device_.MakeBackBuffer(settings.width, settings.height, settings.samples)) {
    return false;
  }
  presentDue_ = true;
  // Vertical sync in full screen only, as the game expects of its display.
  device_.SetSwapInterval(settings.windowed ? 0 : 1);
  ReadRefreshRate();
  return true;
}

void THostFramework::ReadRefreshRate() {
  // A display that does not tell its rate is taken for the common 60 Hz.
  int rate = 60;
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_.Handle());
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    rate = mode.refresh_rate;
  }
  framePeriod_ = 1.0 / static_cast<double>(rate);
}

uint32_t THostFramework::FrameWaitMs() const {
  if (lastDrawCounter_ == 0 || !device_.Exists() || deviceLost_ || !active_ || paused_) {
    return 0;
  }
  const double since = static_cast<double>(counter_() - lastDrawCounter_) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
  if (since >= framePeriod_) {
    return 0;
  }
  // Rounded up: waking early would only come back for a fraction of a millisecond.
  return static_cast<uint32_t>((framePeriod_ - since) * 1000.0) + 1;
}

bool THostFramework::ChangeDevice(const TDeviceSettings& requested) {
  if (!window_.Exists()) {
    return false;
  }
  TDeviceSettings settings = requested;
  if (callbacks_.modifyDeviceSettings && !callbacks_.modifyDeviceSettings(settings)) {
    return false;
  }
  TCallbackScope scope(callbackDepth_);
  if (!device_.Exists()) {
    creationRequested_ = true;
    if (!device_.Create(window_.Handle())) {
      return false;
    }
    const TDeviceCaps& caps = device_.Caps();
    if (callbacks_.isDeviceAcceptable &&
        !callbacks_.isDeviceAcceptable(caps, TBackBufferFormat::X8R8G8B8,
                                       TBackBufferFormat::X8R8G8B8, settings.windowed)) {
      device_.Destroy();
      return false;
    }
    if (!ApplyToWindowAndBuffer(settings)) {
      device_.Destroy();
      return false;
    }
    settings_ = settings;
    deviceLost_ = false;
    if (callbacks_.deviceCreated) {
      callbacks_.deviceCreated(device_.BackBuffer());
    }
    if (callbacks_.deviceReset) {
      callbacks_.deviceReset(device_.BackBuffer());
    }
    return true;
  }
  // A device in use is released before the change and reset after it; a
  // device already lost was reported lost when it was lost.
  if (!deviceLost_ || pendingLostReport_) {
    deviceLost_ = true;
    pendingLostReport_ = false;
    if (callbacks_.deviceLost) {
      callbacks_.deviceLost();
    }
  }
  if (!ApplyToWindowAndBuffer(settings)) {
    // Stay lost: the frame step puts the previous settings back.
    return false;
  }
  settings_ = settings;
  deviceLost_ = false;
  if (callbacks_.deviceReset) {
    callbacks_.deviceReset(device_.BackBuffer());
  }
  return true;
}

void THostFramework::SetDeviceLost() {
  if (!device_.Exists() || deviceLost_) {
    return;
  }
  deviceLost_ = true;
  pendingLostReport_ = true;
  if (callbacks_.deviceLostNotice) {
    callbacks_.deviceLostNotice();
  }
}

bool THostFramework::ResetDevice() {
  TCallbackScope scope(callbackDepth_);
  if (pendingLostReport_) {
    pendingLostReport_ = false;
    if (callbacks_.deviceLost) {
      callbacks_.deviceLost();
    }
  }
  if (!ApplyToWindowAndBuffer(settings_)) {
    return false;
  }
  deviceLost_ = false;
  if (callbacks_.deviceReset) {
    callbacks_.deviceReset(device_.BackBuffer());
  }
  return true;
}

void THostFramework::DestroyDevice() {
  if (!device_.Exists()) {
    return;
  }
  TCallbackScope scope(callbackDepth_);
  if (!deviceLost_ || pendingLostReport_) {
    if (callbacks_.deviceLost) {
      callbacks_.deviceLost();
    }
  }
  pendingLostReport_ = false;
  if (callbacks_.deviceDestroyed) {
    callbacks_.deviceDestroyed();
  }
  device_.Destroy();
  deviceLost_ = false;
}

void THostFramework::FrameStep() {
  if (device_.Exists() && deviceLost_ && !ResetDevice()) {
    sleep_(50);
    return;
  }
  if (!device_.Exists() || !active_) {
    if (device_.Exists() && callbacks_.inactiveStep) {
      callbacks_.inactiveStep();
    }
    if (std::exchange(backgroundFrameOwed_, false) && device_.Exists() && !deviceLost_ && !paused_) {
      MoveAndRenderFrame();
      return;
    }
    // A window uncovered or shown again while the game is in the background
    // shows its last picture again (the back buffer still holds it); else
    // it stays black until the game is active.
    if (device_.Exists() && !deviceLost_ && presentDue_ && framesRendered_ > 0) {
      PresentFrame();
    }
    sleep_(50);
    return;
  }
  if (paused_) {
    sleep_(50);
  }
  MoveAndRenderFrame();
}

void THostFramework::MoveAndRenderFrame() {
  const uint64_t now = paused_ ? pauseCounter_ : counter_();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const double time = static_cast<double>(now - startCounter_) / frequency;
  const float elapsed = static_cast<float>(static_cast<double>(now - lastCounter_) / frequency);
  lastCounter_ = now;
  lastDrawCounter_ = counter_();
  device_.BindBackBuffer();
  if (callbacks_.frameMove) {
    callbacks_.frameMove(time, elapsed);
  }
  // The frame-move may have changed or lost the device (a display change).
  // While paused nothing moves, but the picture is still drawn (at the
  // paused pace): the pause must show, and after a display switch the
  // pictures that the new device loads again must come back into it.
  if (!device_.Exists() || deviceLost_) {
    return;
  }
  keepShownPicture_ = false;
  if (callbacks_.frameRender) {
    callbacks_.frameRender(time, elapsed);
  }
  if (keepShownPicture_ && !presentDue_) {
    ++framesRendered_;
    return;
  }
  if (!PresentFrame()) {
    return;
  }
  ++framesRendered_;
}

bool THostFramework::PresentFrame() {
  presentDue_ = false;
  const TPoint drawable = window_.DrawableSize();
  if (!device_.Present(drawable.x, drawable.y, ShownRect(drawable.x, drawable.y))) {
    SetDeviceLost();
    return false;
  }
  return true;
}

void THostFramework::TogglePause() {
  const uint64_t now = counter_();
  if (!paused_) {
    pauseCounter_ = now;
  } else {
    // The paused span is no frame time: the clock goes on from where it stopped.
    startCounter_ += now - pauseCounter_;
    lastCounter_ += now - pauseCounter_;
  }
  paused_ = !paused_;
  // The game's time stands with the frame time.
  HoldEngineTime(TTimeHold::PauseKey, paused_);
  if (callbacks_.pauseChanged) {
    callbacks_.pauseChanged();
  }
}

bool THostFramework::HasPendingEvents() const {
  SDL_PumpEvents();
  // The X server's own events (where a filter set later lets them through)
  // have told what they had to tell on their way in.
  SDL_FlushEvent(SDL_SYSWMEVENT);
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

bool THostFramework::RunPass() {
  // A desktop logout or Ctrl+C ends the program without asking: the loop
  // ends as on a quit message, and the shutdown that follows saves and
  // lets go of the lock. Every pass looks, and no pass waits long (the
  // frame step sleeps at most 50 ms).
  if (const int signalNumber = signals_.Received(); signalNumber != 0) {
    endingSignal_ = signalNumber;
    exitCode_ = 0;
    return false;
  }
  SDL_Event event;
  bool taken = SDL_PollEvent(&event) != 0;
  while (taken && event.type == SDL_SYSWMEVENT) {
    taken = SDL_PollEvent(&event) != 0;
  }
  if (!taken) {
    // Once the news of the window has all been taken (a move and a resize
    // come together), the game hears where the pointer stands, once.
    if (pointerDue_ && active_ && !paused_ && device_.Exists() && !deviceLost_) {
      ReportPointer();
    }
    // Every message SDL had has been taken: a focus asked for and not come
    // meanwhile is not coming.
    if ((!awaitingFocus_.empty() || waitOverflowed_) && SDL_GetTicks() - awaitingSinceMs_ > kFocusWaitMs) {
      GiveUpAwaitingFocus();
    }
    // The rest of the frame is waited out before the frame of the empty
    // queue; messages that come meanwhile are taken on the next pass.
    if (const uint32_t waitMs = FrameWaitMs(); waitMs > 0) {
      sleep_(waitMs);
    }
    translator_.PollHover(SDL_GetTicks());
    frameRule_.OnQueueEmpty();
    FrameStep();
    return true;
  }
  if (event.type == quitEvent_) {
    exitCode_ = event.user.code;
    return false;
  }
  if (event.type == wakeEvent_) {
    if (callbacks_.wake) {
      callbacks_.wake();
    }
    if (frameRule_.OnMessage(false)) {
      FrameStep();
    }
    return true;
  }
  if (event.type == SDL_WINDOWEVENT) {
    // Shown, exposed, resized, moved: the window may have lost its picture.
    presentDue_ = true;
    // Shown again after it was hidden or minimised, the game heard nothing
    // of the hand meanwhile. Moved or resized under a still pointer (as it
    // opens, or once a display switch has taken effect: the switch itself
    // may read the pointer against the window's old place), the pointer
    // stands elsewhere on the game's picture with no move to say so.
    switch (event.window.event) {
      case SDL_WINDOWEVENT_HIDDEN:
      case SDL_WINDOWEVENT_MINIMIZED:
        hidden_ = true;
        break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
        pointerDue_ = pointerDue_ || std::exchange(hidden_, false);
        break;
      case SDL_WINDOWEVENT_MOVED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        pointerDue_ = true;
        break;
      default:
        break;
    }
  }
  const bool isTimer = event.type == timerEvent_;
  if (isTimer) {
    timerPending_ = false;
  }
  if (!active_ && (IsPlayerInput(event) || IsCloseRequest(event)) && AwaitFocus(event)) {
    if (frameRule_.OnMessage(false)) {
      FrameStep();
    }
    return true;
  }
  Dispatch(event);
  // The focus is back: what the player did meanwhile to bring it reaches
  // the game now, after the return (a click goes on from the game's pause).
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
    FocusCameBack();
  }
  if (frameRule_.OnMessage(isTimer)) {
    FrameStep();
  }
  return true;
}

bool THostFramework::AwaitFocus(const SDL_Event& event) {
  // A click on the window while another program has the focus asks for the
  // focus, as a window manager gives it on a click: the game goes on only
  // where the player sees it. Until the focus comes, what the player does
  // waits (so much of it at most), then reaches the game after the return.
  constexpr size_t kMostAwaiting = 256;
  if (awaitingFocus_.empty() && !waitOverflowed_ && (event.type == SDL_MOUSEMOTION || IsCloseRequest(event))) {
    // A bare move shows nothing the game does; the next picture shows
    // where it went. A close reaches a game in the background at once,
    // unless input that came before it waits (it waits behind that).
    return false;
  }
  if (event.type == SDL_MOUSEBUTTONDOWN && window_.HasKeyboardFocus()) {
    // The window has the focus already (only its news is still to come):
    // the game hears it is back, then what waited, then the click.
    SDL_Event gained{};
    gained.type = SDL_WINDOWEVENT;
    gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    gained.window.windowID = event.button.windowID;
    translator_.Translate(gained);
    if (active_) {
      FocusCameBack();
      return false;
    }
  }
  if (!waitOverflowed_ && awaitingFocus_.size() >= kMostAwaiting) {
    // Too much to keep: the whole wait is given up, so that the game never
    // hears a press whose release was dropped, nor the rest of what the
    // player did without its start. The focus asked for may still come.
    GiveUpAwaitingFocus();
    waitOverflowed_ = true;
    focusAsked_ = true;
  }
  if (waitOverflowed_) {
    if (IsCloseRequest(event)) {
      return false;
    }
    heldInput_.HeldBack(event);
    return true;
  }
  if (awaitingFocus_.empty()) {
    awaitingSinceMs_ = SDL_GetTicks();
  }
  if (event.type == SDL_MOUSEMOTION && !awaitingFocus_.empty() && awaitingFocus_.back().type == SDL_MOUSEMOTION) {
    // Moves in a row tell no more than the last of them, which stands for
    // them all: however long the hand moves, what it pressed and let go
    // keeps its place in the wait.
    SDL_Event& last = awaitingFocus_.back();
    const Sint32 xrel = last.motion.xrel + event.motion.xrel;
    const Sint32 yrel = last.motion.yrel + event.motion.yrel;
    last = event;
    last.motion.xrel = xrel;
    last.motion.yrel = yrel;
    return true;
  }
  if (event.type == SDL_MOUSEBUTTONDOWN && !std::exchange(focusAsked_, true)) {
    // The wait is the focus's from here, whatever waited before.
    awaitingSinceMs_ = SDL_GetTicks();
    window_.AskForFocus();
  }
  awaitingFocus_.push_back(event);
  return true;
}

void THostFramework::FocusCameBack() {
  focusAsked_ = false;
  waitOverflowed_ = false;
  // The moves made while the focus was away went to the game's pause: once
  // it knows it is back, it hears where the pointer stands, so that what
  // the hand does next (the click that brought the focus) acts there. The
  // Pause key's pause, if it holds, tells it as it ends.
  if (paused_) {
    pointerDue_ = true;
  } else {
    ReportPointer();
  }
  for (const SDL_Event& held : std::exchange(awaitingFocus_, {})) {
    Dispatch(held);
  }
}

void THostFramework::GiveUpAwaitingFocus() {
  // The focus did not come (a server that turned the request down, or a
  // desktop that gives it otherwise): the game stays paused, and what
  // waited is dropped as input during the Pause key's pause is.
  focusAsked_ = false;
  waitOverflowed_ = false;
  for (const SDL_Event& held : std::exchange(awaitingFocus_, {})) {
    if (IsCloseRequest(held)) {
      Dispatch(held);
    } else {
      heldInput_.HeldBack(held);
    }
  }
}

void THostFramework::ReportPointer() {
  pointerDue_ = false;
  if (!window_.Exists() || !window_.PointerInside()) {
    // Outside, the game heard the pointer leave.
    return;
  }
  const TPoint at = window_.PointerPosition();
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.windowID = SDL_GetWindowID(window_.Handle());
  move.motion.timestamp = SDL_GetTicks();
  move.motion.x = at.x;
  move.motion.y = at.y;
  heldInput_.Delivered(move);
  translator_.Translate(move);
}

void THostFramework::Dispatch(const SDL_Event& event) {
  // While paused the player's input does not reach the game, but for the
  // Pause key that ends the pause and the display's own switch.
  const bool dropped = paused_ && IsPlayerInput(event) && !IsPauseKey(event) && !IsDisplaySwitch(event);
  // A hot key; the game is told of the key after the pause has changed, so
  // it finds the pause as it now stands.
  bool resumed = false;
  if (pauseHotKey_ && event.type == SDL_KEYDOWN && event.key.repeat == 0 && IsPauseKey(event)) {
    TogglePause();
    resumed = !paused_;
  }
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    LetGoOfHeldInput();
  }
  // After the pause, what belongs to a press made during it is dropped as
  // that press was: the game never saw it go down.
  if (dropped) {
    heldInput_.HeldBack(event);
  } else if (paused_ || !heldInput_.OfUnseenPress(event)) {
    heldInput_.Delivered(event);
    translator_.Translate(event);
  }
  // What was let go during the pause is let go for the game now: after the
  // key, whose dialog has gone, so the windows that took the press get the
  // release, and where the game's pointer stood, so the press ends where it
  // was made and no later move of the bare pointer drags.
  if (resumed) {
    for (const SDL_Event& release : heldInput_.TakeReleases()) {
      heldInput_.Delivered(release);
      translator_.Translate(release);
    }
    // The game heard nothing of the hand during the pause: it hears where
    // the pointer is now, a bare move after those releases, so the next
    // click acts under the hand and nothing is dragged.
    ReportPointer();
  }
}

void THostFramework::LetGoOfHeldInput() {
  // Before the game hears of the loss (and opens its pause over the windows
  // that hold a press): the window may never hear the releases, and a drag
  // or a held button must not outlast it. The pointer leaves the game
  // first, so that a button held down lets go without its click; a slider
  // lets go of its knob where it stands.
  bool left = false;
  for (const SDL_Event& release : heldInput_.LetGoOfAll()) {
    if (release.type == SDL_MOUSEBUTTONUP && !std::exchange(left, true)) {
      translator_.SendLeave();
    }
    translator_.Translate(release);
  }
  // Only the presses the program took: one SDL has read but the program
  // not yet (the click that brings the window back) is still to come, and
  // SDL's record of its button is that press's, even where the game held
  // the same button before.
  window_.ReleaseButtonsSdlHolds(heldInput_.PressedButtons() & ~ButtonsPressedInQueue());
}

uint32_t THostFramework::ButtonsPressedInQueue() {
  // The queue's button events in order: the last one of a button tells
  // whether a press of it is still to come. Only so many are looked at; a
  // button beyond them counts as not pressed there.
  constexpr int kLooked = 64;
  SDL_Event events[kLooked];
  const int count = SDL_PeepEvents(events, kLooked, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
  uint32_t pressed = 0;
  for (int i = 0; i < count; ++i) {
    const Uint8 button = events[i].button.button;
    if (button == 0 || button > 32) {
      continue;
    }
    if (events[i].type == SDL_MOUSEBUTTONDOWN) {
      pressed |= SDL_BUTTON(button);
    } else {
      pressed &= ~SDL_BUTTON(button);
    }
  }
  return pressed;
}

int32_t THostFramework::FailLoop(int32_t code) {
  if (exitCode_ == 0 || exitCode_ == 10) {
    exitCode_ = 1;
  }
  running_ = false;
  return code;
}

int32_t THostFramework::MainLoop() {
  if (running_ || callbackDepth_ > 0) {
    return kFail;
  }
  running_ = true;
  if (!device_.Exists()) {
    if (creationRequested_) {
      return FailLoop(kFail);
    }
    if (!window_.Exists() && !CreateWindow("")) {
      return FailLoop(kFail);
    }
    TDeviceSettings defaults;
    if (!ChangeDevice(defaults)) {
      return FailLoop(kFail);
    }
  }
  if (!initialised_ || !window_.Exists() || !device_.Exists()) {
    return FailLoop(kFail);
  }
  while (RunPass()) {
  }
  running_ = false;
  return 0;
}

void THostFramework::PostQuit(int32_t exitCode) {
  if (!initialised_) {
    exitCode_ = exitCode;
    return;
  }
  SDL_Event event;
  SDL_zero(event);
  event.type = quitEvent_;
  event.user.code = exitCode;
  SDL_PushEvent(&event);
}

void THostFramework::WakeMainLoop() {
  if (!initialised_) {
    return;
  }
  SDL_Event event;
  SDL_zero(event);
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

Uint32 THostFramework::OnTimer(Uint32 interval, void* data) {
  // Runs on SDL's timer thread. Like a window timer, at most one tick
  // waits in the queue: a slow frame does not pile them up.
  auto* framework = static_cast<THostFramework*>(data);
  if (!framework->timerPending_.exchange(true)) {
    SDL_Event event;
    SDL_zero(event);
    event.type = framework->timerEvent_;
    SDL_PushEvent(&event);
  }
  return interval;
}

void THostFramework::StartTimer(uint32_t periodMs) {
  StopTimer();
  if (initialised_) {
    timer_ = SDL_AddTimer(periodMs, &THostFramework::OnTimer, this);
  }
}

void THostFramework::StopTimer() {
  if (timer_ != 0) {
    SDL_RemoveTimer(timer_);
    timer_ = 0;
  }
}

void THostFramework::Shutdown(int32_t exitCode) {
  // The game's time is not left standing for whatever runs after.
  if (paused_) {
    TogglePause();
  }
  if (!window_.Exists() && !device_.Exists()) {
    return;
  }
  pointerPlaces_.Uninstall();
  if (callbacks_.shutdownNotice) {
    callbacks_.shutdownNotice();
  }
  exitCode_ = exitCode;
  StopTimer();
  DestroyDevice();
  window_.Destroy();
}

}  // namespace RE50
