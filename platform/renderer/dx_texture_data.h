#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/texture_data.h"

namespace RE50 {

struct TDeviceCaps;

// Texture data on our graphics device (the form the Direct3D back end called
// its "DX" texture data): it owns one TGfxTexture, whose pixels live on the
// CPU until the device first draws with it. So the loader thread can make
// and fill a texture without touching the device; OpenGL objects are made
// and filled on the main thread at the first draw. A picture of a file keeps
// no CPU copy after that (it is loaded again after a device loss), nor does
// one whose owner saves its pixels at a loss; a lock reads them back from
// the device. Every device texture keeps
// 32-bit blue, green, red, alpha pixels; a texture without alpha draws with
// alpha 1 whatever its fourth byte holds.
class TDxTextureData : public TTextureData {
 public:
  // Texture formats, numbered as the engine always numbered them.
  enum TFormat : int32_t { kFormatA8R8G8B8 = 21, kFormatX8R8G8B8 = 22 };

  TDxTextureData() = default;
  ~TDxTextureData() override;

  void ReleaseDevice() override;
  void Restore() override;
  bool Upload(uint32_t width, uint32_t height, const uint32_t* pixels) override;
  bool Create(uint32_t width, uint32_t height, bool clear) override;
  bool CopyRegionTo(int32_t x, int32_t y, const TRect* rect,
                    const std::shared_ptr<TTexture>& destination) override;
  void Clear() override;
  bool Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) override;
  void Unlock() override;
  TGfxTexture* GetDeviceTexture() override { return device_; }
  void SetDeviceCopyOnly() override;

  // Chooses the process-wide formats for textures with and without alpha
  // and for render targets; our device holds every texture as 32-bit
  // pixels, so a device that exists always has them.
  static bool ChooseFormats(const TDeviceCaps& caps);
  static int32_t AlphaFormat();
  static int32_t OpaqueFormat();
  static int32_t RenderTargetFormat();

  // Device textures given up on another thread wait here for the main
  // thread, which alone may free the device's objects.
  static void FreeDeferredTextures();

 private:
  // Whether the device's copy alone is kept once it holds the pixels.
  bool CopyOnDeviceOnly() const;
  // The device's pixels into the lock buffer, for a texture that keeps no
  // CPU copy: main thread only; false, logged, elsewhere.
  bool ReadFromDevice();

  std::vector<uint32_t> lockBuffer_;
  TGfxTexture* device_ = nullptr;
  bool readOnly_ = false;
  bool lockedTarget_ = false;
  bool deviceCopyOnly_ = false;
};

}  // namespace RE50
