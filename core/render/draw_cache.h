#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/vertex_set.h"

namespace RE50 {

class TRendererImpl;
struct TRendererData;

// Collects consecutive triangle-list draws with the same texture, effect and
// vertex kind into one buffer and sends them as one draw when something
// changes; quads given as four-vertex fans join the batch as two triangles.
class TDrawCache {
 public:
  static constexpr uint32_t kMaxBufferBytes = 0x200000;
  static constexpr uint32_t kMaxVertices = 65535;
  static constexpr uint32_t kIndexCapacity = 65535;

  TDrawCache(TRendererData& state, TRendererImpl& backEnd);
  virtual ~TDrawCache();
  TDrawCache(const TDrawCache&) = delete;
  TDrawCache& operator=(const TDrawCache&) = delete;

  // Sizes the buffers for the device; until then every draw is dropped.
  void Init();
  void Flush();
  void SetVertexKind(int32_t kind);
  void AddVertices(int32_t type, const TVertexSet& set);
  void AddIndexedVertices(int32_t type, const TVertexSet& set, const uint16_t* indices,
                          int32_t indexCount);

  bool IsBatchOpen() const { return batchOpen_; }
  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetBatchVertices() const { return batchVertices_; }

 private:
  bool DropsOversized(const TVertexSet& set);
  void AppendVertices(const TVertexSet& set);
  void MapTexCoords(uint8_t* vertices, int32_t count);
  void DrawAlone(int32_t type, const TVertexSet& set, const uint16_t* indices,
                 int32_t indexCount);

  TRendererData& state_;
  TRendererImpl& backEnd_;
  // Not zeroed: only the pages a batch reaches become resident, and the
  // game's batches use a small part of it.
  std::unique_ptr<uint8_t[]> vertexBuffer_;
  uint32_t vertexBytes_ = 0;
  uint32_t stride_ = 0;
  uint32_t capacity_ = 0;
  uint32_t bytesUsed_ = 0;
  bool batchOpen_ = false;
  uint32_t batchVertices_ = 0;
  std::vector<uint16_t> indexBuffer_;
  uint32_t batchIndices_ = 0;
  bool indexed_ = false;
  TVertexSet set_;
  TColorVertex quad_[6];  // a four-vertex fan rewritten as a list
  bool oversizeLogged_ = false;
};

}  // namespace RE50
