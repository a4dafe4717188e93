/*
 * Implements the base texture's lookups by name and its quad geometry. Find asks the asset
 * manager's registry; Get, GetMasked and CreateTarget try the registry where they can and
 * otherwise create a surface texture. GetQuad reads the texture's size, narrows it to a source
 * rectangle when one is asked for, places four corners around an origin, applies the flips and
 * then the specification's matrix. The flip mode is a process-wide atomic flag that GetQuad reads
 * on every call, alongside the per-draw flag.
 */
#include "core/render/texture.h"

#include <atomic>
#include <utility>

#include "core/assets/asset_manager.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"

namespace RE50 {

namespace {

// Atomic, so a store and a load on different threads do not race.
std::atomic<bool> g_flipInPlace{false};

}  // namespace

std::shared_ptr<TTexture> TextureCast(const std::shared_ptr<TAsset>& asset) {
  // The class identity is checked before the static cast, so a non-texture asset gives an empty
  // pointer rather than a mistyped one.
  if (!asset || !asset->IsKindOf(&TTexture::ClassId)) {
    return nullptr;
  }
  return std::static_pointer_cast<TTexture>(asset);
}

void TTexture::SetFlipFlag(bool on) { g_flipInPlace.store(on); }

bool TTexture::GetFlipFlag() { return g_flipInPlace.load(); }

std::shared_ptr<TTexture> TTexture::Find(const TString& name) {
  TAssetManager* manager = GetAssetManager();
  return manager != nullptr ? TextureCast(manager->FindAsset(name)) : nullptr;
}

std::shared_ptr<TTexture> TTexture::Get(const TString& name) {
  if (std::shared_ptr<TTexture> found = Find(name)) {
    return found;
  }
  return TSurfaceTexture::Create(name, false);
}

std::shared_ptr<TTexture> TTexture::GetMasked(const TString& image, const TString& mask) {
  if (std::shared_ptr<TTexture> found = Find(image + "." + mask)) {
    return found;
  }
  return TSurfaceTexture::CreateMasked(image, mask, false);
}

std::shared_ptr<TTexture> TTexture::CreateTarget(uint32_t width, uint32_t height, bool alpha,
                                                 int32_t kind) {
  return TSurfaceTexture::CreateBlank(width, height, alpha, kind, false);
}

void TTexture::GetQuad(const TDrawSpec& spec, TVec2 corners[4], TVec2* texCoords) {
  const uint32_t imageWidth = GetWidth();
  const uint32_t imageHeight = GetHeight();
  float left = 0.0f;
  float top = 0.0f;
  float right = static_cast<float>(imageWidth);
  float bottom = static_cast<float>(imageHeight);
  float w = right;
  float h = bottom;
  const int32_t flags = spec.flags;
  if ((flags & kDrawSourceRect) != 0) {
    left = static_cast<float>(spec.sourceRect.left);
    top = static_cast<float>(spec.sourceRect.top);
    right = static_cast<float>(spec.sourceRect.right);
    bottom = static_cast<float>(spec.sourceRect.bottom);
    w = right - left;
    h = bottom - top;
    // The rectangle describes the image as it lies turned in its texture.
    if ((flags & kDrawQuarterTurn) != 0) {
      std::swap(w, h);
    }
  }
  // With an offset, the point at that offset lands on the transform's origin. Otherwise the quad
  // is centred: a 64 by 32 image gets the origin (-32, -16) and corners from (-32, -16) to (32,
  // 16).
  const TVec2 origin = (flags & kDrawOffset) != 0 ? TVec2(-spec.offset.x, -spec.offset.y)
                                                  : TVec2(-w / 2.0f, -h / 2.0f);
  TVec2 c[4];
  // The corner order is rotated so that the texture's top-left corner lands at the quad's
  // top-right, which draws the image a quarter turn round.
  if ((flags & kDrawQuarterTurn) != 0) {
    c[0] = TVec2(origin.x + w, origin.y);
    c[1] = TVec2(origin.x + w, origin.y + h);
    c[2] = TVec2(origin.x, origin.y + h);
    c[3] = origin;
  } else {
    c[0] = origin;
    c[1] = TVec2(origin.x + w, origin.y);
    c[2] = TVec2(origin.x + w, origin.y + h);
    c[3] = TVec2(origin.x, origin.y + h);
  }
  // An in-place flip swaps coordinates between corners, so the quad keeps its rectangle and only
  // the mapping mirrors. Negation mirrors about the origin instead, so an uncentred quad moves:
  // with offset (0, 0) and h 32, y 0..32 becomes 0..-32.
  const bool inPlace = (flags & kDrawFlipInPlace) != 0 || GetFlipFlag();
  if ((flags & kDrawFlipVertical) != 0) {
    if (inPlace) {
      std::swap(c[0].y, c[2].y);
      std::swap(c[1].y, c[3].y);
    } else {
      for (TVec2& corner : c) corner.y = -corner.y;
    }
  }
  if ((flags & kDrawFlipHorizontal) != 0) {
    if (inPlace) {
      std::swap(c[0].x, c[1].x);
      std::swap(c[2].x, c[3].x);
    } else {
      for (TVec2& corner : c) corner.x = -corner.x;
    }
  }
  for (int i = 0; i < 4; ++i) {
    corners[i] = TMat3::TransformPoint(c[i], spec.transform);
  }
  if (texCoords != nullptr) {
    // An image without pixels yet maps onto nothing rather than dividing by 0.
    const float fullWidth = imageWidth > 0 ? static_cast<float>(imageWidth) : 1.0f;
    const float fullHeight = imageHeight > 0 ? static_cast<float>(imageHeight) : 1.0f;
    // The coordinates are pixel edges divided by the full image size: a source rectangle with left
    // 16 in a 64-wide image gives u 0.25.
    texCoords[0] = TVec2(left / fullWidth, top / fullHeight);
    texCoords[1] = TVec2(right / fullWidth, bottom / fullHeight);
  }
}

void TTexture::DrawAt(float x, float y, float alpha, float scale, float angle, int32_t flags) {
  // Without a renderer, or outside its 2D state, nothing is drawn and nothing is reported.
  if (!TRenderer::HasInstance() || !TRenderer::Instance().In2d()) {
    return;
  }
  TDrawSpec spec(TVec2(x, y), alpha, scale, flags);
  // The rotation is applied to the transform that was built from the position and scale.
  spec.transform.Rotate(angle);
  Draw(spec);
}

}  // namespace RE50
