#include "core/render/draw_cache.h"

#include <algorithm>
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

}  // namespace

TDrawCache::TDrawCache(TRendererData& state, TRendererImpl& backEnd)
    : state_(state), backEnd_(backEnd), set_(kVertexNoKind, nullptr, 0) {}

TDrawCache::~TDrawCache() = default;

void TDrawCache::Init() {
  const uint64_t wanted = std::min<uint64_t>(
      static_cast<uint64_t>(backEnd_.MaxPrimitiveCount()) * 28u, kMaxBufferBytes);
  if (vertexBytes_ >= wanted) {
    return;
  }
  Flush();
  vertexBuffer_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(wanted));
  vertexBytes_ = static_cast<uint32_t>(wanted);
  set_.SetVertices(vertexBuffer_.get());
  if (stride_ != 0) {
    capacity_ = std::min<uint32_t>(vertexBytes_ / stride_, kMaxVertices);
  }
  if (indexBuffer_.empty()) {
    indexBuffer_.assign(kIndexCapacity, 0);
    batchIndices_ = 0;
  }
}

void TDrawCache::Flush() {
  if (!batchOpen_) {
    return;
  }
  set_.SetCount(static_cast<int32_t>(batchVertices_));
  TTextureTracker::Instance().Touch(backEnd_.GetBoundTexture());
  if (indexed_) {
    backEnd_.DrawIndexedVertices(kPrimTriangleList, set_, indexBuffer_.data(),
                                 static_cast<int32_t>(batchIndices_));
    batchIndices_ = 0;
  } else {
    backEnd_.DrawVertices(kPrimTriangleList, set_);
  }
  bytesUsed_ = 0;
  batchVertices_ = 0;
  batchOpen_ = false;
}

void TDrawCache::SetVertexKind(int32_t kind) {
  if (kind == set_.GetKind()) {
    return;
  }
  Flush();
  set_.SetKind(kind);
  if (kind >= kVertexLit && kind <= kVertexTransformed) {
    stride_ = VertexStride(kind);
    capacity_ = std::min<uint32_t>(vertexBytes_ / stride_, kMaxVertices);
  }
}

bool TDrawCache::DropsOversized(const TVertexSet& set) {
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
  if (!texture || !texture->GetTexCoordRect(rect, rotated)) {
    return;
  }
  const uint32_t offset = UvOffset(set_.GetKind());
  for (int32_t i = 0; i < count; ++i) {
    float uv[2];
    uint8_t* at = vertices + static_cast<size_t>(i) * stride_ + offset;
    std::memcpy(uv, at, sizeof uv);
    uv[0] = uv[0] * rect.uScale + rect.uOffset;
    uv[1] = uv[1] * rect.vScale + rect.vOffset;
    std::memcpy(at, uv, sizeof uv);
  }
}

void TDrawCache::AppendVertices(const TVertexSet& set) {
  uint8_t* at = vertexBuffer_.get() + bytesUsed_;
  const uint32_t bytes = static_cast<uint32_t>(set.GetCount()) * stride_;
  std::memcpy(at, set.GetVertices(), bytes);
  MapTexCoords(at, set.GetCount());
  bytesUsed_ += bytes;
  batchVertices_ += static_cast<uint32_t>(set.GetCount());
  batchOpen_ = true;
}

void TDrawCache::DrawAlone(int32_t type, const TVertexSet& set, const uint16_t* indices,
                           int32_t indexCount) {
  Flush();
  std::memcpy(vertexBuffer_.get(), set.GetVertices(),
              static_cast<size_t>(set.GetCount()) * stride_);
  MapTexCoords(vertexBuffer_.get(), set.GetCount());
  const TVertexSet copy = TVertexSet::CopyWithData(set, vertexBuffer_.get());
  TTextureTracker::Instance().Touch(backEnd_.GetBoundTexture());
  if (indices != nullptr) {
    backEnd_.DrawIndexedVertices(type, copy, indices, indexCount);
  } else {
    backEnd_.DrawVertices(type, copy);
  }
}

void TDrawCache::AddVertices(int32_t type, const TVertexSet& set) {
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
    AddVertices(kPrimTriangleList, TVertexSet::MakeKind2(quad_, 6));
    return;
  }
  if (type != kPrimTriangleList) {
    DrawAlone(type, set, nullptr, 0);
    return;
  }
  if (batchOpen_ && indexed_) {
    Flush();
  }
  indexed_ = false;
  if (batchVertices_ + static_cast<uint32_t>(set.GetCount()) > capacity_) {
    Flush();
  }
  AppendVertices(set);
}

void TDrawCache::AddIndexedVertices(int32_t type, const TVertexSet& set, const uint16_t* indices,
                                    int32_t indexCount) {
  SetVertexKind(set.GetKind());
  if (set.GetCount() <= 0 || indexCount <= 0 || DropsOversized(set)) {
    return;
  }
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
  const uint16_t base = static_cast<uint16_t>(batchVertices_);
  for (int32_t i = 0; i < indexCount; ++i) {
    indexBuffer_[batchIndices_ + i] = static_cast<uint16_t>(indices[i] + base);
  }
  batchIndices_ += static_cast<uint32_t>(indexCount);
  AppendVertices(set);
}

}  // namespace RE50
