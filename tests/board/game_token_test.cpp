/*
 * Unit tests of CLerpSprite, TGameToken and TGameCell made without textures (a null owner and a
 * bare sprite). Each one checks a timed behaviour by stepping Update or UpdateToken in fixed
 * milliseconds: moves, scales, state hand-over, bonus expiry, fuse timing, the refused-swap path
 * and the armed shake. SetUp resets the shared board speeds before every test, because one test
 * changes the swap speed.
 */
#include <gtest/gtest.h>

#include "core/render/draw_spec.h"
#include "core/sprite/sprite.h"
#include "game/board/board_speeds.h"
#include "game/board/game_cell.h"
#include "game/board/game_token.h"
#include "game/board/lerp_sprite.h"

namespace RE50 {
namespace {

// Reads the translation, which sits in the third row of the sprite's draw transform.
TVec3 PositionOf(const CLerpSprite& lerp) { return lerp.GetSprite()->GetDrawSpec().transform.rows[2]; }

class LerpTest : public ::testing::Test {
 protected:
  // BoardSpeeds() is shared state; without this reset, the 100 ms swap speed set below would leak
  // into later tests.
  void SetUp() override { ResetBoardSpeeds(); }
};

// A 100 ms move from (0,0) to (100,40) is at (50,20) after 50 ms. SetPosition mid-move does not
// stick: the next 10 ms update puts the sprite back on the line at (60,24).
TEST_F(LerpTest, AMoveInterruptedBySetPositionSnapsBackOntoTheCurve) {
  CLerpSprite lerp;
  lerp.SetSprite(TSprite::Create(0, nullptr));
  lerp.StartMove(TPoint(0, 0), TPoint(100, 40), 100);
  lerp.Update(50);
  EXPECT_FLOAT_EQ(PositionOf(lerp).x, 50.0f);
  EXPECT_FLOAT_EQ(PositionOf(lerp).y, 20.0f);
  lerp.SetPosition(7.0f, 7.0f);
  lerp.Update(10);
  EXPECT_FLOAT_EQ(PositionOf(lerp).x, 60.0f);
  EXPECT_FLOAT_EQ(PositionOf(lerp).y, 24.0f);
  lerp.Update(40);
  EXPECT_FALSE(lerp.IsMoving());
  EXPECT_FLOAT_EQ(PositionOf(lerp).x, 100.0f);
}

// Three 10 ms steps of a 30 ms scale end exactly on 1.2, which is compared with EXPECT_EQ rather
// than a float tolerance. The translation is left as it was.
TEST_F(LerpTest, AScaleEndsExactlyOnItsEndValue) {
  CLerpSprite lerp;
  lerp.SetSprite(TSprite::Create(0, nullptr));
  lerp.SetPosition(10.0f, 20.0f);
  lerp.StartScale(1.0f, 1.2f, 30);
  for (int i = 0; i < 3; ++i) lerp.Update(10);
  const TMat3& transform = lerp.GetSprite()->GetDrawSpec().transform;
  EXPECT_EQ(transform.rows[0].x, 1.2f);
  EXPECT_EQ(transform.rows[1].y, 1.2f);
  EXPECT_FALSE(lerp.IsScaling());
  EXPECT_FLOAT_EQ(PositionOf(lerp).x, 10.0f);  // the position stays
}

// A state set with SetNextState reads -1 until an update makes it current.
TEST_F(LerpTest, APendingStateReadsMinusOneUntilTheNextUpdate) {
  TGameToken token(nullptr);
  EXPECT_EQ(token.GetState(), kTokenSettled);
  token.SetNextState(kTokenLanded);
  EXPECT_EQ(token.GetState(), -1);
  token.Update(16);
  EXPECT_EQ(token.GetState(), kTokenLanded);
}

// Going gone clears the frozen, armed, bonus, due and hinted flags and hides the sprite; coming
// back only shows it again.
TEST_F(LerpTest, EmptyingATokenClearsItsFlags) {
  TGameToken token(nullptr);
  token.SetFrozen(true);
  token.SetArmed(true);
  token.SetFlag(kTokenDue, true);
  token.PlayMoveAnimation(true, 2);
  token.SetGone(true);
  EXPECT_TRUE(token.IsGone());
  for (int32_t flag : {kTokenFrozen, kTokenArmed, kTokenBonus, kTokenDue, kTokenHinted}) {
    EXPECT_FALSE(token.HasFlag(flag)) << flag;
  }
  EXPECT_FALSE(token.GetSprite()->IsVisible());
  token.SetGone(false);
  EXPECT_TRUE(token.GetSprite()->IsVisible());
}

// At exactly 5000 ms the bonus still holds. One more millisecond expires it, and kBonusExpired is
// returned only on that update; later updates return 0.
TEST_F(LerpTest, ABonusExpiresAfterFiveSecondsReportedOnce) {
  TGameToken token(nullptr);
  token.SetBonus(true);
  EXPECT_EQ(token.UpdateToken(5000), 0);
  EXPECT_TRUE(token.IsBonus());
  EXPECT_EQ(token.UpdateToken(1), TGameToken::kBonusExpired);
  EXPECT_TRUE(token.IsGone());
  EXPECT_FALSE(token.IsBonus());
  EXPECT_EQ(token.GetState(), kTokenFalling);  // to its own slot, then gravity
  EXPECT_EQ(token.UpdateToken(6000), 0);
}

// Re-arming at 9000 ms restarts the fuse. The token is due only once more than 10000 ms have
// passed since then.
TEST_F(LerpTest, TheFuseFallsDueAfterTenSecondsAndReArmingRestartsIt) {
  TGameToken token(nullptr);
  token.SetArmed(true);
  token.UpdateToken(9000);
  token.SetArmed(true);
  token.UpdateToken(10000);
  EXPECT_FALSE(token.IsDue());
  token.UpdateToken(1);
  EXPECT_TRUE(token.IsDue());
}

// At a swap speed of 100, each leg takes 100 ms: the token goes out to 50, then back to 0, and
// lands. With 10 ms steps, that adds up to between 200 and 220 ms.
TEST_F(LerpTest, ARefusedSwapGoesOutAndBackAtTheSwapSpeed) {
  BoardSpeeds().swapSpeed = 100;
  TGameToken token(nullptr);
  token.SetPosition(0.0f, 0.0f);
  token.SetTarget(TPoint(50, 0));
  token.SetReturnPoint(TPoint(0, 0));
  token.SetNextState(kTokenSwapOut);
  uint32_t elapsed = 0;
  float furthest = 0.0f;
  token.UpdateToken(0);  // the state becomes current and the move starts
  while (token.GetState() != kTokenLanded && elapsed < 1000) {
    token.UpdateToken(10);
    elapsed += 10;
    furthest = std::max(furthest, PositionOf(token).x);
  }
  EXPECT_EQ(token.GetState(), kTokenLanded);
  EXPECT_FLOAT_EQ(furthest, 50.0f);
  EXPECT_FLOAT_EQ(PositionOf(token).x, 0.0f);
  // Each leg takes 100 ms; a leg's end is seen on the update after it.
  EXPECT_GE(elapsed, 200u);
  EXPECT_LE(elapsed, 220u);
}

// Drawing an armed token shakes it only for that draw, so the stored position is unchanged. The
// "same" generator replays two draws per frame in the range -3 to 2; matching the next value
// afterwards proves each Draw took exactly two numbers.
TEST_F(LerpTest, AnArmedTokenShakesFromTheBoardsGeneratorAndStaysInItsSlot) {
  TGameToken token(nullptr);
  token.SetPosition(100.0f, 200.0f);
  token.SetArmed(true);
  TRandom shake;
  TRandom same;
  for (int i = 0; i < 20; ++i) {
    token.Draw(shake);
    EXPECT_FLOAT_EQ(PositionOf(token).x, 100.0f);
    EXPECT_FLOAT_EQ(PositionOf(token).y, 200.0f);
    const int dy = RandomRange(same, -3, 2);
    const int dx = RandomRange(same, -3, 2);
    EXPECT_TRUE(dx >= -3 && dx <= 2 && dy >= -3 && dy <= 2);
  }
  // The token drew exactly two numbers a frame: both generators agree.
  EXPECT_EQ(shake.Next(), same.Next());
}

// With no textures, there is no score tile and no explosion. The effects run without failing, and
// a 30 ms move still ends 30 units down.
TEST_F(LerpTest, ACellWithoutPicturesKeepsItsColouredState) {
  TGameCell cell(nullptr);
  cell.SetColored(true);
  EXPECT_TRUE(cell.IsColored());
  EXPECT_EQ(cell.ScoreTile(), nullptr);  // no texture, no tile
  cell.PlayClearEffect();
  cell.SetColored(false);
  EXPECT_FALSE(cell.IsColored());
  cell.ExplodeTimebomb();
  cell.ExplodeLife();
  EXPECT_EQ(cell.Explosion(), nullptr);
  cell.StartMove(TPoint(0, 0), TPoint(0, 30), 30);
  cell.Update(30);
  EXPECT_FLOAT_EQ(PositionOf(cell).y, 30.0f);
}

}  // namespace
}  // namespace RE50
