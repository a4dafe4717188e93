#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/math_types.h"
#include "platform/host/framework/device_types.h"
#include "platform/host/window/gl_present_copy.h"

namespace RE50 {

// The graphics device: an OpenGL context on the window and a back buffer of
// the device size in a frame buffer object. Presenting copies the back
// buffer onto the window, scaled when the window is larger (full screen on
// the desktop's own mode), so the device size never depends on the monitor.
class TGlDevice {
 public:
  TGlDevice() = default;
  ~TGlDevice();
  TGlDevice(const TGlDevice&) = delete;
  TGlDevice& operator=(const TGlDevice&) = delete;

  // Makes the context current on the window and reads the capabilities.
  bool Create(SDL_Window* window);
  void Destroy();
  bool Exists() const { return context_ != nullptr; }

  // (Re)makes the back buffer; false when the sizes or sample count cannot be had.
  bool MakeBackBuffer(int32_t width, int32_t height, int32_t samples);
  const TBackBufferDesc& BackBuffer() const { return backBuffer_; }
  // Makes the back buffer the target of drawing.
  void BindBackBuffer();
  // Whether the back buffer has its depth and stencil planes, and with
  // `make` gives them (of its size and samples) when it has none. It is made
  // without them: a game that draws in 2D alone never needs them, and a
  // software renderer fills their memory as they are made. The frame buffer
  // bindings stay as they were.
  TDepthPlanes DepthPlanes(bool make);
  // Shows the back buffer on the window, scaled into the rectangle `shown`
  // (window pixels, top-left origin); the rest of the window is black.
  // False when the device reports an error.
  bool Present(int32_t windowWidth, int32_t windowHeight, const TRect& shown);
  // 0 presents at once, 1 waits for the vertical retrace.
  void SetSwapInterval(int interval);

  const TDeviceCaps& Caps() const { return caps_; }
  const char* LastError() const { return error_.c_str(); }

 private:
  void ReadCaps();
  void FreeBackBuffer();
  bool LoadFunctions();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  TDeviceCaps caps_;
  TBackBufferDesc backBuffer_;
  uint32_t frameBuffer_ = 0;
  // The colour is a texture, which the present draws from; a multisampled
  // colour is a render buffer, resolved into a texture of its own to be shown.
  uint32_t colorTexture_ = 0;
  uint32_t colorBuffer_ = 0;
  uint32_t depthBuffer_ = 0;
  uint32_t resolveBuffer_ = 0;
  uint32_t resolveTexture_ = 0;
  bool depthFailed_ = false;  // the depth planes could not be made for this back buffer
  std::unique_ptr<TGlPresentCopy> copy_;  // made at the first present
  std::string error_;  // a copy: SDL's own text changes with its next failure
  struct TFunctions;
  TFunctions* gl_ = nullptr;
};

}  // namespace RE50
