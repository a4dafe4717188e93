#pragma once
#include <cstdint>

#include "core/base/engine_string.h"

// The device's capabilities and settings as the platform object and the
// framework exchange them. Kept apart from the OpenGL device so that code
// which only talks about a device never sees SDL or GL.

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
  int32_t maxPrimitiveCount = 0;  // what one draw call of our graphics device takes
  TString renderer;
  TString vendor;
  TString version;
};

// The primitives our OpenGL graphics device draws in one call. It streams
// every draw through buffers of its own, so GL's element-count figures are
// only performance hints and do not limit it; Direct3D 9 devices commonly
// report this value.
constexpr int32_t kGlMaxPrimitiveCount = 0x55555;

constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFF0000u | (major << 8) | minor;
}
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFE0000u | (major << 8) | minor;
}

enum class TBackBufferFormat : int32_t { X8R8G8B8, Other };

// What asking for a target's depth and stencil planes found: none (when
// only asked), they were there, they were made now (their contents
// undefined), or they could not be made.
enum class TDepthPlanes : int32_t { kAbsent, kPresent, kMade, kFailed };

// What the platform asks of the device.
struct TDeviceSettings {
  int32_t width = 640;
  int32_t height = 480;
  bool windowed = true;
  // Full screen only: the picture stretched over the whole display, as a
  // display running at the game's own mode would show it, rather than as
  // large as fits with its shape kept and bars beside it.
  bool stretched = false;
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

}  // namespace RE50
