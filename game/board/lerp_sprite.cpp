/*
 * Drives the glides of CLerpSprite. StartMove and StartScale arm the value curves and raise their
 * flags, and Update advances the armed curves by the elapsed time and writes their values into the
 * sprite's draw specification.
 */
#include "game/board/lerp_sprite.h"

#include "core/render/draw_spec.h"

using RE50::TDrawSpec;
using RE50::TVec2;

void CLerpSprite::SetPosition(float x, float y) {
  if (m_sprite) m_sprite->GetDrawSpec() = TDrawSpec(TVec2(x, y));
}

void CLerpSprite::StartMove(RE50::TPoint from, RE50::TPoint to, uint32_t ms) {
  m_moving = true;
  m_x.Start(static_cast<float>(from.x), static_cast<float>(to.x), ms);
  m_y.Start(static_cast<float>(from.y), static_cast<float>(to.y), ms);
}

void CLerpSprite::StartScale(float from, float to, uint32_t ms) {
  m_scaling = true;
  m_scale.Start(from, to, ms);
}

void CLerpSprite::Update(uint32_t elapsed) {
  if (m_moving) {
    m_x.AdvanceTime(elapsed);
    m_y.AdvanceTime(elapsed);
    // The specification is rebuilt from the position alone each frame, so the scale block below
    // must run after this one to put its scale back.
    if (m_sprite) m_sprite->GetDrawSpec() = TDrawSpec(TVec2(m_x.GetValue(), m_y.GetValue()));
    // Both axes share one duration, but the move ends only once both curves report done.
    m_moving = !(m_x.IsDone() && m_y.IsDone());
  }
  if (m_scaling) {
    m_scale.AdvanceTime(elapsed);
    // The flag drops before the last value is written, so the final scale still lands.
    m_scaling = !m_scale.IsDone();
    if (m_sprite) {
      RE50::TMat3& transform = m_sprite->GetDrawSpec().transform;
      transform.rows[0].x = m_scale.GetValue();
      transform.rows[1].y = m_scale.GetValue();
    }
  }
}
