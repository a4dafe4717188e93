/*
 * Runs the simulated video-memory cache. BeginFrame is called once per frame before any Touch, and
 * Touch is called for each texture drawn. Entries sit in a list ordered least recently used first.
 * A map keyed by weak pointers with owner ordering indexes the entries, so expired textures still
 * compare.
 */
#include "core/render/texture_tracker.h"

#include "core/render/surface_texture.h"
#include "core/settings/settings.h"

namespace RE50 {

TTextureTracker& TTextureTracker::Instance() {
  // Lives to the end of the process; the renderer empties it when it goes.
  static TTextureTracker* tracker = new TTextureTracker();
  return *tracker;
}

void TTextureTracker::BeginFrame() {
  const int32_t budget = GetConfig("virtualvram", "").ToInt();
  // A changed budget drops every entry instead of evicting down to the new size.
  if (budget != m_budget) {
    m_budget = budget;
    Reset();
  }
  for (auto entry = m_order.begin(); entry != m_order.end();) {
    // The next iterator is taken first because Remove erases the current entry.
    const auto next = std::next(entry);
    if (entry->texture.expired()) {
      Remove(entry);
    }
    entry = next;
  }
  m_frameBytes = 0;
}

void TTextureTracker::Remove(TOrder::iterator entry) {
  m_residentBytes -= entry->bytes;
  m_index.erase(entry->texture);
  m_order.erase(entry);
}

void TTextureTracker::Reset() {
  m_residentBytes = 0;
  m_index.clear();
  m_order.clear();
}

int32_t TTextureTracker::TextureBytes(const std::shared_ptr<TTexture>& texture) {
  if (!texture || !texture->IsKindOf(&TSurfaceTexture::ClassId)) {
    return 0;
  }
  const TPoint size = static_cast<TSurfaceTexture&>(*texture).GetSurfaceSize();
  // Four bytes per pixel, computed in 64 bits before clamping: a 1024 by 1024 surface counts
  // 4194304.
  const int64_t bytes = static_cast<int64_t>(size.x) * size.y * 4;
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

void TTextureTracker::Touch(const std::shared_ptr<TTexture>& touched) {
  if (!touched) {
    return;
  }
  // All images of one atlas page, and every frame of an animated texture,
  // count as the one texture that holds their pixels.
  std::shared_ptr<TTexture> texture = touched->GetPixelOwner();
  if (!texture) {
    return;
  }
  auto found = m_index.find(texture);
  if (found == m_index.end()) {
    const int32_t bytes = TextureBytes(texture);
    m_order.push_back(TEntry{texture, bytes});
    m_index.emplace(texture, std::prev(m_order.end()));
    m_residentBytes += bytes;
    m_frameBytes += bytes;
    // A texture larger than the whole budget empties the list, itself included, yet its bytes stay
    // in the frame's count. A budget of 0 evicts every new texture at once.
    while (m_budget < m_residentBytes && !m_order.empty()) {
      Remove(m_order.begin());
    }
    return;
  }
  // A texture already present is only moved to the most-recent end; its bytes are not counted
  // again.
  if (found->second != std::prev(m_order.end())) {
    m_order.splice(m_order.end(), m_order, found->second);
  }
}

}  // namespace RE50
