#pragma once
#include <cstdint>
#include <memory>

#include "core/base/random.h"
#include "game/board/board_token.h"
#include "game/board/lerp_sprite.h"

namespace RE50 {
class TAnimatedSprite;
class TAssetMap;
class TClock;
}  // namespace RE50
class TTokenTable;

// Token states.
enum TTokenState : int32_t {
  kTokenSettled = 0,
  kTokenLanded = 1,
  kTokenFalling = 2,
  kTokenArrived = 3,
  kTokenSwapping = 4,
  kTokenSwapOut = 5,
  kTokenSwapBack = 6,
  kTokenRemoving = 7,
};

// The piece in a board slot: its kind and flags, its moves between slots,
// its ice and hint overlays, and the timers of bonus expiry and the fuse.
class TGameToken : public CLerpSprite {
 public:
  static constexpr uint32_t kBonusLifeMs = 5000;
  static constexpr uint32_t kFuseMs = 10000;
  // Update's result bit for a bonus that ran out unclaimed.
  static constexpr int32_t kBonusExpired = 1;

  // assets may be null: the token then shows nothing but keeps its rules.
  explicit TGameToken(RE50::TAssetMap* assets);

  int32_t GetState() const { return m_rules.GetState(); }
  void SetNextState(int32_t state) { m_rules.nextState = state; }
  int32_t GetKind() const { return m_rules.kind; }
  void SetKindIndex(int32_t kind) { m_rules.kind = kind; }
  void SetTarget(RE50::TPoint point) { m_target = point; }
  void SetReturnPoint(RE50::TPoint point) { m_returnPoint = point; }
  // The rules' view of the token, shared with the board model.
  const TBoardToken& Rules() const { return m_rules; }

  bool HasFlag(int32_t bits) const { return m_rules.Has(bits); }
  void SetFlag(int32_t bits, bool on) { m_rules.Set(bits, on); }
  bool IsGone() const { return m_rules.IsGone(); }
  bool IsFrozen() const { return m_rules.IsFrozen(); }
  bool IsBonus() const { return m_rules.IsBonus(); }
  bool IsArmed() const { return HasFlag(kTokenArmed); }
  bool IsDue() const { return HasFlag(kTokenDue); }
  bool IsSwappable() const { return m_rules.IsSwappable(); }
  bool IsMatchable() const { return m_rules.IsMatchable(); }
  bool IsTimebomb() const { return m_timebomb; }

  // Emptying also thaws the token and drops its bonus, fuse and due flags.
  void SetGone(bool on);
  // Shows the kind of the table (the picture, "main", the timebomb marker)
  // and re-applies the overlays of the flags.
  void ApplyKind(const TTokenTable* table);
  void SetFrozen(bool on);
  void SetBonus(bool on);
  // Arming (again) restarts the fuse.
  void SetArmed(bool on);
  // The hint shows as the sparkle alone; the direction plays no animation.
  void PlayMoveAnimation(bool on, int32_t direction);
  void MoveTo(RE50::TPoint point, uint32_t ms);
  void SetClock(const std::shared_ptr<RE50::TClock>& clock);

  // Returns kBonusExpired when a bonus ran out during this update.
  int32_t UpdateToken(uint32_t elapsed);
  void Update(uint32_t elapsed) override { UpdateToken(elapsed); }
  // An armed timebomb shakes by a few pixels, drawn from shake so that the
  // board's own draws never depend on the frame rate.
  void Draw(RE50::TRandom& shake);

  const std::shared_ptr<RE50::TAnimatedSprite>& AnimatedSprite() const { return m_animated; }
  const std::shared_ptr<RE50::TAnimatedSprite>& IceOverlay() const { return m_ice; }
  const std::shared_ptr<RE50::TAnimatedSprite>& HintOverlay() const { return m_hint; }

 private:
  void RemoveOverlay(std::shared_ptr<RE50::TAnimatedSprite>& overlay);
  std::shared_ptr<RE50::TAnimatedSprite> AddOverlay(const char* textureName, int32_t layer);

  TBoardToken m_rules;
  RE50::TPoint m_target;
  RE50::TPoint m_returnPoint;
  uint32_t m_timeInState = 0;
  uint32_t m_bonusTime = 0;
  uint32_t m_armedTime = 0;
  std::shared_ptr<RE50::TAnimatedSprite> m_animated;
  std::shared_ptr<RE50::TAnimatedSprite> m_ice;
  std::shared_ptr<RE50::TAnimatedSprite> m_hint;
  bool m_timebomb = false;
  RE50::TAssetMap* m_assets = nullptr;
};
