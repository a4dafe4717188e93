#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/render/texture.h"

namespace RE50 {

class TGfxTexture;

// The pixel store behind a surface texture: its name, mask name, sizes and
// flags, and the device-neutral operations on its pixels. The device back end
// supplies the subclass that owns the device texture (NewDxTextureData).
// Pixels cross this interface as 32-bit words, bytes blue, green, red, alpha;
// pitches count pixels.
class TTextureData {
 public:
  // flags
  static constexpr uint8_t kPadded = 0x01;
  static constexpr uint8_t kRenderTarget = 0x02;
  static constexpr uint8_t kAlpha = 0x04;
  static constexpr uint8_t kAlphaFromImage = 0x08;
  static constexpr uint8_t kMipmap = 0x10;
  static constexpr uint8_t kSlow = 0x20;
  static constexpr uint8_t kDynamic = 0x40;
  static constexpr uint8_t kKeepPixels = 0x80;
  // second flags
  static constexpr uint8_t kLocked = 0x02;

  TTextureData() = default;
  virtual ~TTextureData() = default;
  TTextureData(const TTextureData&) = delete;
  TTextureData& operator=(const TTextureData&) = delete;

  bool Has(uint8_t flag) const { return (flags.load() & flag) != 0; }
  void SetFlag(uint8_t flag, bool on) {
    if (on) {
      flags.fetch_or(flag);
    } else {
      flags.fetch_and(static_cast<uint8_t>(~flag));
    }
  }
  bool IsLocked() const { return (flags2.load() & kLocked) != 0; }
  void SetLocked(bool on) {
    if (on) {
      flags2.fetch_or(kLocked);
    } else {
      flags2.fetch_and(static_cast<uint8_t>(~kLocked));
    }
  }

  // Frees the device texture (device loss, destruction).
  virtual void ReleaseDevice() = 0;
  // After a device reset: blank textures come back cleared, textures with
  // kept pixels refilled; named images are reloaded by their texture.
  virtual void Restore() = 0;
  // Copies width by height pixels into the device texture at (0, 0); an
  // image smaller than the surface gets its last column and row repeated
  // once beside and below it.
  virtual bool Upload(uint32_t width, uint32_t height, const uint32_t* pixels) = 0;
  // Stores the image size, chooses the surface size and makes the device
  // texture (cleared when asked).
  virtual bool Create(uint32_t width, uint32_t height, bool clear) = 0;
  // Copies a region (all of the image without one) to (x, y) of another
  // texture; the caller has clamped it.
  virtual bool CopyRegionTo(int32_t x, int32_t y, const TRect* rect,
                            const std::shared_ptr<TTexture>& destination) = 0;
  // Zeroes the image (not render targets).
  virtual void Clear() = 0;
  virtual bool Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) = 0;
  virtual void Unlock() = 0;
  virtual void PreLoad() {}
  virtual TGfxTexture* GetDeviceTexture() = 0;
  // For an owner that saves the pixels itself when the device is lost (an
  // atlas its pages): once the device holds them no CPU copy is kept.
  virtual void SetDeviceCopyOnly() {}
  // Compressed PVR images exist only for another device family.
  bool LoadPvr(const TString& file, const TString& mask);

  TString name;      // the asset name with its "?" options
  TString maskName;  // the mask image's file, or empty
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t surfaceWidth = 0;
  uint32_t surfaceHeight = 0;
  std::vector<uint32_t> keptPixels;  // only with kKeepPixels
  TTexCoordRect texCoordRect;
  // The flags are read by the main thread while the loader thread loads.
  std::atomic<uint8_t> flags{0};
  std::atomic<uint8_t> flags2{0};
  // The texture this data belongs to (set by the texture, not owned).
  TTexture* owner = nullptr;
};

// The texture data of the device back end, empty.
std::unique_ptr<TTextureData> NewDxTextureData();

}  // namespace RE50
