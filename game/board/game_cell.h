#pragma once
#include <cstdint>
#include <memory>

#include "game/board/lerp_sprite.h"

namespace RE50 {
class TAnimatedSprite;
class TAnimatedTexture;
class TAssetMap;
class TClock;
}  // namespace RE50

// The tile under a board slot: the coloured tile a level asks the player to
// clear, its clear effect, and the explosions of timebombs and reaped bonus
// tokens.
class TGameCell : public CLerpSprite {
 public:
  static constexpr int32_t kCellColored = 1;

  // assets may be null: the cell then shows no pictures but keeps its state.
  explicit TGameCell(RE50::TAssetMap* assets);

  void SetColored(bool on);
  bool IsColored() const { return (m_flags & kCellColored) != 0; }
  void RefreshColored() { SetColored(IsColored()); }
  // The tile plays "explode"; call before SetColored(false), and the tile
  // stays until that animation ends.
  void PlayClearEffect();
  void ExplodeTimebomb();
  void ExplodeLife();
  void SetClock(const std::shared_ptr<RE50::TClock>& clock);
  void Update(uint32_t elapsed) override;

  const std::shared_ptr<RE50::TAnimatedSprite>& ScoreTile() const { return m_scoreTile; }
  const std::shared_ptr<RE50::TAnimatedSprite>& Explosion() const { return m_explosion; }

 private:
  void Explode(std::shared_ptr<RE50::TAnimatedTexture>& texture, const char* name);
  std::shared_ptr<RE50::TAnimatedSprite> AddChildPicture(const std::shared_ptr<RE50::TAnimatedTexture>& texture,
                                                         int32_t layer);
  void DropWhenDone(std::shared_ptr<RE50::TAnimatedSprite>& picture);

  int32_t m_flags = 0;
  std::shared_ptr<RE50::TAnimatedSprite> m_animated;
  std::shared_ptr<RE50::TAnimatedSprite> m_explosion;
  std::shared_ptr<RE50::TAnimatedTexture> m_timebombTexture;
  std::shared_ptr<RE50::TAnimatedTexture> m_lifeTexture;
  std::shared_ptr<RE50::TAnimatedSprite> m_scoreTile;
  std::shared_ptr<RE50::TAnimatedTexture> m_scoreTileTexture;
  RE50::TAssetMap* m_assets = nullptr;
};
