#pragma once
#include <cstdint>
#include <memory>

#include "core/base/math_types.h"
#include "core/sprite/sprite.h"
#include "game/ui/value_curve.h"

// A sprite whose position glides between two points and whose scale glides
// between two values over a set number of milliseconds; the base of every
// moving picture on the board.
class CLerpSprite {
 public:
  virtual ~CLerpSprite() = default;

  void SetSprite(std::shared_ptr<RE50::TSprite> sprite) { m_sprite = std::move(sprite); }
  const std::shared_ptr<RE50::TSprite>& GetSprite() const { return m_sprite; }

  // Places the sprite at (x, y) with scale 1 and every other field of its
  // draw specification back to the default.
  void SetPosition(float x, float y);
  void StartMove(RE50::TPoint from, RE50::TPoint to, uint32_t ms);
  void StartScale(float from, float to, uint32_t ms);
  bool IsMoving() const { return m_moving; }
  bool IsScaling() const { return m_scaling; }

  // Moves and scales by elapsed milliseconds. A move writes scale 1, so a
  // scale shows during a move only while its own curve runs too.
  virtual void Update(uint32_t elapsed);

 protected:
  std::shared_ptr<RE50::TSprite> m_sprite;

 private:
  TValueCurve m_x;
  TValueCurve m_y;
  bool m_moving = false;
  TValueCurve m_scale;
  bool m_scaling = false;
};
