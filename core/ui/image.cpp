/*
 * Init reads the style keys, builds a texture name carrying the load options and fetches the
 * texture, masked when a mask is named. It then may derive a display-fitting scale and hands the
 * texture to SetTexture, which sizes the window to the rounded scaled texture. Flip bits, alpha
 * and the quarter turn are kept as fields and applied only at Draw through one draw spec. Of them,
 * only the turn changes the window's size, because it swaps width and height. Each setter ends by
 * asking the window manager to redraw.
 */
#include "core/ui/image.h"

#include <cmath>

#include "core/engine/engine.h"
#include "core/lua/window_style.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/ui/window_manager.h"

namespace RE50 {

namespace {

constexpr float kQuarterTurn = 1.57079632679f;

void Invalidate() {
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->Invalidate();
  }
}

// Rounded to the nearest integer, halves up.
int32_t RoundedSize(uint32_t size, float scale) {
  // The window size is an integer, so the scaled edge is rounded. For example, a 33-pixel edge at
  // scale 1.5 gives floor(49.5 + 0.5) = 50.
  return ClampToInt(std::floor(static_cast<double>(size) * scale + 0.5));
}

}  // namespace

// Init clears the opaque flag again when "alpha" is set or the plain texture has an alpha channel.
TImage::TImage(bool open) {
  flags |= kOpaque;
  if (open) {
    flags |= kOpenWindow;
  }
}

TImage::~TImage() = default;

TString TImage::TextureName(const TString& image, bool alpha, bool mipmap) {
  TString name = image;
  if (alpha) {
    name += "?alpha,";
  }
  if (mipmap) {
    // The "?" opens the option list only once: ("a.png", true, true) gives "a.png?alpha,mipmap,"
    // and ("a.png", false, true) gives "a.png?mipmap,".
    name += alpha ? "mipmap," : "?mipmap,";
  }
  return name;
}

float TImage::AutoScale(int32_t displayWidth, int32_t displayHeight, uint32_t textureWidth,
                        uint32_t textureHeight) {
  // A zero texture edge gives ratio 1 rather than a division by zero.
  const float xRatio = textureWidth != 0 ? static_cast<float>(displayWidth) / static_cast<float>(textureWidth) : 1.0f;
  const float yRatio =
      textureHeight != 0 ? static_cast<float>(displayHeight) / static_cast<float>(textureHeight) : 1.0f;
  // For a 1920x1080 display and a 1024x768 texture, yRatio 1.40625 > 1 is returned. For 640x480,
  // yRatio is 0.625, so xRatio 0.625 is returned.
  return yRatio > 1.0f ? yRatio : xRatio;
}

void TImage::Init(const TWindowStyle& style) {
  const TString image = style.GetString("image", "");
  imageName = image;
  const TString maskName = style.GetString("mask", "");
  float newScale = static_cast<float>(style.GetNumber("scale", 1.0));
  const bool withAlpha = style.GetBool("alpha", false);
  const bool mipmap = style.GetBool("mipmap", false);
  const bool hflip = style.GetBool("hflip", false);
  const bool vflip = style.GetBool("vflip", false);
  const bool rotate = style.GetBool("rotate", false);
  const bool autoscale = style.GetBool("autoscale", false);
  const TString name = TextureName(image, withAlpha, mipmap);
  if (withAlpha) {
    ClearFlags(kOpaque);
  }

  std::shared_ptr<TTexture> found;
  if (image.NotEmpty() && maskName.NotEmpty()) {
    found = TTexture::GetMasked(name, maskName);
  } else if (image.NotEmpty()) {
    found = TTexture::Get(name);
    if (found != nullptr && found->HasAlpha()) {
      ClearFlags(kOpaque);
    }
  }
  // An explicit "scale" other than 1 wins over "autoscale". The texture is made ready first, since
  // a loading texture would report a 0 by 0 size.
  if (found != nullptr && newScale == 1.0f && autoscale) {
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    if (TEngine* engine = GetEngine()) {
      engine->GetDisplayMode(&displayWidth, &displayHeight, nullptr, nullptr, nullptr);
    }
    found->EnsureReady();
    newScale = AutoScale(displayWidth, displayHeight, found->GetWidth(), found->GetHeight());
  }
  flipBits = (hflip ? kFlipHorizontal : 0) | (vflip ? kFlipVertical : 0);
  quarterTurn = rotate;
  SetTexture(found, newScale);
  TWindow::Init(style);
}

void TImage::SetTexture(const std::shared_ptr<TTexture>& newTexture, float newScale) {
  texture = newTexture;
  scale = newScale;
  SizeToTexture();
  Invalidate();
}

void TImage::SizeToTexture() {
  if (texture == nullptr) {
    return;
  }
  // A texture still on its way from the loader would report 0 by 0, and so
  // would this window and the buttons fitted to it: load it first.
  texture->EnsureReady();
  const int32_t width = RoundedSize(texture->GetWidth(), scale);
  const int32_t height = RoundedSize(texture->GetHeight(), scale);
  // A 200x100 texture at scale 1 with the turn becomes a window 100 wide and 200 high.
  if (quarterTurn) {
    SetSize(height, width);
  } else {
    SetSize(width, height);
  }
}

void TImage::SetAlpha(float value) {
  alpha = value;
  // With no texture the image never counts as opaque, whatever the alpha.
  const bool opaque = alpha == 1.0f && texture != nullptr && !texture->HasAlpha();
  SetFlagBits(kOpaque, opaque);
  Invalidate();
}

void TImage::SetFlip(int32_t bits) {
  flipBits = bits;
  Invalidate();
}

void TImage::SetRotate(bool on) {
  // The size is recomputed only when the turn actually changes. A null texture leaves the size as
  // it is.
  if (on != quarterTurn) {
    quarterTurn = on;
    SizeToTexture();
  }
  Invalidate();
}

void TImage::Draw() {
  if (texture == nullptr) {
    return;
  }
  T2dDrawScope scope;
  TDrawSpec spec(TVec2(0.0f, 0.0f), alpha, scale, flipBits | kDrawOffset);
  if (quarterTurn) {
    // Turned a quarter clockwise about its top-left corner, the image lies
    // left of the origin: its scaled height moves it back into the window.
    spec.transform.Rotate(kQuarterTurn);
    // For a texture 100 high at scale 2, the image is shifted 200 to the right. That equals the
    // width SizeToTexture gave the turned window, apart from rounding.
    spec.transform.rows[2] = TVec3(static_cast<float>(texture->GetHeight()) * scale, 0.0f, 1.0f);
  }
  texture->Draw(spec);
}

}  // namespace RE50
