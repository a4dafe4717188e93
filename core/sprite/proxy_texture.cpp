/*
 * Implements the atlas proxy: a proxy keeps a page texture, a pixel region on it and a rotation
 * mark, works out the region once as fractions of the page surface, and passes questions about
 * slowness, alpha, render targets and the device texture on to the page. Create builds a proxy and
 * registers it when an asset manager exists. Draw turns the spec's source rectangle into page
 * coordinates before the page draws it. FindProxyTexture returns the named asset only when it is a
 * proxy.
 */
#include "core/sprite/proxy_texture.h"

#include <utility>

#include "core/assets/asset_manager.h"
#include "core/render/surface_texture.h"

namespace RE50 {

TProxyTexture::TProxyTexture(const TString& name, const TRect& region, bool rotated,
                             const std::shared_ptr<TSurfaceTexture>& page)
    : m_page(page), m_region(region), m_rotated(rotated), m_name(name) {
  const TPoint surface = page->GetSurfaceSize();
  // A page with no positive size leaves the coordinates at their defaults instead of dividing by
  // zero. Example: region (64,32)-(192,96) on a 256x128 page gives offsets 0.25 and 0.25 and
  // scales 0.5 and 0.5.
  if (surface.x > 0 && surface.y > 0) {
    const float w = static_cast<float>(surface.x);
    const float h = static_cast<float>(surface.y);
    m_texCoords.uOffset = static_cast<float>(region.left) / w;
    m_texCoords.vOffset = static_cast<float>(region.top) / h;
    m_texCoords.uScale = static_cast<float>(region.right - region.left) / w;
    m_texCoords.vScale = static_cast<float>(region.bottom - region.top) / h;
  }
  // A proxy has no pixels to load, so it counts as loaded as soon as it is built.
  SetLoadState(kAssetLoaded);
}

TProxyTexture::~TProxyTexture() = default;

std::shared_ptr<TProxyTexture> TProxyTexture::Create(const TString& name, const TRect& region,
                                                     bool rotated,
                                                     const std::shared_ptr<TSurfaceTexture>& page) {
  if (!page) {
    return nullptr;
  }
  auto proxy = std::make_shared<TProxyTexture>(name, region, rotated, page);
  if (TAssetManager* manager = GetAssetManager()) {
    manager->RegisterAsset(name, proxy, true);
  }
  return proxy;
}

uint32_t TProxyTexture::GetWidth() {
  // A rotated region holds the image turned, so the image's width is the region's height.
  return static_cast<uint32_t>(m_rotated ? m_region.bottom - m_region.top
                                         : m_region.right - m_region.left);
}

uint32_t TProxyTexture::GetHeight() {
  return static_cast<uint32_t>(m_rotated ? m_region.right - m_region.left
                                         : m_region.bottom - m_region.top);
}

bool TProxyTexture::IsSlow() { return m_page->IsSlow(); }

bool TProxyTexture::IsRenderTarget() const { return m_page->IsRenderTarget(); }

bool TProxyTexture::HasAlpha() { return m_page->HasAlpha(); }

bool TProxyTexture::GetTexCoordRect(TTexCoordRect& rect, bool& rotated) {
  rect = m_texCoords;
  rotated = m_rotated;
  // Always succeeds; the coordinates were fixed in the constructor.
  return true;
}

TGfxTexture* TProxyTexture::GetDeviceTexture() { return m_page->GetDeviceTexture(); }

std::shared_ptr<TTexture> TProxyTexture::GetPageTexture() { return m_page; }

void TProxyTexture::Draw(const TDrawSpec& spec) {
  TDrawSpec onPage = spec;
  if ((spec.flags & kDrawSourceRect) != 0) {
    const TRect& source = spec.sourceRect;
    if (m_rotated) {
      // The image lies turned a quarter counter-clockwise: its x runs up the
      // region from the bottom, its y along the region from the left.
      const int32_t width = m_region.bottom - m_region.top;
      // Example: region (100,200)-(140,260) gives width 60, and source (0,0)-(10,5) becomes
      // (100,250)-(105,260) on the page.
      onPage.sourceRect = TRect(m_region.left + source.top, m_region.top + width - source.right,
                                m_region.left + source.bottom, m_region.top + width - source.left);
    } else {
      // Example: source (0,0)-(10,5) in a region that starts at (64,32) becomes (64,32)-(74,37).
      onPage.sourceRect = TRect(source.left + m_region.left, source.top + m_region.top,
                                source.right + m_region.left, source.bottom + m_region.top);
    }
  } else {
    onPage.sourceRect = m_region;
  }
  // The flag is set in both branches so the page draws the rectangle worked out here.
  onPage.flags |= kDrawSourceRect;
  if (m_rotated) {
    onPage.flags |= kDrawQuarterTurn;
  }
  m_page->Draw(onPage);
}

std::shared_ptr<TProxyTexture> FindProxyTexture(const TString& name) {
  TAssetManager* manager = GetAssetManager();
  std::shared_ptr<TAsset> asset = manager != nullptr ? manager->FindAsset(name) : nullptr;
  // An asset of another class under the same name gives empty instead of a wrong cast.
  if (!asset || !asset->IsKindOf(&TProxyTexture::ClassId)) {
    return nullptr;
  }
  return std::static_pointer_cast<TProxyTexture>(asset);
}

}  // namespace RE50
