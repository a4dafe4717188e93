/*
 * Gives a board token its sprite and runs its timed states. Each UpdateToken advances the timers,
 * removes melted ice, expires bonus tokens, marks armed ones due after the fuse, makes a queued
 * state current and runs it. The falling and swap states move the sprite at the shared BoardSpeeds
 * and queue the next state once the move ends. Draw jitters an armed token for one frame only.
 */
#include "game/board/game_token.h"

#include "core/assets/asset_map.h"
#include "core/render/draw_spec.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "game/board/board_speeds.h"
#include "game/data/data_file.h"
#include "game/data/token_table.h"

using RE50::TAnimatedSprite;
using RE50::TDrawSpec;
using RE50::TVec2;

namespace {

constexpr int32_t kTokenLayer = 20;
constexpr int32_t kHintedLayer = 22;
constexpr int32_t kIceLayer = 30;
constexpr int32_t kHintLayer = 31;

}  // namespace

TGameToken::TGameToken(RE50::TAssetMap* assets) : m_assets(assets) {
  m_animated = TAnimatedSprite::Create(kTokenLayer);
  m_animated->PlayAnimationByName("main");
  m_animated->SetVisible(true);
  m_sprite = m_animated;
}

// Expects a non-null overlay, which is stopped, detached from the sprite and released.
void TGameToken::RemoveOverlay(std::shared_ptr<TAnimatedSprite>& overlay) {
  overlay->StopAnimation();
  if (m_sprite) m_sprite->RemoveChild(overlay);
  overlay.reset();
}

// Returns null and adds nothing without an asset map or texture, so a later request tries again.
std::shared_ptr<TAnimatedSprite> TGameToken::AddOverlay(const char* textureName, int32_t layer) {
  if (!m_assets || !m_animated) return nullptr;
  const auto texture = m_assets->GetAnimatedTexture(textureName);
  if (!texture) return nullptr;
  auto overlay = TAnimatedSprite::Create(layer);
  overlay->SetDrawable(texture);
  overlay->PlayAnimationByName("main");
  overlay->SetVisible(true);
  overlay->GetDrawSpec() = TDrawSpec();
  overlay->SetClock(m_animated->GetClock());
  m_animated->AddChild(overlay, false);
  return overlay;
}

// Going gone clears the hint, hides the sprite and drops the frozen, armed, bonus and due flags,
// so nothing of the old token's status survives; coming back only shows the sprite.
void TGameToken::SetGone(bool on) {
  SetFlag(kTokenGone, on);
  PlayMoveAnimation(false, 0);
  if (m_sprite) m_sprite->SetVisible(!on);
  if (on) {
    SetFrozen(false);
    SetFlag(kTokenArmed | kTokenBonus | kTokenDue, false);
  }
}

// Without a table entry the picture stays as it was; the setters then re-apply the current flags
// to the new picture, and SetBonus also queues the settled state.
void TGameToken::ApplyKind(const TTokenTable* table) {
  if (!m_animated) return;
  const TTokenDefinition* definition = table ? table->At(GetKind()) : nullptr;
  if (definition) {
    m_animated->SetDrawable(m_assets ? m_assets->GetAnimatedTexture(definition->sprite) : nullptr);
    m_animated->PlayAnimationByName("main");
    m_timebomb = definition->type == kTokenTimebomb;
  }
  SetFrozen(IsFrozen());
  SetBonus(IsBonus());
  SetArmed(IsArmed());
}

void TGameToken::SetFrozen(bool on) {
  SetFlag(kTokenFrozen, on);
  // If the ice texture fails to load, m_ice stays null while the token is still frozen.
  if (on && !m_ice) {
    m_ice = AddOverlay("tokens/ice/ice", kIceLayer);
  } else if (!on && m_ice) {
    // The ice melts away; UpdateToken removes it once "melt" has run.
    m_ice->PlayAnimationByName("melt");
  }
}

// Every call queues the settled state, whether on or off; switching on restarts the bonus lifetime
// and shows the bonus picture.
void TGameToken::SetBonus(bool on) {
  if (!m_animated) return;
  SetFlag(kTokenBonus, on);
  SetNextState(kTokenSettled);
  if (!on) return;
  m_bonusTime = 0;
  m_animated->SetDrawable(m_assets ? m_assets->GetAnimatedTexture("tokens/bonus/bonus") : nullptr);
  m_animated->PlayAnimationByName("main");
  m_animated->SetVisible(true);
}

void TGameToken::SetArmed(bool on) {
  SetFlag(kTokenArmed, on);
  if (on) m_armedTime = 0;
}

// A hinted token moves to a higher layer and carries the sparkle overlay; the direction is not
// used.
void TGameToken::PlayMoveAnimation(bool on, int32_t /*direction*/) {
  SetFlag(kTokenHinted, on);
  if (m_sprite) m_sprite->SetLayer(on ? kHintedLayer : kTokenLayer, false);
  if (on && !m_hint) {
    m_hint = AddOverlay("tokens/hint/hintsparkle", kHintLayer);
  } else if (!on && m_hint) {
    RemoveOverlay(m_hint);
  }
}

void TGameToken::MoveTo(RE50::TPoint point, uint32_t ms) {
  RE50::TPoint from;
  if (m_sprite) {
    // The third transform row holds the translation, so the move starts from where the sprite is
    // drawn now.
    const RE50::TVec3& position = m_sprite->GetDrawSpec().transform.rows[2];
    from = RE50::TPoint(static_cast<int32_t>(position.x), static_cast<int32_t>(position.y));
  }
  StartMove(from, point, ms);
}

void TGameToken::SetClock(const std::shared_ptr<RE50::TClock>& clock) {
  if (m_animated) m_animated->SetClock(clock);
}

int32_t TGameToken::UpdateToken(uint32_t elapsed) {
  CLerpSprite::Update(elapsed);
  m_timeInState += elapsed;
  m_bonusTime += elapsed;
  m_armedTime += elapsed;
  if (!m_sprite) return 0;
  int32_t result = 0;
  if (m_ice && !m_ice->IsAnimating(-1)) RemoveOverlay(m_ice);
  // SetGone already clears the bonus flag; the falling state is queued last, after SetBonus(false)
  // queues settled, so the expired token next falls.
  if (IsBonus() && m_bonusTime > kBonusLifeMs) {
    result |= kBonusExpired;
    SetGone(true);
    SetBonus(false);
    SetNextState(kTokenFalling);
  }
  if (IsArmed() && m_armedTime > kFuseMs) SetFlag(kTokenDue, true);
  // A queued state becomes current only here, which resets the state clock. For example, falling
  // at a fallSpeed of 200 starts a 200 ms move on the first frame; the first update after the move
  // ends queues kTokenArrived, which becomes current on the following update.
  if (m_rules.nextState != -1) {
    m_rules.state = m_rules.nextState;
    m_rules.nextState = -1;
    m_timeInState = 0;
    PlayMoveAnimation(false, 0);
  }
  const TBoardSpeeds& speeds = BoardSpeeds();
  const auto move = [&](RE50::TPoint to, uint32_t ms, int32_t then) {
    if (m_timeInState == 0) {
      MoveTo(to, ms);
    } else if (!IsMoving()) {
      SetNextState(then);
    }
  };
  // kTokenSwapping lands after one leg, while kTokenSwapOut goes out and kTokenSwapBack returns to
  // m_returnPoint, so a swap that is undone takes two swapSpeed legs.
  switch (m_rules.state) {
    case kTokenFalling:
      move(m_target, static_cast<uint32_t>(speeds.fallSpeed), kTokenArrived);
      break;
    case kTokenSwapping:
      move(m_target, static_cast<uint32_t>(speeds.swapSpeed), kTokenLanded);
      break;
    case kTokenSwapOut:
      move(m_target, static_cast<uint32_t>(speeds.swapSpeed), kTokenSwapBack);
      break;
    case kTokenSwapBack:
      move(m_returnPoint, static_cast<uint32_t>(speeds.swapSpeed), kTokenLanded);
      break;
    // Removal hides the sprite at once, without any animation, and queues settling for the next
    // update.
    case kTokenRemoving:
      if (m_timeInState == 0) {
        if (m_animated) m_animated->StopAnimation();
        m_sprite->SetVisible(false);
        SetNextState(kTokenSettled);
      }
      break;
    default:
      break;
  }
  return result;
}

void TGameToken::Draw(RE50::TRandom& shake) {
  if (!m_sprite) return;
  TDrawSpec& spec = m_sprite->GetDrawSpec();
  const RE50::TVec3 saved = spec.transform.rows[2];
  if (IsArmed()) {
    // Each axis is offset by RandomRange(-3, 2) from the saved position, y drawn first.
    const float dy = static_cast<float>(RE50::RandomRange(shake, -3, 2));
    const float dx = static_cast<float>(RE50::RandomRange(shake, -3, 2));
    spec = TDrawSpec(TVec2(saved.x + dx, saved.y + dy));
  }
  m_sprite->Draw(TDrawSpec(), -1);
  // Restoring the saved position keeps the jitter from piling up from one frame to the next.
  spec.transform.rows[2] = saved;
}
