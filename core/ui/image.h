#pragma once
#include <cstdint>
#include <memory>

#include "core/base/math_types.h"
#include "core/ui/window.h"

namespace RE50 {

class TTexture;

// The image widget (window type "Bitmap"): one texture in a window sized to
// it, optionally scaled, faded, mirrored, turned a quarter, combined with a
// separate mask image or scaled to the display. Buttons use it for their
// layer images. The image keeps its texture alive.
class TImage : public TWindow {
 public:
  RE50_CLASS_IDENTITY(TImage, TWindow)
  static TWindow* Create() { return new TImage(true); }

  // Flip bits, passed to the texture drawing as draw flags: mirrored in
  // place horizontally, vertically or both.
  static constexpr int32_t kFlipHorizontal = 0x11;
  static constexpr int32_t kFlipVertical = 0x12;

  // A new image is opaque; the open flag sets window flag 0x4.
  explicit TImage(bool open = false);
  ~TImage() override;

  // Reads "image", "mask", "scale", "alpha", "mipmap", "hflip", "vflip",
  // "rotate" and "autoscale", takes the texture, then the window base's
  // keys.
  void Init(const TWindowStyle& style) override;
  void Draw() override;

  // Takes the texture (loaded first, so its size is known) and sizes the
  // window to it at the scale; null keeps the window's size.
  void SetTexture(const std::shared_ptr<TTexture>& newTexture, float newScale);
  const std::shared_ptr<TTexture>& GetTexture() const { return texture; }
  // The picture the style asked for ("" for none): with no texture beside
  // it, that picture is missing.
  const TString& GetImageName() const { return imageName; }
  float GetScale() const { return scale; }
  // Opaque only at alpha 1.0 with a texture without an alpha channel.
  void SetAlpha(float value);
  float GetAlpha() const { return alpha; }
  void SetFlip(int32_t bits);
  int32_t GetFlip() const { return flipBits; }
  // A quarter turn swaps the window's width and height.
  void SetRotate(bool on);
  bool GetRotate() const { return quarterTurn; }

  // The texture name with the style's load options: "?alpha," and
  // "mipmap,".
  static TString TextureName(const TString& image, bool alpha, bool mipmap);
  // The scale that fits a texture to the display: the height ratio when it
  // enlarges, else the width ratio.
  static float AutoScale(int32_t displayWidth, int32_t displayHeight, uint32_t textureWidth,
                         uint32_t textureHeight);

 private:
  void SizeToTexture();

  std::shared_ptr<TTexture> texture;
  TString imageName;
  float scale = 1.0f;
  float alpha = 1.0f;
  int32_t flipBits = 0;
  bool quarterTurn = false;
};

}  // namespace RE50
