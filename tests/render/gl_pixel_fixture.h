#pragma once
// The OpenGL device under the whole renderer, drawing into a 64 by 64 back
// buffer of a window that lives for the test suite; runs under Xvfb with Mesa.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/gfx/gl_gfx_device.h"
#include "tests/render/render_fixture.h"

namespace RE50 {

class THostWindow;
class TGlDevice;

constexpr int32_t kSize = 64;

class GlPixelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  TRenderer& Renderer() { return TRenderer::Instance(); }
  void Clear(uint32_t argb) { device_->Clear(true, true, argb, 1.0f); }
  std::vector<uint32_t> Read();
  static uint32_t At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) {
    return pixels[static_cast<size_t>(y) * kSize + x];
  }
  void Quad(float left, float top, float right, float bottom, uint32_t argb);
  // The same with pre-transformed vertices (screen positions, white).
  void TransformedQuad(float left, float top, float right, float bottom);
  // Begins a frame in 2D with the default effect.
  void Begin();
  void End();

  static THostWindow* window_;
  static TGlDevice* host_;
  std::unique_ptr<TGlGfxDevice> device_;
  TLogCapture log_;
};

inline int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

}  // namespace RE50
