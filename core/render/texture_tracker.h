#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>

namespace RE50 {

class TTexture;

// Measures how much texture memory the frames would move through a video
// memory of the size "virtualvram": a least-recently-used cache of the
// textures drawn with, simulated only. A texture entering it adds its bytes
// to the frame's count; the least recently used leave until the rest fits.
// It frees and unloads nothing, nor keeps anything alive: it refers to the
// textures weakly, and a texture freed meanwhile leaves it at the next frame,
// as it would leave a video memory. Main thread, inside the renderer's frame.
class TTextureTracker {
 public:
  static TTextureTracker& Instance();

  virtual ~TTextureTracker() = default;

  // Reads the budget again (a change empties the tracker), lets the textures
  // freed since the last frame go and starts the frame's count.
  void BeginFrame();
  void Touch(const std::shared_ptr<TTexture>& texture);
  int32_t GetFrameBytes() const { return m_frameBytes; }
  int32_t GetResidentBytes() const { return m_residentBytes; }
  int32_t GetBudget() const { return m_budget; }
  void Reset();

  // Surface bytes of a texture that owns pixels; 0 for anything else.
  static int32_t TextureBytes(const std::shared_ptr<TTexture>& texture);

 private:
  struct TEntry {
    std::weak_ptr<TTexture> texture;
    int32_t bytes = 0;
  };
  using TOrder = std::list<TEntry>;

  void Remove(TOrder::iterator entry);

  TOrder m_order;  // least recently used first
  std::map<std::weak_ptr<TTexture>, TOrder::iterator, std::owner_less<std::weak_ptr<TTexture>>> m_index;
  int32_t m_residentBytes = 0;
  int32_t m_budget = 0;
  int32_t m_frameBytes = 0;
};

}  // namespace RE50
