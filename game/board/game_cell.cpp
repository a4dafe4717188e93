/*
 * Gives a board cell its pictures: a root animated sprite to which the coloured score tile and a
 * timebomb or life explosion are added as child sprites. Textures are loaded from the asset map on
 * first need and kept; with no asset map the cell keeps only its coloured flag. Update removes
 * finished pictures before the lerp update.
 */
#include "game/board/game_cell.h"

#include "core/assets/asset_map.h"
#include "core/render/draw_spec.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"

using RE50::TAnimatedSprite;
using RE50::TAnimatedTexture;

namespace {

constexpr int32_t kScoreTileLayer = 10;
constexpr int32_t kExplosionLayer = 100;

}  // namespace

TGameCell::TGameCell(RE50::TAssetMap* assets) : m_assets(assets) {
  m_animated = TAnimatedSprite::Create(0);
  m_animated->PlayAnimationByName("main");
  m_animated->SetVisible(true);
  m_sprite = m_animated;
}

// Each child takes the root's clock, so it animates in step with the cell, and starts from a
// default draw spec.
std::shared_ptr<TAnimatedSprite> TGameCell::AddChildPicture(const std::shared_ptr<TAnimatedTexture>& texture,
                                                            int32_t layer) {
  auto picture = TAnimatedSprite::Create(layer);
  picture->SetDrawable(texture);
  picture->PlayAnimationByName("main");
  picture->SetVisible(true);
  picture->GetDrawSpec() = RE50::TDrawSpec();
  picture->SetClock(m_animated->GetClock());
  m_animated->AddChild(picture, false);
  return picture;
}

void TGameCell::SetColored(bool on) {
  m_flags = on ? (m_flags | kCellColored) : (m_flags & ~kCellColored);
  // Turning the flag off leaves the tile for Update to drop once its animation ends; turning it on
  // while a tile exists adds no second one.
  if (!on || m_scoreTile) return;
  if (!m_scoreTileTexture && m_assets) {
    m_scoreTileTexture = m_assets->GetAnimatedTexture("tokens/scoresquare/scoretile");
  }
  if (m_scoreTileTexture && m_animated) m_scoreTile = AddChildPicture(m_scoreTileTexture, kScoreTileLayer);
}

void TGameCell::PlayClearEffect() {
  if (IsColored() && m_scoreTile) m_scoreTile->PlayAnimationByName("explode");
}

void TGameCell::Explode(std::shared_ptr<TAnimatedTexture>& texture, const char* name) {
  if (!texture && m_assets) texture = m_assets->GetAnimatedTexture(name);
  if (!texture || !m_animated) return;
  // Only one explosion exists at a time, so a new one replaces any that is still playing.
  if (m_explosion) m_animated->RemoveChild(m_explosion);
  m_explosion = AddChildPicture(texture, kExplosionLayer);
}

void TGameCell::ExplodeTimebomb() { Explode(m_timebombTexture, "tokens/timebomb/explosion"); }

void TGameCell::ExplodeLife() { Explode(m_lifeTexture, "tokens/life/explosion"); }

void TGameCell::SetClock(const std::shared_ptr<RE50::TClock>& clock) {
  if (m_animated) m_animated->SetClock(clock);
}

void TGameCell::DropWhenDone(std::shared_ptr<TAnimatedSprite>& picture) {
  // A picture that is still animating is kept; one that has ended is stopped, detached and
  // released.
  if (!picture || picture->IsAnimating(-1)) return;
  picture->StopAnimation();
  if (m_animated) m_animated->RemoveChild(picture);
  picture.reset();
}

void TGameCell::Update(uint32_t elapsed) {
  DropWhenDone(m_explosion);
  // A coloured cell keeps its tile even after the tile's animation has stopped.
  if (!IsColored()) DropWhenDone(m_scoreTile);
  CLerpSprite::Update(elapsed);
}
