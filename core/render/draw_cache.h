#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/vertex_set.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

struct TRendererData;

// Collects consecutive triangle-list draws with the same texture, effect and
// vertex kind into one buffer and sends them as one draw when something
// changes; quads given as four-vertex fans join the batch as two triangles.
// Where the device draws several textures at once, a plain batch of unlit
// vertices takes up to that many: a change of texture with every other
// setting alike adds the texture to the batch instead of ending it.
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
  // The bound texture is about to change (before the next draw's settings
  // are applied): the batch ends now, or at the next draw unless that draw
  // can join it.
  void ChangeTexture();
  bool IsChangingTexture() const { return changingTexture_; }
  void SetVertexKind(int32_t kind);
  void AddVertices(int32_t type, const TVertexSet& set);
  void AddIndexedVertices(int32_t type, const TVertexSet& set, const uint16_t* indices,
                          int32_t indexCount);

  bool IsBatchOpen() const { return batchOpen_; }
  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetBatchVertices() const { return batchVertices_; }
  uint32_t GetBatchTextures() const { return slotCount_; }

 private:
  static constexpr uint32_t kMaxSlots = 4;
  // Where the device cannot pick each triangle's texture alone (drivers
  // other than llvmpipe), every pixel of a batch of several textures samples
  // each of them, so only small draws share one (sprites, icons, letters): a
  // flush costs the rasteriser about as much as this many pixels sampled again.
  static constexpr float kSmallArea = 64.0f * 64.0f;

  // Ends a texture change: the new draw joins the batch (true) or the batch
  // is drawn as it was set up.
  bool SettleTextureChange(int32_t kind, int32_t vertices, bool plainList, float area);
  // The batch's slot for the bound texture, a new one when there is room;
  // -1 when it cannot join.
  int32_t SlotForBoundTexture() const;
  // Draws the batch with the settings and texture it was made with.
  void FlushAsBefore();
  void DrawBatch();
  void ResetSlots();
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
  // The batch's textures, slot 0 the one of its first draw: as bound (an
  // atlas image) and the page the device draws, and each batched vertex's slot.
  std::shared_ptr<TTexture> slotBound_[kMaxSlots];
  std::shared_ptr<TTexture> slotPages_[kMaxSlots];
  uint32_t slotCount_ = 0;
  uint8_t currentSlot_ = 0;
  std::vector<uint8_t> slots_;
  // A texture change waiting for the next draw: the settings and the bound
  // texture the batch was made with.
  bool changingTexture_ = false;
  bool batchSmall_ = true;  // every draw of the batch is small
  TRendererImpl::TDrawSettings batchSettings_;
  std::shared_ptr<TTexture> batchTexture_;
  bool oversizeLogged_ = false;
};

}  // namespace RE50
