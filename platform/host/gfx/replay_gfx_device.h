#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/host/gfx/gfx_device.h"

namespace RE50 {

// Stands in front of the device that draws and keeps a screen at rest from
// being drawn again. Between BeginFrame and EndFrame every call that changes
// the picture is written down (with copies of the vertices and the stamps
// of the textures' pixels) instead of being made; EndFrame compares the
// frame with the last one drawn and plays it to the device only when it
// differs. A software rasteriser spends most of a frame shading pixels, so
// an unchanged menu then costs little more than walking its windows.
//
// The calls of a frame only set states to values, so playing one frame
// twice ends in the state it began with: a frame is left out only once the
// same calls were played twice in a row, so the picture on screen is the
// one the frame would draw.
//
// Calls whose result the caller needs at once (reading pixels, changing the
// target, freeing a texture) play what was written so far first; the rest
// of such a frame goes straight to the device and it is never left out.
// Outside a frame every call goes straight through. A call written down
// answers what the device would for its arguments; errors the device finds
// when the frame is played are logged.
class TReplayGfxDevice : public TGfxDevice {
 public:
  explicit TReplayGfxDevice(std::unique_ptr<TGfxDevice> device);
  ~TReplayGfxDevice() override;
  TReplayGfxDevice(const TReplayGfxDevice&) = delete;
  TReplayGfxDevice& operator=(const TReplayGfxDevice&) = delete;

  TGfxDevice& Inner() { return *device_; }

  // Starts writing down a frame; prepare runs first whenever the frame is
  // played (it clears the back buffer).
  void BeginFrame(std::function<void()> prepare);
  // Plays the frame unless it draws what the back buffer already holds;
  // true when the back buffer changed.
  bool EndFrame();
  // The back buffer no longer holds the last frame played (a device event,
  // another hand drew into it): the next frame is played.
  void Forget();
  // Frames left out since the device was made (for tests and benchmarks).
  uint64_t FramesLeftOut() const { return framesLeftOut_; }
  // The first error the device answered while the last frame was played.
  uint32_t LastPlayResult() const { return playResult_; }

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
  TPoint BackBufferSize() const override { return device_->BackBufferSize(); }
  uint32_t SetCursorImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                          int32_t hotY) override;
  uint32_t MaxPrimitiveCount() const override { return device_->MaxPrimitiveCount(); }
  uint32_t MaxTextureSlots() const override { return device_->MaxTextureSlots(); }
  bool NeedsSquareTextures() const override { return device_->NeedsSquareTextures(); }
  bool NeedsPow2Textures() const override { return device_->NeedsPow2Textures(); }

 private:
  enum TCommand : uint8_t;

  bool Writing() const { return writing_ && !direct_; }
  // Plays what is written so far and sends the rest of the frame straight on.
  void GoDirect();
  void Play(const std::vector<uint8_t>& calls);
  void Put(TCommand command);
  template <typename T>
  void Put(const T& value);
  void PutBytes(const void* bytes, size_t size);

  std::unique_ptr<TGfxDevice> device_;
  std::function<void()> prepare_;
  bool writing_ = false;  // inside BeginFrame .. EndFrame
  bool direct_ = false;   // this frame's calls go straight to the device
  std::vector<uint8_t> calls_;
  std::vector<uint8_t> shown_;  // the calls of the frame the back buffer holds
  int shownPlays_ = 0;          // how many times in a row shown_ was played
  uint64_t framesLeftOut_ = 0;
  uint32_t playResult_ = 0;
};

}  // namespace RE50
