// The platform's display: modes, full screen and letterbox, the device
// callbacks, the cursor and the command-like settings.
#include <SDL_opengl.h>

#include <cstdio>

#include "core/log/dx_error_text.h"
#include "core/log/log.h"
#include "core/platform/display_math.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "platform/device_specs.h"
#include "platform/host/memory/process_heap.h"
#include "platform/platform_host_parts.h"

namespace RE50 {

namespace {

// The last pixel-shader version written to the log, so a device change that
// keeps the version does not repeat the line.
uint32_t gLoggedPixelShaderVersion = 0;
// Why the last device was turned down, for the message when none is left.
TString gLastDeviceFailure;

// The platform's display timer period: its ticks drive the frame rule.
constexpr uint32_t kDisplayTimerMs = 250;

// About a second of frames that drew nothing.
constexpr int32_t kFramesAtRestBeforeHeapRelease = 60;
// About a second of frames after the loads ended.
constexpr int32_t kFramesAfterLoadsBeforeHeapRelease = 60;

bool RejectDevice(const char* line) {
  LogWrite(line);
  gLastDeviceFailure = line;
  return false;
}

// A failure the game cannot go on from. There may be no window to tell the
// player in, so the line goes to the terminal as well as to the log.
void ReportFatal(const TString& line) {
  LogWrite(line);
  std::fprintf(stderr, "%s\n", line.CStr());
}

void LogDeviceError(uint32_t code, int line) {
  if (code == DxResult::kOutOfVideoMemory) {
    OnOutOfVideoMemory();
  }
  LogDxError(code, __FILE__, line);
}

}  // namespace

void TPlatform::SetDisplayMode(int32_t width, int32_t height, bool fullScreen, bool useLetterbox,
                               int32_t multisampleLevel) {
  gameWidth = deviceWidth = width;
  gameHeight = deviceHeight = height;
  letterbox = useLetterbox;
  THostWindow& window = host_->framework.Window();
  if (useLetterbox && fullScreen) {
    const TPoint desktop = window.DesktopSize();
    const TPoint device = LetterboxDeviceSize(width, height, desktop.x, desktop.y);
    deviceWidth = device.x;
    deviceHeight = device.y;
  }
  if (!window.Exists()) {
    const TString title = GetConfig("windowtitle", "Lumeris Application");
    if (!host_->framework.CreateWindow(title.CStr(), fullScreen)) {
      ReportFatal(TString::Format("ERROR: the window could not be made: %s",
                                  host_->framework.LastError()));
      // The loop, which cannot run without a window, ends with this code.
      host_->framework.SetExitCode(-1);
      host_->framework.PostQuit(-1);
      return;
    }
  }
  if (hooks_.setTargetSize) {
    hooks_.setTargetSize(width, height);
  }
  TDeviceSettings settings;
  settings.width = deviceWidth;
  settings.height = deviceHeight;
  settings.windowed = !fullScreen;
  // Without letterbox the back buffer keeps the game's size and is stretched
  // over the whole display, whatever its shape; with it the back buffer
  // takes the desktop's shape and shows the game area undistorted between
  // bars.
  settings.stretched = fullScreen && !useLetterbox;
  // Try the level asked for, then each lower one. Odd or negative levels
  // would never meet 0 on the way down, so the walk stops at or below it.
  gLastDeviceFailure = TString();
  for (int32_t level = multisampleLevel;; level -= 2) {
    settings.samples = MapMultisampleLevel(level);
    const bool made = host_->framework.ChangeDevice(settings);
    if ((made && host_->framework.Device().BackBuffer().samples == level) || level <= 0) {
      break;
    }
  }
  if (!host_->framework.Device().Exists()) {
    // No device at all: the game shuts down rather than wait at a window
    // that stays black.
    const char* reason = gLastDeviceFailure.NotEmpty() ? gLastDeviceFailure.CStr()
                                                       : host_->framework.Device().LastError();
    ReportFatal(TString::Format("ERROR: no graphics device the game can draw with: %s",
                                *reason != '\0' ? reason : "the device was turned down"));
    host_->framework.Shutdown(-1);
    return;
  }
  if (hooks_.resetRenderState) {
    hooks_.resetRenderState();
  }
  if (hooks_.setTargetSize) {
    hooks_.setTargetSize(width, height);
  }
  if (host_->framework.Device().Exists()) {
    deviceWidth = host_->framework.Device().BackBuffer().width;
    deviceHeight = host_->framework.Device().BackBuffer().height;
  }
  host_->framework.StartTimer(kDisplayTimerMs);
  // The pointer stays where it stood on the desktop, which is another place
  // of the new picture, or off a window that shrank from under it: the game
  // hears of it at once, not at the next move.
  if (host_->framework.PointerInWindow()) {
    PostEvent(kEventMouseMove, 0, -1, TPoint(kCursorNow, kCursorNow), true);
  } else {
    PostEvent(kEventMouseLeave, 0, 0, TPoint(kCursorNow, kCursorNow), true);
  }
}

void TPlatform::ApplyDisplay(int32_t width, int32_t height, bool fullScreen, bool useLetterbox,
                             int32_t multisampleLevel) {
  if (hooks_.applyDisplay) {
    hooks_.applyDisplay(width, height, fullScreen, useLetterbox, multisampleLevel);
  } else {
    SetDisplayMode(width, height, fullScreen, useLetterbox, multisampleLevel);
  }
}

void TPlatform::GetDisplayMode(int32_t* width, int32_t* height, bool* fullScreen,
                               bool* useLetterbox, int32_t* multisampleLevel) {
  if (width != nullptr) {
    *width = gameWidth;
  }
  if (height != nullptr) {
    *height = gameHeight;
  }
  if (fullScreen != nullptr) {
    *fullScreen = IsFullscreen();
  }
  if (useLetterbox != nullptr) {
    *useLetterbox = letterbox;
  }
  if (multisampleLevel != nullptr) {
    *multisampleLevel = MapMultisampleLevel(host_->framework.Device().BackBuffer().samples);
  }
}

bool TPlatform::IsFullscreen() {
  if (IsPortalHostMode()) {
    return false;
  }
  return host_->framework.Device().Exists() && !host_->framework.IsWindowed();
}

bool TPlatform::SetFullscreen(bool fullScreen) {
  if (fullScreen) {
    ApplyDisplay(gameWidth, gameHeight, true, letterbox, 0);
    return true;
  }
  if (!WindowFitsDesktop()) {
    // Told in the log: otherwise the player's switch seems to do nothing.
    const TPoint room = host_->framework.Window().DesktopClientRoom();
    LogWrite(TString::Format("A %dx%d window does not fit the desktop's %dx%d: the display stays full screen.",
                             gameWidth, gameHeight, room.x, room.y));
    return false;
  }
  deviceWidth = gameWidth;
  deviceHeight = gameHeight;
  ApplyDisplay(gameWidth, gameHeight, false, letterbox, 0);
  return true;
}

bool TPlatform::SetLetterbox(bool useLetterbox) {
  letterbox = useLetterbox;
  if (IsFullscreen()) {
    ApplyDisplay(gameWidth, gameHeight, true, useLetterbox, 0);
  }
  return true;
}

bool TPlatform::WindowFitsDesktop() {
  const TPoint room = host_->framework.Window().DesktopClientRoom();
  return gameWidth < room.x && gameHeight < room.y;
}

void TPlatform::SetDialogBoxMode(bool on) {
  // Dialog-box mode lets child windows show over a full-screen device; this
  // layer has no child windows, so only the request is recorded.
  dialogBoxMode = on;
  if (!on) {
    dialogBoxOff = true;
  }
}

void TPlatform::ShowHardwareCursor(bool shown) {
  if (shown == cursorShown) {
    return;
  }
  cursorShown = shown;
  host_->framework.Window().ShowCursor(shown);
}

void TPlatform::SetCursor(std::shared_ptr<TTexture> texture, int32_t hotSpotX, int32_t hotSpotY) {
  if (!texture) {
    if (!systemCursor && hooks_.loadSystemCursor) {
      systemCursor = hooks_.loadSystemCursor();
    }
    texture = systemCursor;
    hotSpotX = 1;
    hotSpotY = 1;
  }
  cursorTexture = texture;
  cursorHotSpotX = hotSpotX;
  cursorHotSpotY = hotSpotY;
  if (hooks_.setDeviceCursor) {
    hooks_.setDeviceCursor(texture, hotSpotX, hotSpotY);
  }
  host_->framework.Window().ShowCursor(cursorShown);
}

bool TPlatform::GetViewportScale(float& scale) const {
  scale = viewportScale;
  return embedded;
}

void TPlatform::OnConfigChanged(const TString& key, const TString& value) {
  if (key == "memorymax") {
    SetLogDirectory(TString::Format("__MEMORYMAX__=%d", value.ToInt()));
  } else if (key == "fps") {
    if (hooks_.setRendererOption) {
      hooks_.setRendererOption(key, value);
    }
  } else if (key == "viewportscale") {
    viewportScale = value.ToFloat();
  } else if (key == "collectspecs") {
    // In place of running the system's diagnostic tool: the same file,
    // written at once from OpenGL and /proc.
    WriteSystemDiagnostics(value + "/dxdiag.xml",
                           host_->framework.Device().Exists() ? &host_->framework.Device().Caps() : nullptr);
  } else if (key == "getspecs") {
    SetConfig("specs", GetDeviceSpecs(host_->framework.Device().Exists() ? &host_->framework.Device().Caps()
                                                                   : nullptr));
  } else if (key == "collectdxspecs" || key == "stopdxspecs") {
    if (hooks_.resourceQuery) {
      hooks_.resourceQuery(key == "collectdxspecs");
    }
  } else if (key == "dumpdxspecs") {
    if (hooks_.reportResourceStats) {
      hooks_.reportResourceStats();
    }
  }
}

bool TPlatform::OnIsDeviceAcceptable(const TDeviceCaps& caps, TBackBufferFormat,
                                     TBackBufferFormat backBufferFormat, bool,
                                     const std::function<bool(const TDeviceCaps&)>& chooseFormats) {
  if (!IsEnabled("disablealphatest") && !caps.alphaCompareGreaterEqual) {
    return RejectDevice("Device failed: No support for alpha test D3DCMP_GREATEREQUAL");
  }
  if (chooseFormats && !chooseFormats(caps)) {
    return false;
  }
  if (!caps.postPixelShaderBlending) {
    return RejectDevice("Device failed: No support for alpha blending.");
  }
  if (!caps.wrapAndMip) {
    return RejectDevice("Device failed: No support for texture wrapping and mipmapping.");
  }
  if (!caps.renderTargetTextures) {
    return RejectDevice("Device failed: No support for render target textures.");
  }
  if (!caps.dynamicTextures) {
    return RejectDevice("Device failed: No support for dynamic textures.");
  }
  if (caps.pixelShaderVersion != gLoggedPixelShaderVersion) {
    LogWrite(TString::Format("Pixel Shader Version: %x", caps.pixelShaderVersion));
    gLoggedPixelShaderVersion = caps.pixelShaderVersion;
  }
  if (IsEnabled("needshaders")) {
    if (caps.pixelShaderVersion < PixelShaderVersion(1, 4)) {
      return RejectDevice("Device failed: No support for pixel shader 1.4.");
    }
    if (caps.vertexShaderVersion < VertexShaderVersion(1, 1)) {
      return RejectDevice("Device failed: No support for vertex shader 1.1.");
    }
  }
  return backBufferFormat == TBackBufferFormat::X8R8G8B8;
}

bool TPlatform::DeviceCanDraw() {
  if (!hooks_.whyDeviceCannotDraw) {
    return true;
  }
  const TString problem = hooks_.whyDeviceCannotDraw();
  if (problem.IsEmpty()) {
    return true;
  }
  return RejectDevice(TString::Format("Device failed: %s.", problem.CStr()).CStr());
}

bool TPlatform::OnModifyDeviceSettings(TDeviceSettings& settings) {
  // The loader thread makes textures while the main thread draws.
  settings.multithreaded = true;
  if (settings.samples == 0) {
    settings.lockableBackBuffer = true;
  }
  return true;
}

void TPlatform::OnDeviceCreated(const TBackBufferDesc&) {
  if (hooks_.chooseTextureFormats) {
    hooks_.chooseTextureFormats(host_->framework.Device().Caps());
  }
  if (hooks_.deviceEvent) {
    hooks_.deviceEvent(kDeviceCreated);
  }
}

void TPlatform::OnDeviceReset(const TBackBufferDesc&) {
  if (hooks_.abortLoads) {
    hooks_.abortLoads();
  }
  if (hooks_.deviceEvent) {
    hooks_.deviceEvent(kDeviceResetBegins);
  }
  if (hooks_.lockRenderer) {
    hooks_.lockRenderer();
  }
  SetActive(true);
  if (hooks_.chooseTextureFormats) {
    hooks_.chooseTextureFormats(host_->framework.Device().Caps());
  }
  if (hooks_.assetsDeviceReset) {
    hooks_.assetsDeviceReset();
  }
  if (hooks_.runResetTasks) {
    hooks_.runResetTasks();
  }
  if (hooks_.deviceEvent) {
    hooks_.deviceEvent(kDeviceResetDone);
  }
  if (hooks_.setRendererOption) {
    hooks_.setRendererOption("initcache", "1");
  }
  if (hooks_.recalibrateText) {
    hooks_.recalibrateText();
  }
  SetCursor(cursorTexture, cursorHotSpotX, cursorHotSpotY);
  if (hooks_.unlockRenderer) {
    hooks_.unlockRenderer();
  }
}

void TPlatform::OnDeviceLost() {
  deviceSuspended = false;
  UpdateSoundMute();
  if (hooks_.deviceEvent) {
    hooks_.deviceEvent(kDeviceLostEvent);
  }
  if (hooks_.assetsDeviceLost) {
    hooks_.assetsDeviceLost();
  }
}

void TPlatform::OnDeviceDestroyed() {
  if (hooks_.deviceEvent) {
    hooks_.deviceEvent(kDeviceDestroyed);
  }
  if (hooks_.assetsDeviceLost) {
    hooks_.assetsDeviceLost();
  }
}

void TPlatform::OnDeviceLostHook() {
  if (EngineReady() && active) {
    deviceSuspended = true;
    UpdateSoundMute();
  }
}

void TPlatform::OnFrameRender(double, float) {
  // The renderer may write the frame down and draw it (clear first) only
  // when it differs from the picture shown.
  const bool written = hooks_.beginFrame && hooks_.beginFrame([this] { ClearBackBuffer(); });
  if (!written) {
    ClearBackBuffer();
  }
  if (draw != nullptr) {
    draw();
  }
  if (written && !hooks_.endFrame()) {
    host_->framework.KeepShownPicture();
    // A second at rest: the memory the drawn frames used is given back
    // until the picture changes again.
    if (++framesAtRest_ == kFramesAtRestBeforeHeapRelease) {
      ReleaseFreeHeap();
    }
  } else {
    framesAtRest_ = 0;
  }
  // Loading a screen (decoding its pictures, building its atlases and
  // scripts) leaves megabytes freed in the heaps, which a screen that draws
  // every frame, as a level does, would keep: about a second after the
  // loads ended it is given back once. The frames fault in again only the
  // memory they use.
  if (hooks_.loadsPending && hooks_.loadsPending()) {
    framesSinceLoads_ = 0;
  } else if (framesSinceLoads_ >= 0 && ++framesSinceLoads_ == kFramesAfterLoadsBeforeHeapRelease) {
    ReleaseFreeHeap();
    framesSinceLoads_ = -1;
  }
}

void TPlatform::ClearBackBuffer() {
  const TBackBufferDesc& buffer = host_->framework.Device().BackBuffer();
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glViewport(0, 0, buffer.width, buffer.height);
  // A clear covers every plane and every pixel whatever masks and scissor
  // box the last draw left.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  GLboolean depthMask = GL_TRUE;
  GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLint stencilMask = ~0;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(~0u);
  while (glGetError() != GL_NO_ERROR) {
  }
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    LogDeviceError(error == GL_OUT_OF_MEMORY ? DxResult::kOutOfVideoMemory : DxResult::kFail,
                   __LINE__);
  }
  glDepthMask(depthMask);
  glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  glStencilMask(static_cast<GLuint>(stencilMask));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (scissor == GL_TRUE) {
    glEnable(GL_SCISSOR_TEST);
  }
}

}  // namespace RE50
