/*
 * Drives one flying sparkle from its level. Start builds a new effect sprite for one of six
 * scripts and resets the sparkle. Launch moves the sprite from start to end over a time set by the
 * distance. IsRunning and Deactivate then read and steer the effect's particle script.
 */
#include "game/fx/game_sparkle.h"

#include <algorithm>
#include <cmath>

#include "core/particles/lua_particle_system.h"
#include "game/fx/fx_sprite.h"

const std::array<const char*, TGameSparkle::kKinds> TGameSparkle::kScripts = {
    "fx/fire.lua", "fx/gears.lua", "fx/leaves.lua", "fx/potion.lua", "fx/coin.lua", "fx/greentile.lua"};

void TGameSparkle::Start(int32_t kind) {
  const bool known = kind >= 0 && kind < kKinds;
  // An unknown kind passes an empty spec, which gives an effect with no script; each call builds a
  // fresh sprite in place of the last one.
  SetSprite(CreateFxSprite(kLayer, known ? kScripts[static_cast<size_t>(kind)] : "", nullptr));
  Reset();
}

void TGameSparkle::Reset() {
  end = RE50::TPoint(0, 0);
  start = RE50::TPoint(0, 0);
  SetPosition(100.0f, 100.0f);
  if (m_sprite) {
    m_sprite->SetVisible(false);
  }
}

void TGameSparkle::Launch() {
  const double dx = static_cast<double>(end.x) - start.x;
  const double dy = static_cast<double>(end.y) - start.y;
  // Clamped so that points far off the screen still give a defined time.
  const double ms = std::clamp(2.0 * std::sqrt(dx * dx + dy * dy), 1000.0, 4294967295.0);
  // From (0, 0) to (300, 400) the distance is 500, giving 2 × 500 = 1000 ms, which is exactly the
  // floor; (600, 800) gives 2000 ms. The upper bound keeps the cast to uint32_t defined.
  StartMove(start, end, static_cast<uint32_t>(ms));
  if (m_sprite) {
    m_sprite->SetVisible(true);
    active = true;
  }
}

TFxSprite* TGameSparkle::GetEffect() const {
  // The kind check guards the static_cast when the sprite was set some other way.
  return m_sprite && m_sprite->IsKindOf(&TFxSprite::ClassId) ? static_cast<TFxSprite*>(m_sprite.get()) : nullptr;
}

bool TGameSparkle::IsRunning() const {
  const TFxSprite* effect = GetEffect();
  if (effect == nullptr || effect->GetSystem().IsDone()) {
    return false;
  }
  // After Deactivate, live particles keep the sparkle running until the last one dies, unless the
  // script reports done first.
  return active || effect->GetSystem().GetParticleCount() > 0;
}

void TGameSparkle::Deactivate() {
  if (TFxSprite* effect = GetEffect()) {
    // Sets the script's global gActive to false inside its state; the sprite stays up, so
    // IsRunning can still hold.
    effect->GetSystem().RunLuaText("gActive = false;");
    active = false;
  }
}
