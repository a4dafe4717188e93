#pragma once
#include <SDL.h>

#include <cstdint>

#include "core/base/engine_string.h"

namespace RE50 {

// What the graphics device can do, in the terms the engine decides on.
// Shader versions are version words: 0xFFFF0000 (pixel) or 0xFFFE0000
// (vertex) plus major * 256 + minor.
struct TDeviceCaps {
  bool alphaCompareGreaterEqual = false;
  bool postPixelShaderBlending = false;
  bool wrapAndMip = false;
  bool renderTargetTextures = false;
  bool dynamicTextures = false;
  uint32_t pixelShaderVersion = 0;
  uint32_t vertexShaderVersion = 0;
  int32_t maxTextureWidth = 0;
  int32_t maxTextureHeight = 0;
  int32_t maxSimultaneousTextures = 0;
  int32_t maxSamples = 0;
  int32_t maxPrimitiveCount = 0;  // a hint: the indices one draw should stay within, over 3
  TString renderer;
  TString vendor;
  TString version;
};

constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFF0000u | (major << 8) | minor;
}
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFE0000u | (major << 8) | minor;
}

enum class TBackBufferFormat : int32_t { X8R8G8B8, Other };

// What the platform asks of the device.
struct TDeviceSettings {
  int32_t width = 640;
  int32_t height = 480;
  bool windowed = true;
  int32_t samples = 0;  // 0 for none
  bool multithreaded = false;
  bool lockableBackBuffer = false;
};

// The back buffer the device made.
struct TBackBufferDesc {
  int32_t width = 0;
  int32_t height = 0;
  int32_t samples = 0;
  TBackBufferFormat format = TBackBufferFormat::X8R8G8B8;
};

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
  // Shows the back buffer on the window; false when the device reports an error.
  bool Present(int32_t windowWidth, int32_t windowHeight);
  // 0 presents at once, 1 waits for the vertical retrace.
  void SetSwapInterval(int interval);

  const TDeviceCaps& Caps() const { return caps_; }
  const char* LastError() const { return error_; }

 private:
  void ReadCaps();
  void FreeBackBuffer();
  bool LoadFunctions();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  TDeviceCaps caps_;
  TBackBufferDesc backBuffer_;
  uint32_t frameBuffer_ = 0;
  uint32_t colorBuffer_ = 0;
  uint32_t depthBuffer_ = 0;
  uint32_t resolveBuffer_ = 0;  // single-sample copy for scaling a multisampled buffer
  uint32_t resolveColor_ = 0;
  const char* error_ = "";
  struct TFunctions;
  TFunctions* gl_ = nullptr;
};

}  // namespace RE50
