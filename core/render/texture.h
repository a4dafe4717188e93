#pragma once
#include <cstdint>
#include <memory>

#include "core/assets/asset.h"
#include "core/base/class_id.h"
#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/render/draw_spec.h"

namespace RE50 {

class TGfxTexture;

// A rectangle of texture coordinates: a vertex's (u, v) maps to
// (u * uScale + uOffset, v * vScale + vOffset).
struct TTexCoordRect {
  float uOffset = 0.0f;
  float vOffset = 0.0f;
  float uScale = 1.0f;
  float vScale = 1.0f;
};

// Kinds of blank textures (TTexture::CreateTarget, TSurfaceTexture::CreateBlank).
enum TTextureKind : int32_t {
  kTexturePlain = 0,
  kTextureRenderTarget = 1,
  kTextureDynamic = 2,
  kTextureSlow = 3,
  kTextureKeepPixels = 4,
  kTextureKeepPixelsDynamic = 5,
};

// The base of every texture: an asset that draws as a textured quad and
// whose pixels can be locked, copied, cleared and saved. It turns a draw
// specification into the corners of a quad, and its static lookups are how
// all other code obtains textures by name. The renderer asks it for the
// size, the kind, the device texture, the coordinate remapping and pixels.
class TTexture : public TAsset {
 public:
  RE50_CLASS_IDENTITY(TTexture, TAsset)

  TTexture() = default;

  // The texture's own shared pointer (empty when no shared pointer owns it).
  std::shared_ptr<TTexture> shared_from_this() {
    return std::static_pointer_cast<TTexture>(SharedFromThis());
  }

  // Loads the texture when it is not loaded yet (textures loaded from files).
  virtual void EnsureReady() {}
  virtual uint32_t GetWidth() = 0;
  virtual uint32_t GetHeight() = 0;
  virtual TString GetName() const = 0;
  // Pixels in system memory only: never drawn.
  virtual bool IsSlow() = 0;
  virtual bool IsRenderTarget() const = 0;
  virtual bool HasAlpha() { return true; }
  // The remapping of texture coordinates (padded surfaces, atlas places);
  // false when coordinates are used as they are.
  virtual bool GetTexCoordRect(TTexCoordRect& rect, bool& rotated) = 0;
  // The device texture that draws this texture; null when there is none.
  virtual TGfxTexture* GetDeviceTexture() = 0;
  // The texture the device holds for this one: an atlas image answers its
  // page, every other texture itself.
  virtual std::shared_ptr<TTexture> GetPageTexture() { return shared_from_this(); }
  // The texture bound in place of this one when it is drawn with: an
  // animated texture answers its current frame's atlas image (or none).
  virtual std::shared_ptr<TTexture> GetBindingTexture() { return shared_from_this(); }
  // The texture that holds this one's pixels, as the texture tracker counts
  // them: an atlas image's page, an animated texture's image.
  virtual std::shared_ptr<TTexture> GetPixelOwner() { return GetPageTexture(); }
  // Pixels as 32-bit words (bytes blue, green, red, alpha); the pitch counts
  // pixels. Mode 0 read and write, 1 read only, 2 write only.
  virtual bool Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) = 0;
  virtual void Unlock() = 0;
  virtual bool IsLocked() { return false; }

  // Draws one quad in the renderer's 2D state.
  virtual void Draw(const TDrawSpec&) {}
  // Copies a region (all of it without one) into another texture with the
  // region's top-left corner at (x, y).
  virtual bool CopyTo(int32_t, int32_t, const TRect*, const std::shared_ptr<TTexture>&) {
    return false;
  }
  virtual void Clear() {}
  // Writes a ".jpg" or ".png" file; quality 0..1 for JPEG.
  virtual bool Save(const TString&, float) { return false; }

  // Draws at a point with an alpha, a uniform scale, a rotation in radians
  // and draw flags; only in the renderer's 2D state.
  void DrawAt(float x, float y, float alpha, float scale, float angle, int32_t flags);
  // The quad of a draw specification: four corners (top-left, top-right,
  // bottom-right, bottom-left of the source rectangle, as turned and
  // flipped) and, when asked, the texture coordinates of the top-left and
  // bottom-right corners.
  void GetQuad(const TDrawSpec& spec, TVec2 corners[4], TVec2* texCoords);

  // The texture registered under exactly this name.
  static std::shared_ptr<TTexture> Find(const TString& name);
  // Find, else a new image texture queued for loading; empty when no image
  // file exists for the name.
  static std::shared_ptr<TTexture> Get(const TString& name);
  // The texture of an image whose alpha comes from the red of a mask image.
  static std::shared_ptr<TTexture> GetMasked(const TString& image, const TString& mask);
  // A blank texture of a kind (TTextureKind), registered.
  static std::shared_ptr<TTexture> CreateTarget(uint32_t width, uint32_t height, bool alpha,
                                                int32_t kind);

  // With the flip mode on, every flip swaps corners inside the image's
  // rectangle (as draw flag 0x10 does). Set once at start-up.
  static void SetFlipFlag(bool on);
  static bool GetFlipFlag();
  // The largest texture side the texture code accepts.
  static constexpr uint32_t GetMaxTextureSize() { return 2048; }
};

using TTexturePtr = std::shared_ptr<TTexture>;

// The asset as a texture; empty when it is none.
std::shared_ptr<TTexture> TextureCast(const std::shared_ptr<TAsset>& asset);

}  // namespace RE50
