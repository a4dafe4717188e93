#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/texture.h"

namespace RE50 {

// A texture made from pixels in memory with its device texture: for tests,
// tools and drawing targets until the texture classes exist. Its pixels can
// be written from any thread; the device uploads them when it first draws.
class TPixelTexture : public TTexture {
 public:
  RE50_CLASS_IDENTITY(TPixelTexture, TTexture)

  // A render target has no pixels of its own: it is drawn into, and read
  // back through the renderer.
  static std::shared_ptr<TPixelTexture> Create(uint32_t width, uint32_t height, bool alpha,
                                               bool renderTarget);
  TPixelTexture(uint32_t width, uint32_t height, bool alpha, bool renderTarget);
  ~TPixelTexture() override;

  uint32_t GetWidth() override { return width_; }
  uint32_t GetHeight() override { return height_; }
  TString GetName() const override { return TString(); }
  bool IsSlow() override { return false; }
  bool IsRenderTarget() const override { return renderTarget_; }
  bool GetTexCoordRect(TTexCoordRect&, bool&) override { return false; }
  TGfxTexture* GetDeviceTexture() override { return device_; }
  // A render target locks read-only (mode 1) only.
  bool Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) override;
  void Unlock() override;

  void Fill(uint32_t argb);

 private:
  const uint32_t width_;
  const uint32_t height_;
  const bool renderTarget_;
  TGfxTexture* device_;
  std::vector<uint32_t> lockBuffer_;
  bool locked_ = false;
  int32_t lockMode_ = 0;
};

}  // namespace RE50
