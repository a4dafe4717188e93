#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/framework/device_types.h"
#include "platform/host/gfx/gfx_device.h"

namespace RE50 {

// One draw as it reached the device.
struct TRecordedDraw {
  TGfxPrimitive type = kPrimTriangleList;
  uint32_t primitiveCount = 0;
  uint32_t vertexCount = 0;  // plain draws: derived from the primitive count
  uint32_t stride = 0;
  TGfxVertexFormat format = kFormatNone;
  TGfxProgram program = kProgramFixed;
  TGfxTexture* texture = nullptr;  // unit 0's
  TGfxTexture* textures[kGfxStages] = {};
  std::vector<uint8_t> vertices;
  std::vector<uint16_t> indices;
  std::vector<uint8_t> slots;  // slotted draws: each vertex's stage
  uint32_t slotCount = 0;
};

// The device without GL: every call is written as one line of text to
// Calls() (for example "RS 27=1", "SS 0 5=2", "Draw 4 prims=4", "Light 0 on",
// "Program 1", "Constants 0 4 n=3") and draws
// keep a copy of their vertices, so tests can check exactly what the back
// end sent. Results can be forced for the error paths.
class TRecordingGfxDevice : public TGfxDevice {
 public:
  explicit TRecordingGfxDevice(int32_t width = 640, int32_t height = 480);
  ~TRecordingGfxDevice() override;

  std::vector<std::string>& Calls() { return calls_; }
  // The calls that start with the prefix.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  std::vector<TRecordedDraw>& Draws() { return draws_; }
  void ClearCalls() {
    calls_.clear();
    draws_.clear();
  }
  void SetBeginSceneResult(uint32_t result) { beginSceneResult_ = result; }
  void SetDrawResult(uint32_t result) { drawResult_ = result; }
  void SetMaxPrimitiveCount(uint32_t count) { maxPrimitives_ = count; }

  uint32_t BeginScene() override;
  uint32_t EndScene() override;
  uint32_t Clear(bool color, bool depth, uint32_t argb, float z) override;
  uint32_t SetViewport(const TGfxViewport& viewport) override;
  uint32_t SetScissorRect(const TRect& rect) override;
  uint32_t SetTransform(TGfxTransform kind, const TMat4& matrix) override;
  uint32_t SetRenderState(TGfxRenderState state, uint32_t value) override;
  uint32_t SetTextureStageState(uint32_t stage, TGfxStageState type, uint32_t value) override;
  uint32_t SetSamplerState(uint32_t sampler, TGfxSamplerState type, uint32_t value) override;
  uint32_t SetTexture(uint32_t stage, TGfxTexture* texture) override;
  uint32_t SetVertexFormat(TGfxVertexFormat format) override;
  uint32_t SetLight(uint32_t index, const TGfxLight& light) override;
  uint32_t LightEnable(uint32_t index, bool enable) override;
  uint32_t SetMaterial(const TGfxMaterial& material) override;
  uint32_t SetProgram(TGfxProgram program) override;
  uint32_t SetShaderConstants(TGfxConstantBank bank, uint32_t start, const TVec4* values,
                              uint32_t count) override;
  uint32_t DrawPrimitiveUP(TGfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride) override;
  uint32_t DrawIndexedPrimitiveUP(TGfxPrimitive type, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t primitiveCount, const uint16_t* indices,
                                  const void* vertices, uint32_t stride) override;
  uint32_t DrawSlottedPrimitiveUP(uint32_t primitiveCount, const void* vertices, uint32_t stride,
                                  const uint8_t* slots, uint32_t slotCount) override;
  void ReleaseTexture(TGfxTexture* texture) override;
  uint32_t SetRenderTarget(TGfxTexture* target) override;
  uint32_t ReadPixels(const TRect& rect, std::vector<uint32_t>& out) override;
  uint32_t ReadTexture(TGfxTexture* texture, std::vector<uint32_t>& out) override;
  TPoint BackBufferSize() const override { return TPoint(width_, height_); }
  uint32_t SetCursorImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                          int32_t hotY) override;
  uint32_t MaxPrimitiveCount() const override { return maxPrimitives_; }
  uint32_t MaxTextureSlots() const override { return maxSlots_; }
  // Plays a device that draws several textures at once.
  void SetMaxTextureSlots(uint32_t count) { maxSlots_ = count; }
  bool NeedsSquareTextures() const override { return needsSquare_; }
  bool NeedsPow2Textures() const override { return needsPow2_; }
  // Plays a device that needs power-of-two (and square) texture sizes.
  void SetTextureSizeRules(bool pow2, bool square) {
    needsPow2_ = pow2;
    needsSquare_ = square;
  }

 private:
  void Record(std::string line) { calls_.push_back(std::move(line)); }
  // A new recorded draw with the format and texture the device holds now.
  TRecordedDraw& AddDraw(TGfxPrimitive type, uint32_t primitiveCount, uint32_t vertexCount,
                         uint32_t stride);

  int32_t width_;
  int32_t height_;
  std::vector<std::string> calls_;
  std::vector<TRecordedDraw> draws_;
  uint32_t beginSceneResult_ = 0;
  uint32_t drawResult_ = 0;
  // What the OpenGL device it stands in for draws in one call.
  uint32_t maxPrimitives_ = static_cast<uint32_t>(kGlMaxPrimitiveCount);
  uint32_t maxSlots_ = 1;
  bool needsPow2_ = false;
  bool needsSquare_ = false;
};

}  // namespace RE50
