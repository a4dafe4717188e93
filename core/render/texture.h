#pragma once
#include <cstdint>
#include <memory>

#include "core/base/class_id.h"
#include "core/base/engine_string.h"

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

// What the renderer needs of a texture. Textures proper (files, atlases,
// animations, the asset life) build on this face; the renderer only asks for
// the size, the kind, the device texture to draw with, the coordinate
// remapping and locked pixels.
class TTexture : public std::enable_shared_from_this<TTexture> {
 public:
  static const char* ClassId() { return "TTexture"; }

  TTexture() = default;
  TTexture(const TTexture&) = delete;
  TTexture& operator=(const TTexture&) = delete;
  virtual ~TTexture() = default;

  virtual const char* GetClassName() const { return "TTexture"; }
  virtual bool IsKindOf(TClassId classId) const { return classId == &TTexture::ClassId; }

  // Loads the texture when it is not loaded yet (textures loaded from files).
  virtual void EnsureReady() {}
  virtual uint32_t GetWidth() = 0;
  virtual uint32_t GetHeight() = 0;
  virtual TString GetName() const = 0;
  // Pixels in system memory only: never drawn.
  virtual bool IsSlow() = 0;
  virtual bool IsRenderTarget() const = 0;
  // The remapping of texture coordinates (padded surfaces, atlas places);
  // false when coordinates are used as they are.
  virtual bool GetTexCoordRect(TTexCoordRect& rect, bool& rotated) = 0;
  // The device texture that draws this texture; null when there is none.
  virtual TGfxTexture* GetDeviceTexture() = 0;
  // The texture the device holds for this one: an atlas image answers its
  // page, every other texture itself.
  virtual std::shared_ptr<TTexture> GetPageTexture() { return shared_from_this(); }
  // Pixels as 32-bit words (bytes blue, green, red, alpha); the pitch counts
  // pixels. Mode 0 read and write, 1 read only, 2 write only.
  virtual bool Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) = 0;
  virtual void Unlock() = 0;
};

using TTexturePtr = std::shared_ptr<TTexture>;

}  // namespace RE50
