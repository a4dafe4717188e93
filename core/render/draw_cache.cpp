/*
 * Batches the renderer's draws so that many small ones reach the back end as one. Triangle lists,
 * sprite quads (four-vertex fans, turned into six list vertices) and indexed triangle lists are
 * copied into one vertex buffer and drawn together when Flush runs; other primitive types go
 * straight through after a flush. Each copied vertex has its u and v mapped into the bound
 * texture's page. A texture change is deferred: ChangeTexture saves the batch's settings and
 * texture, and the next Add call either gives the new page a slot, so that small unindexed draws
 * with different textures share one slotted draw, or draws the batch under its saved state. Until
 * Init runs, capacity is zero and every nonempty set is dropped.
 */
#include "core/render/draw_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log/log.h"
#include "core/render/renderer.h"
#include "core/render/texture_tracker.h"
#include "platform/host/gfx/gfx_device.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

namespace {

// Where u sits in a vertex of each kind (v follows).
uint32_t UvOffset(int32_t kind) {
  // Kinds not named here take 24.
  switch (kind) {
    case kVertexColored:
    case kVertexSprite:
      return 16;
    case kVertexTransformed:
      return 20;
    default:
      return 24;
  }
}

// The area a triangle list covers in its vertices' x and y (pixels in 2D);
// a quad given as a four-vertex fan counts as its two triangles.
float CoveredArea(const TVertexSet& set, bool quadFan) {
  const uint8_t* vertices = static_cast<const uint8_t*>(set.GetVertices());
  const size_t stride = static_cast<size_t>(set.GetStride());
  const auto triangle = [vertices, stride](int32_t a, int32_t b, int32_t c) {
    float p[3][2];
    const int32_t corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      // Only the first two floats of each vertex are read, so x and y must lead every kind this is
      // used on.
      std::memcpy(p[k], vertices + static_cast<size_t>(corners[k]) * stride, sizeof p[k]);
    }
    // Half the cross product's size; for (0,0), (4,0), (0,3) this is |4*3 - 0*0| * 0.5 = 6.
    return std::fabs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                     (p[2][0] - p[0][0]) * (p[1][1] - p[0][1])) *
           0.5f;
  };
  if (quadFan) {
    // Splits along the 0-2 diagonal, the same split AddVertices uses to turn the quad into list
    // triangles.
    return triangle(0, 1, 2) + triangle(0, 2, 3);
  }
  float area = 0.0f;
  // Vertices past the last full triangle are ignored; a count of 7 sums two triangles.
  for (int32_t i = 0; i + 2 < set.GetCount(); i += 3) {
    area += triangle(i, i + 1, i + 2);
  }
  return area;
}

}  // namespace

// set_ starts with no kind, so the first real kind always passes through SetVertexKind and sets
// the stride.
TDrawCache::TDrawCache(TRendererData& state, TRendererImpl& backEnd)
    : state_(state), backEnd_(backEnd), set_(kVertexNoKind, nullptr, 0) {}

TDrawCache::~TDrawCache() = default;

void TDrawCache::Init() {
  // The back end's primitive limit times 28 bytes, capped at kMaxBufferBytes; 1000 primitives give
  // 28000 bytes.
  const uint64_t wanted = std::min<uint64_t>(
      static_cast<uint64_t>(backEnd_.MaxPrimitiveCount()) * 28u, kMaxBufferBytes);
  // Init can be called again: it only ever grows the buffer.
  if (vertexBytes_ >= wanted) {
    return;
  }
  // The open batch's vertices live in the old buffer, so they must be drawn before it is released.
  Flush();
  vertexBuffer_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(wanted));
  vertexBytes_ = static_cast<uint32_t>(wanted);
  set_.SetVertices(vertexBuffer_.get());
  // With no stride yet, capacity is set later by SetVertexKind.
  if (stride_ != 0) {
    capacity_ = std::min<uint32_t>(vertexBytes_ / stride_, kMaxVertices);
  }
  // The index and slot buffers are allocated once and keep their size over later Inits.
  if (indexBuffer_.empty()) {
    indexBuffer_.assign(kIndexCapacity, 0);
    batchIndices_ = 0;
  }
  // An empty slots_ is what later turns texture sharing off.
  if (slots_.empty() && backEnd_.MaxTextureSlots() > 1) {
    slots_.assign(kMaxVertices, 0);
  }
}

void TDrawCache::Flush() {
  // A pending change means the batch still belongs to the previous texture and settings, so it is
  // drawn under those and the change is dropped.
  if (changingTexture_) {
    changingTexture_ = false;
    if (batchOpen_) {
      FlushAsBefore();
    }
    batchTexture_.reset();
    return;
  }
  if (batchOpen_) {
    DrawBatch();
  }
}

void TDrawCache::DrawBatch() {
  set_.SetCount(static_cast<int32_t>(batchVertices_));
  if (slotCount_ > 1) {
    const std::shared_ptr<TTexture> bound = backEnd_.GetBoundTexture();
    // Slot 0's texture is bound for the draw, the other pages are passed beside it, and each
    // vertex's slot byte picks among them; the caller's binding is restored afterwards.
    backEnd_.SetBoundTexture(slotBound_[0]);
    for (uint32_t slot = 0; slot < slotCount_; ++slot) {
      TTextureTracker::Instance().Touch(slotBound_[slot]);
    }
    backEnd_.DrawSlottedVertices(set_, slotPages_ + 1, static_cast<int32_t>(slotCount_ - 1),
                                 slots_.data());
    backEnd_.SetBoundTexture(bound);
  } else {
    TTextureTracker::Instance().Touch(backEnd_.GetBoundTexture());
    if (indexed_) {
      backEnd_.DrawIndexedVertices(kPrimTriangleList, set_, indexBuffer_.data(),
                                   static_cast<int32_t>(batchIndices_));
      // The index count is reset only here; the other counters are reset below for every path.
      batchIndices_ = 0;
    } else {
      backEnd_.DrawVertices(kPrimTriangleList, set_);
    }
  }
  bytesUsed_ = 0;
  batchVertices_ = 0;
  batchOpen_ = false;
  ResetSlots();
}

void TDrawCache::ResetSlots() {
  for (uint32_t slot = 0; slot < slotCount_; ++slot) {
    // Releasing the references keeps drawn textures from being held until the next batch.
    slotBound_[slot].reset();
    slotPages_[slot].reset();
  }
  slotCount_ = 0;
  currentSlot_ = 0;
}

void TDrawCache::FlushAsBefore() {
  const TRendererImpl::TDrawSettings settings = backEnd_.GetDrawSettings();
  const std::shared_ptr<TTexture> bound = backEnd_.GetBoundTexture();
  // The batch is drawn under its own saved state, and the current state is put back afterwards, so
  // the draw that is waiting sees nothing change.
  backEnd_.SetDrawSettings(batchSettings_);
  backEnd_.SetBoundTexture(batchTexture_);
  DrawBatch();
  backEnd_.SetDrawSettings(settings);
  backEnd_.SetBoundTexture(bound);
}

void TDrawCache::ChangeTexture() {
  // With no open batch there is nothing to keep; a second call keeps the state saved by the first.
  if (!batchOpen_ || changingTexture_) {
    return;
  }
  const int32_t kind = set_.GetKind();
  // Sharing needs an unindexed batch, a slot buffer, a back end with two or more slots and a kind
  // from colored to transformed; otherwise the batch is drawn now.
  if (indexed_ || slots_.empty() || backEnd_.MaxTextureSlots() < 2 || kind < kVertexColored ||
      kind > kVertexTransformed) {
    Flush();
    return;
  }
  // The next draw's settings are not applied yet: these are the batch's.
  batchSettings_ = backEnd_.GetDrawSettings();
  batchTexture_ = backEnd_.GetBoundTexture();
  changingTexture_ = true;
}

int32_t TDrawCache::SlotForBoundTexture() const {
  // Only textures the device holds can share a draw: a texture without its
  // device object draws as none.
  const auto drawable = [](const std::shared_ptr<TTexture>& page) {
    TGfxTexture* device = page ? page->GetDeviceTexture() : nullptr;
    return device != nullptr && !device->IsCube();
  };
  const std::shared_ptr<TTexture>& bound = backEnd_.GetBoundTexture();
  // If slot 0's page cannot be drawn, the whole batch cannot share.
  if (slotCount_ == 0 || !bound || !drawable(slotPages_[0])) {
    return -1;
  }
  // Slots are keyed by page, so two textures on one page use one slot.
  const std::shared_ptr<TTexture> page = bound->GetPageTexture();
  if (!drawable(page)) {
    return -1;
  }
  for (uint32_t slot = 0; slot < slotCount_; ++slot) {
    if (slotPages_[slot] == page) {
      return static_cast<int32_t>(slot);
    }
  }
  const uint32_t room = std::min(kMaxSlots, backEnd_.MaxTextureSlots());
  // slotCount_ names a new slot; once room is used up, a further page gets -1.
  return slotCount_ < room ? static_cast<int32_t>(slotCount_) : -1;
}

bool TDrawCache::SettleTextureChange(int32_t kind, int32_t vertices, bool plainList, float area) {
  if (!changingTexture_) {
    return false;
  }
  changingTexture_ = false;
  // Negative counts become 0, which never join.
  const uint32_t count = static_cast<uint32_t>(std::max(vertices, 0));
  // The draw joins only if the batch is open and all small, the draw is a plain list of the
  // batch's kind, it is no larger than kSmallArea, it fits, and the settings are those the batch
  // was saved with.
  if (batchOpen_ && plainList && kind == set_.GetKind() && count > 0 && batchSmall_ &&
      area <= kSmallArea &&
      batchVertices_ + count <= capacity_ && backEnd_.GetDrawSettings() == batchSettings_) {
    const int32_t slot = SlotForBoundTexture();
    if (slot >= 0) {
      if (static_cast<uint32_t>(slot) == slotCount_) {
        slotBound_[slot] = backEnd_.GetBoundTexture();
        // The page is stored as well as the texture, since the slot lookup compares pages.
        slotPages_[slot] = slotBound_[slot]->GetPageTexture();
        ++slotCount_;
      }
      // AppendVertices stamps this slot into each vertex it adds.
      currentSlot_ = static_cast<uint8_t>(slot);
      batchTexture_.reset();
      return true;
    }
  }
  // Otherwise the batch is drawn under its saved state before the new draw begins.
  if (batchOpen_) {
    FlushAsBefore();
  }
  batchTexture_.reset();
  return false;
}

void TDrawCache::SetVertexKind(int32_t kind) {
  if (kind == set_.GetKind()) {
    return;
  }
  // A new kind has a different stride, so the open batch cannot take it.
  Flush();
  set_.SetKind(kind);
  // Kinds outside lit to transformed keep the previous stride and capacity.
  if (kind >= kVertexLit && kind <= kVertexTransformed) {
    stride_ = VertexStride(kind);
    capacity_ = std::min<uint32_t>(vertexBytes_ / stride_, kMaxVertices);
  }
}

bool TDrawCache::DropsOversized(const TVertexSet& set) {
  // A negative count counts as zero and is never oversized.
  if (static_cast<uint32_t>(std::max(set.GetCount(), 0)) <= capacity_) {
    return false;
  }
  // Before Init every draw is too large; that is expected and says nothing.
  if (capacity_ > 0 && !oversizeLogged_) {
    oversizeLogged_ = true;
    LogFormat("TDrawCache: a set of %d vertices is larger than the cache (%u) and is not drawn",
              set.GetCount(), capacity_);
  }
  return true;
}

void TDrawCache::MapTexCoords(uint8_t* vertices, int32_t count) {
  const std::shared_ptr<TTexture>& texture = backEnd_.GetBoundTexture();
  TTexCoordRect rect;
  bool rotated = false;
  // A texture without a rect leaves u and v unchanged.
  if (!texture || !texture->GetTexCoordRect(rect, rotated)) {
    return;
  }
  const uint32_t offset = UvOffset(set_.GetKind());
  for (int32_t i = 0; i < count; ++i) {
    float uv[2];
    uint8_t* at = vertices + static_cast<size_t>(i) * stride_ + offset;
    std::memcpy(uv, at, sizeof uv);
    // With uScale 0.5 and uOffset 0.25, u = 1 becomes 0.75.
    uv[0] = uv[0] * rect.uScale + rect.uOffset;
    uv[1] = uv[1] * rect.vScale + rect.vOffset;
    std::memcpy(at, uv, sizeof uv);
  }
}

void TDrawCache::AppendVertices(const TVertexSet& set) {
  // The first set of a batch resets the slots, makes the bound texture's page slot 0 and marks the
  // batch small until a larger draw joins.
  if (batchVertices_ == 0) {
    ResetSlots();
    batchSmall_ = true;
    slotBound_[0] = backEnd_.GetBoundTexture();
    slotPages_[0] = slotBound_[0] ? slotBound_[0]->GetPageTexture() : nullptr;
    slotCount_ = 1;
  }
  uint8_t* at = vertexBuffer_.get() + bytesUsed_;
  const uint32_t bytes = static_cast<uint32_t>(set.GetCount()) * stride_;
  std::memcpy(at, set.GetVertices(), bytes);
  MapTexCoords(at, set.GetCount());
  if (!slots_.empty() && !indexed_) {
    // Each vertex gets its slot byte, starting at the batch's current vertex count.
    std::memset(slots_.data() + batchVertices_, currentSlot_, static_cast<size_t>(set.GetCount()));
  }
  bytesUsed_ += bytes;
  batchVertices_ += static_cast<uint32_t>(set.GetCount());
  batchOpen_ = true;
}

void TDrawCache::DrawAlone(int32_t type, const TVertexSet& set, const uint16_t* indices,
                           int32_t indexCount) {
  // The flush keeps earlier batched draws ahead of this one and frees the buffer's start for the
  // copy.
  Flush();
  std::memcpy(vertexBuffer_.get(), set.GetVertices(),
              static_cast<size_t>(set.GetCount()) * stride_);
  MapTexCoords(vertexBuffer_.get(), set.GetCount());
  // The copy points into the cache buffer, so the caller's vertices keep their original u and v.
  const TVertexSet copy = TVertexSet::CopyWithData(set, vertexBuffer_.get());
  TTextureTracker::Instance().Touch(backEnd_.GetBoundTexture());
  if (indices != nullptr) {
    backEnd_.DrawIndexedVertices(type, copy, indices, indexCount);
  } else {
    backEnd_.DrawVertices(type, copy);
  }
}

void TDrawCache::AddVertices(int32_t type, const TVertexSet& set) {
  // A pending change is settled first, with a quad counted as its six list vertices and the area
  // of its two triangles.
  if (changingTexture_) {
    // A quad joins as the two triangles it becomes.
    const bool quad =
        type == kPrimTriangleFan && set.GetCount() == 4 && set.GetKind() == kVertexSprite;
    const bool plainList = quad || type == kPrimTriangleList;
    SettleTextureChange(set.GetKind(), quad ? 6 : set.GetCount(), plainList,
                        plainList && set.GetCount() > 0 ? CoveredArea(set, quad) : 0.0f);
  }
  SetVertexKind(set.GetKind());
  if (set.GetCount() <= 0 || DropsOversized(set)) {
    return;
  }
  if (type == kPrimTriangleFan && set.GetCount() == 4 && set.GetKind() == kVertexSprite) {
    // A quad joins the batch as two list triangles.
    const TColorVertex* fan = static_cast<const TColorVertex*>(set.GetVertices());
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
      quad_[i] = fan[kOrder[i]];
    }
    // The six vertices go through the list path below; the change was already settled, so it is
    // not settled twice.
    AddVertices(kPrimTriangleList, TVertexSet::MakeKind2(quad_, 6));
    return;
  }
  if (type != kPrimTriangleList) {
    DrawAlone(type, set, nullptr, 0);
    return;
  }
  // Indexed and plain draws never share a batch.
  if (batchOpen_ && indexed_) {
    Flush();
  }
  indexed_ = false;
  const bool shareable = !slots_.empty() && set.GetKind() >= kVertexColored &&
                         set.GetKind() <= kVertexTransformed;
  // Draws that cannot share count as large, so they mark the batch as not small.
  const float area = shareable ? CoveredArea(set, false) : kSmallArea + 1.0f;
  // A full batch is drawn, as is a batch with several textures that a large draw would join.
  if (batchVertices_ + static_cast<uint32_t>(set.GetCount()) > capacity_ ||
      (slotCount_ > 1 && area > kSmallArea)) {
    Flush();
  }
  AppendVertices(set);
  if (area > kSmallArea) {
    batchSmall_ = false;
  }
}

void TDrawCache::AddIndexedVertices(int32_t type, const TVertexSet& set, const uint16_t* indices,
                                    int32_t indexCount) {
  if (changingTexture_) {
    // Indexed draws never join a texture change, so the batch is drawn under its saved state.
    SettleTextureChange(set.GetKind(), set.GetCount(), false, 0.0f);
  }
  SetVertexKind(set.GetKind());
  if (set.GetCount() <= 0 || indexCount <= 0 || DropsOversized(set)) {
    return;
  }
  // An index list larger than the whole index buffer can never be batched.
  if (type != kPrimTriangleList || static_cast<uint32_t>(indexCount) > indexBuffer_.size()) {
    DrawAlone(type, set, indices, indexCount);
    return;
  }
  if (batchOpen_ && !indexed_) {
    Flush();
  }
  indexed_ = true;
  if (batchVertices_ + static_cast<uint32_t>(set.GetCount()) > capacity_ ||
      batchIndices_ + static_cast<uint32_t>(indexCount) > indexBuffer_.size()) {
    Flush();
  }
  // Indices are moved past the vertices already in the batch: with 100 there, index 3 becomes 103.
  const uint16_t base = static_cast<uint16_t>(batchVertices_);
  for (int32_t i = 0; i < indexCount; ++i) {
    indexBuffer_[batchIndices_ + i] = static_cast<uint16_t>(indices[i] + base);
  }
  batchIndices_ += static_cast<uint32_t>(indexCount);
  AppendVertices(set);
}

}  // namespace RE50
