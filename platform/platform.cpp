/*
 * The SDL and POSIX side of the platform: the process-wide command line and window class name,
 * folder lookup, and the building, wiring and teardown of TPlatform. FixCurrentDirectory must run
 * first, because it writes the "exepath", "programdir" and "startupdir" settings that the
 * constructor reads back. The constructor may end the process when another copy holds the
 * single-instance lock. SetupDirectories later replaces the program-folder defaults with the
 * system folders. RegisterFrameworkCallbacks routes the framework's device, frame and message
 * callbacks into TPlatform before MainLoop runs them, and the destructor undoes the service host
 * and config hook the constructor installed.
 */
#include "platform/platform.h"

#include <SDL.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files/special_folders.h"
#include "core/log/log.h"
#include "core/services/service_host.h"
#include "core/settings/settings.h"
#include "platform/platform_host_parts.h"

namespace RE50 {

namespace {

// Process-wide: kept by the platform for the rest of the program.
TString gCommandLine;
// Set once by the constructor to the lock name with "_WNDCLASS" appended.
TString gWindowClassName;

// The text of the executable's path.
TString ReadExecutablePath() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so only the returned length is used; a path that fills the
  // buffer is cut to PATH_MAX - 1 bytes.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) {
    return TString();
  }
  return TString::FromBytes(buffer, static_cast<size_t>(length));
}

TString CurrentDirectory() {
  char buffer[PATH_MAX];
  // Fails when the path does not fit the buffer, among other cases; the caller then gets an empty
  // string.
  if (getcwd(buffer, sizeof(buffer)) == nullptr) {
    return TString();
  }
  return TString(buffer);
}

// The value of "-wd=": quoted up to the closing quote, else up to a blank.
bool WorkingDirectorySwitch(TString& value) {
  // Takes the first "-wd=" anywhere in the command line. For example, `-wd="/a b" -x` gives "/a
  // b", `-wd=/tmp -x` gives "/tmp", and a quote with no closing quote takes the rest of the line.
  const char* found = std::strstr(gCommandLine.CStr(), "-wd=");
  if (found == nullptr) {
    return false;
  }
  const char* start = found + 4;
  const char* end = nullptr;
  if (*start == '"') {
    ++start;
    end = std::strchr(start, '"');
  } else {
    end = std::strchr(start, ' ');
  }
  const size_t length = end != nullptr ? static_cast<size_t>(end - start) : std::strlen(start);
  value = TString::FromBytes(start, length);
  return true;
}

void RemoveTrailingSlash(TString& folder) {
  // Removes one slash only, so "a//" becomes "a/".
  if (folder.NotEmpty() && folder.CharAt(-1) == '/') {
    folder.Erase(-1, 1);
  }
}

}  // namespace

TString GetCommandLineText() {
  return gCommandLine;
}

bool IsPortalHostMode() {
  return std::strstr(gCommandLine.CStr(), "-hx=") != nullptr;
}

TString GetWindowClassName() {
  return gWindowClassName;
}

void FixCurrentDirectory() {
  const TString exe = ReadExecutablePath();
  SetConfig("exepath", exe);
  // The slash is kept, so "/opt/game/run" gives "/opt/game/". With no slash the folder is empty
  // and the chdir below is skipped.
  const int32_t slash = exe.Find('/', kBackward);
  const TString programDir = slash >= 0 ? exe.Substring(0, slash + 1) : TString();
  SetConfig("programdir", programDir);
  // This is read before the chdir, so it records the folder the program was started from.
  const TString startup = CurrentDirectory();
  if (programDir.NotEmpty() && chdir(programDir.CStr()) != 0) {
    LogWrite(TString::Format("ERROR: cannot change to the program folder %s", programDir.CStr()));
  }
  SetConfig("startupdir", startup);
}

TString GetSpecialFolder(int32_t folderId, const TString& name) {
  char buffer[PATH_MAX];
  int result = -1;
  // Id 35 asks for the all-users folder and 26 for the per-user one. Any other id, or a helper
  // that does not return 0, gives an empty string.
  if (folderId == 26 || folderId == 35) {
    result = GetAppDataFolder(folderId == 35, name.CStr(), buffer, sizeof(buffer));
  } else if (folderId == 0) {
    result = GetDesktopFolder(buffer, sizeof(buffer));
  }
  return result == 0 ? TString(buffer) : TString();
}

TPlatform::TPlatform(const char* commandLine, int32_t showCommandValue, bool allowMultipleInstances)
    : host_(std::make_unique<THostParts>()) {
  showCommand = showCommandValue;
  gCommandLine = TString(commandLine != nullptr ? commandLine : "");

  // If the framework or the display query fails, the screen size stays 0 by 0.
  if (host_->framework.Init()) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      screenWidth = mode.w;
      screenHeight = mode.h;
    }
  }

  // These are empty unless FixCurrentDirectory ran before this constructor.
  programFolder = GetConfig("programdir", "");
  exePath = GetConfig("exepath", "");
  startupFolder = GetConfig("startupdir", "");

  // The lock and the window class are named after the program's path, so
  // copies installed in two places run side by side.
  const TString path = exePath.NotEmpty() ? exePath : ReadExecutablePath();
  const TString name = TSingleInstance::NameFromPath(path);
  gWindowClassName = name + "_WNDCLASS";
  if (!allowMultipleInstances) {
    // The lock is no file of the player's: it goes to the session's runtime
    // folder, else beside the game's data, never loose in the home folder.
    TString dataFolder = GetSpecialFolder(26, GetConfig("gamename", "Lumeris Application"));
    RemoveTrailingSlash(dataFolder);
    const TSingleInstance::TResult result = host_->instanceGuard.AcquireWithFallback(dataFolder, name);
    // std::exit does not unwind, so this half-built object is never destroyed.
    if (result == TSingleInstance::TResult::Second) {
      TSingleInstance::AskToRaise(name);
      std::exit(0);
    }
    if (result == TSingleInstance::TResult::Failed) {
      // The log is not open yet: the line waits for it (LogInstanceGuard),
      // and goes to the terminal now in case it never opens.
      instanceGuardProblem_ = TString::Format(
          "ERROR: no single-instance lock (%s): a second copy of the game could run on the same player files",
          host_->instanceGuard.LastError().CStr());
      std::fprintf(stderr, "%s\n", instanceGuardProblem_.CStr());
    }
  }

  // This depends on the trailing slash of programFolder. An empty one gives the relative
  // "assets/".
  assetsFolder = programFolder + "assets/";
  startTime = StartEngineTimer();
  timerOffset = 0;
  // These stay the program folder until SetupDirectories, and stay so for an embedded game that is
  // not in portal host mode.
  userDataFolder = programFolder;
  commonDataFolder = programFolder;
  desktopFolder = programFolder;
#ifdef RE50_VERSION_TEXT
  version = RE50_VERSION_TEXT;
#endif
  // A program built without a version stamp of its own goes by the version
  // its settings file gives.
  if (version.IsEmpty()) {
    version = GetConfig("version", "");
  }
  internalName = GetConfig("internalname", "LumerisGame");
  gameName = GetConfig("gamename", "Lumeris Application");

  // The lambda captures this, so the destructor must unregister the service host before the object
  // goes.
  host_->serviceHost.gameOrigin = [this] { return GetLetterboxOffset(); };
  SetServiceHost(&host_->serviceHost);
  SetConfigChangedHook([this](const TString& key, const TString& value) {
    OnConfigChanged(key, value);
  });
}

TPlatform::~TPlatform() {
  // The hook goes first, so no settings change can reach a TPlatform that is being destroyed.
  SetConfigChangedHook(nullptr);
  TServiceHost* previous = SetServiceHost(nullptr);
  // Our host is restored only if it was not the one installed, so another host that replaced it
  // stays in place.
  if (previous != &host_->serviceHost) {
    SetServiceHost(previous);
  }
  host_->framework.Shutdown(host_->framework.ExitCode());
  cursorTexture.reset();
  systemCursor.reset();
  host_->instanceGuard.Release();
  events.clear();
}

THostFramework& TPlatform::Framework() {
  return host_->framework;
}

int32_t TPlatform::ExitCode() const {
  return host_->framework.ExitCode();
}

void TPlatform::SetGameCallbacks(TGameDrawCallback drawCallback,
                                 TGameUpdateCallback updateCallback,
                                 TGameEventCallback eventCallback,
                                 TGameShutdownCallback shutdownCallback) {
  draw = drawCallback;
  update = updateCallback;
  event = eventCallback;
  shutdown = shutdownCallback;
}

bool TPlatform::SetHostWindow(uintptr_t handle) {
  hostWindow = handle;
  embedded = true;
  // The handle is used as an int socket number. A larger value fails, but embedded and hostWindow
  // are already set by then.
  if (handle > static_cast<uintptr_t>(INT_MAX)) {
    return false;
  }
  THostFramework& framework = host_->framework;
  // The socket's reader only wakes the main loop. Its numbers are taken on the main thread by the
  // wake callback.
  return host_->portal.Open(static_cast<int>(handle), [&framework] { framework.WakeMainLoop(); });
}

void TPlatform::PostHostMessage(uint32_t wParam, uint32_t lParam) {
  host_->portal.Send(TPortalSocket::kMessage, wParam, lParam);
}

void TPlatform::ReleaseMouseCapture() {
  host_->framework.Window().ReleaseMouseCapture();
}

void TPlatform::ShowArrowCursor() {
  host_->framework.Window().ShowArrowCursor();
}

void TPlatform::RestoreCursorImage() {
  host_->framework.Window().RestoreCursorImage();
}

void TPlatform::SetupDirectories(const TString& gameNameText) {
  if (!embedded || IsPortalHostMode()) {
    userDataFolder = GetSpecialFolder(26, gameNameText);
    commonDataFolder = GetSpecialFolder(35, gameNameText);
    // The all-users folder and the desktop both fall back to the user folder. Only the first two
    // folders lose a trailing slash.
    if (commonDataFolder.IsEmpty()) {
      commonDataFolder = userDataFolder;
    }
    desktopFolder = GetSpecialFolder(0, gameNameText);
    if (desktopFolder.IsEmpty()) {
      desktopFolder = userDataFolder;
    }
    RemoveTrailingSlash(userDataFolder);
    RemoveTrailingSlash(commonDataFolder);
  }
  TString workingDirectory;
  // This runs after the folders are set. A failed chdir is only logged and leaves the current
  // directory as it was.
  if (WorkingDirectorySwitch(workingDirectory)) {
    LogWrite(TString::Format("Switching current directory to: %s", workingDirectory.CStr()));
    if (chdir(workingDirectory.CStr()) != 0) {
      LogWrite(TString::Format("ERROR: cannot change to %s", workingDirectory.CStr()));
    }
  }
  SetConfig("userdata", userDataFolder);
  SetConfig("commondata", commonDataFolder);
  // "workingdir" is the assets folder, not the "-wd=" value.
  SetConfig("workingdir", assetsFolder);
}

void TPlatform::RegisterFrameworkCallbacks() {
  THostCallbacks callbacks;
  callbacks.isDeviceAcceptable = [this](const TDeviceCaps& caps, TBackBufferFormat adapter,
                                        TBackBufferFormat backBuffer, bool windowed) {
    // A device must pass both the static format check and the renderer's own check.
    return OnIsDeviceAcceptable(caps, adapter, backBuffer, windowed, hooks_.chooseTextureFormats) &&
           DeviceCanDraw();
  };
  // This is a static member, so a plain function pointer works here without a capture.
  callbacks.modifyDeviceSettings = &TPlatform::OnModifyDeviceSettings;
  callbacks.deviceCreated = [this](const TBackBufferDesc& desc) { OnDeviceCreated(desc); };
  callbacks.deviceReset = [this](const TBackBufferDesc& desc) { OnDeviceReset(desc); };
  callbacks.deviceLost = [this] { OnDeviceLost(); };
  callbacks.deviceDestroyed = [this] { OnDeviceDestroyed(); };
  callbacks.deviceLostNotice = [this] { OnDeviceLostHook(); };
  callbacks.frameMove = [this](double time, float elapsed) { OnFrameMove(time, elapsed); };
  callbacks.frameRender = [this](double time, float elapsed) { OnFrameRender(time, elapsed); };
  // A close from the desktop reaches a game in the background too (no
  // frame-move runs there to deliver it).
  callbacks.inactiveStep = [this] { DrainEvents(); };
  callbacks.message = [this](const THostMessage& message) { HandleHostMessage(message); };
  callbacks.shutdownNotice = [] { SetConfig("shutdown", "1"); };
  // A paused game is silent, as one in the background is.
  callbacks.pauseChanged = [this] { UpdateSoundMute(); };
  // The portal host's numbers, queued by the socket's reader, are handled
  // here on the main thread as the host's messages.
  callbacks.wake = [this] {
    // Each queued number becomes a HostUser message whose key is the number, handled in the order
    // it was queued.
    for (const int32_t number : host_->portal.TakeNumbers()) {
      THostMessage message;
      message.kind = THostMessageKind::HostUser;
      message.key = number;
      HandleHostMessage(message);
    }
  };
  host_->framework.SetCallbacks(std::move(callbacks));
}

int32_t TPlatform::MainLoop() {
  const int32_t result = host_->framework.MainLoop();
  // A signal is only logged, and the loop's result is returned unchanged.
  if (const int signalNumber = host_->framework.EndingSignal(); signalNumber != 0) {
    LogWrite(TString::Format("Signal %d (%s): ending the game", signalNumber, strsignal(signalNumber)));
  }
  return result;
}

void TPlatform::LogInstanceGuard() {
  if (instanceGuardProblem_.NotEmpty()) {
    LogWrite(instanceGuardProblem_);
  }
}

void TPlatform::PostQuit(int32_t exitCode) {
  host_->framework.PostQuit(exitCode);
}

void TPlatform::OnFrameMove(double, float elapsedSeconds) {
  // The pointer is reported once, on the first frame after the engine is ready, and the flag is
  // then cleared.
  if (pointerUnheard_ && EngineReady()) {
    pointerUnheard_ = false;
    host_->framework.ReportPointerSoon();
  }
  // Queued events reach the game before its update, and sound notifications come after the update.
  DrainEvents();
  if (hooks_.callGameUpdate) {
    hooks_.callGameUpdate(update, elapsedSeconds);
  }
  if (hooks_.deliverSoundNotifications) {
    hooks_.deliverSoundNotifications();
  }
}

}  // namespace RE50
