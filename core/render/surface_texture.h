#pragma once
#include <cstdint>
#include <memory>

#include "core/render/texture.h"
#include "core/render/texture_data.h"

namespace RE50 {

class TAssetManager;
class TMutex;
struct TDecodedImage;

// The texture that owns pixels: loaded from an image file (PNG, JPEG with an
// optional mask, JPEG-2000; PVR is refused) or made blank of a size (render
// targets, off-screen drawing, atlas pages). Its pixels live in a texture
// data object from the device back end. Loads run on the loader thread or on
// demand; every operation that needs the pixels or the size loads first.
class TSurfaceTexture : public TTexture {
 public:
  RE50_CLASS_IDENTITY(TSurfaceTexture, TTexture)

  TSurfaceTexture();
  ~TSurfaceTexture() override;

  // The image texture for a name (options after "?"), registered and queued
  // for loading unless the options say "noqueue"; empty when no image file
  // exists for it, or when an urgent request finds it failed.
  static std::shared_ptr<TSurfaceTexture> Create(const TString& name, bool urgent);
  // An image whose alpha is the red of a mask image, registered under
  // image + "?mask=" + mask; with loadNow loaded at once (empty on failure).
  static std::shared_ptr<TSurfaceTexture> CreateMasked(const TString& image, const TString& mask,
                                                       bool loadNow);
  // A cleared texture of a size and kind (TTextureKind), registered under a
  // name made from its address unless doNotRegister.
  static std::shared_ptr<TSurfaceTexture> CreateBlank(uint32_t width, uint32_t height, bool alpha,
                                                      int32_t kind, bool doNotRegister);
  // The image file for a texture name (options kept), or empty.
  static TString ResolveFile(const TString& name);

  void OnDeviceLost() override;
  void OnDeviceReset() override;
  bool Load() override;
  void EnsureReady() override;

  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  TString GetName() const override { return data_->name; }
  bool IsSlow() override;
  bool IsRenderTarget() const override { return data_->Has(TTextureData::kRenderTarget); }
  bool HasAlpha() override;
  bool GetTexCoordRect(TTexCoordRect& rect, bool& rotated) override;
  TGfxTexture* GetDeviceTexture() override { return data_->GetDeviceTexture(); }
  // A render target locks read-only (mode 1) only. The renderer's mutex is
  // held from a successful Lock to its Unlock.
  bool Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) override;
  void Unlock() override;
  bool IsLocked() override { return data_->IsLocked(); }

  void Draw(const TDrawSpec& spec) override;
  bool CopyTo(int32_t x, int32_t y, const TRect* source,
              const std::shared_ptr<TTexture>& destination) override;
  void Clear() override;
  bool Save(const TString& fileName, float quality) override;

  // The allocated surface, (0, 0) without data.
  TPoint GetSurfaceSize();
  // Called after a load or a blank creation.
  virtual void OnPixelsReady() {}

  TTextureData& Data() { return *data_; }

 private:
  void ComputePadding();
  bool DecodeImage(const TString& file, TDecodedImage& image, bool& keepPixels);
  // The largest side a decoder may accept for this texture: the device's
  // limit unless the texture may be slow.
  uint32_t DecodeLimit() const;

  std::unique_ptr<TTextureData> data_;
  TMutex* heldRendererMutex_ = nullptr;  // from Lock to Unlock
  TString blankName_;                    // the cache name of a blank texture
};

// Makes the asset manager load image files ("png", "jpg", "jp2", "pvr") as
// surface textures, so names in asset lists and asset maps find them.
void RegisterTextureAssetKinds(TAssetManager& manager);

}  // namespace RE50
