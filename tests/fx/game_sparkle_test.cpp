/*
 * Tests the sparkle that flies a trail effect between two points. Each case starts a sparkle of
 * one kind, sets its start and end, launches it, then moves it with Update while the fixture draws
 * and advances engine time so the effect script runs. Flight time, final position, reset values,
 * the shipped script of each kind and the behaviour with no effect or an unknown kind are checked
 * in turn.
 */
#include <string>
#include <vector>

#include "core/particles/lua_particle_system.h"
#include "core/sprite/sprite.h"
#include "game/fx/fx_sprite.h"
#include "game/fx/game_sparkle.h"
#include "tests/fx/fx_fixture.h"

namespace RE50 {
namespace {

using GameSparkleTest = FxTest;

TEST_F(GameSparkleTest, FlightTakesTwiceTheDistanceAndAtLeastASecond) {
  struct TCase {
    TPoint from;
    TPoint to;
    uint32_t ms;
  };
  // Flight ms is twice the distance in pixels, at least 1000: 300 px gives 600, raised to 1000;
  // 800 px gives 1600; 50 px gives 100, raised to 1000.
  const std::vector<TCase> cases = {
      {TPoint(100, 100), TPoint(400, 100), 1000},  // 300 px
      {TPoint(0, 0), TPoint(480, 640), 1600},      // 800 px
      {TPoint(10, 10), TPoint(40, 50), 1000},      // 50 px: the minimum
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ms);
    TGameSparkle sparkle;
    sparkle.Start(4);
    ASSERT_NE(sparkle.GetEffect(), nullptr);
    EXPECT_FALSE(sparkle.GetSprite()->IsVisible());
    // Before launch the sprite is hidden and stands at (100, 100).
    EXPECT_EQ(sparkle.GetSprite()->GetDrawSpec().transform.rows[2], TVec3(100, 100, 1));
    sparkle.SetStart(c.from);
    sparkle.SetEnd(c.to);
    sparkle.Launch();
    EXPECT_TRUE(sparkle.IsActive());
    EXPECT_TRUE(sparkle.GetSprite()->IsVisible());
    // One millisecond short it is still moving; the last millisecond lands it exactly on the end
    // point.
    sparkle.Update(c.ms - 1);
    EXPECT_TRUE(sparkle.IsMoving());
    sparkle.Update(1);
    EXPECT_FALSE(sparkle.IsMoving());
    EXPECT_EQ(sparkle.GetSprite()->GetDrawSpec().transform.rows[2],
              TVec3(static_cast<float>(c.to.x), static_cast<float>(c.to.y), 1));
    sparkle.Reset();
    EXPECT_FALSE(sparkle.GetSprite()->IsVisible());
    const TPoint start = sparkle.GetStart();
    const TPoint end = sparkle.GetEnd();
    // Reset hides the sprite and zeroes both start and end.
    EXPECT_EQ(std::vector<int32_t>({start.x, start.y, end.x, end.y}), std::vector<int32_t>(4, 0));
  }
}

// Each kind's script, as shipped: it trails particles while active, and
// once deactivated its particles fade and the sparkle stops running.
TEST_F(GameSparkleTest, EachKindTrailsUntilDeactivatedThenFades) {
  auto root = std::make_shared<TSprite>(0);
  for (int32_t kind = 0; kind < TGameSparkle::kKinds; ++kind) {
    SCOPED_TRACE(kind);
    TGameSparkle sparkle;
    sparkle.Start(kind);
    TFxSprite* effect = sparkle.GetEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetFxName(), TGameSparkle::kScripts[static_cast<size_t>(kind)]);
    EXPECT_EQ(effect->GetLayer(), TGameSparkle::kLayer);
    root->AddChild(sparkle.GetSprite(), false);
    sparkle.SetStart(TPoint(100, 500));
    sparkle.SetEnd(TPoint(700, 40));
    sparkle.Launch();
    // Twenty rounds of a 16 ms sparkle update, a draw (which lets the effect start) and 16 ms of
    // engine time.
    for (int i = 0; i < 20; ++i) {
      sparkle.Update(16);
      DrawSprite(*root);
      Advance(16);
    }
    EXPECT_GT(effect->GetSystem().GetParticleCount(), 0);
    EXPECT_TRUE(sparkle.IsRunning());

    sparkle.Deactivate();
    EXPECT_FALSE(sparkle.IsActive());
    // Up to 200 rounds, about 3.2 s of engine time, for the particles to fade; the loop stops as
    // soon as it is no longer running.
    for (int i = 0; i < 200 && sparkle.IsRunning(); ++i) {
      DrawSprite(*root);
      Advance(16);
    }
    EXPECT_FALSE(sparkle.IsRunning());
    root->RemoveChild(sparkle.GetSprite());
  }
  // No kind's script may have logged an error line or a Lua error.
  for (const std::string& line : LogMessages()) {
    EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    EXPECT_FALSE(HasLuaError(line)) << line;
  }
}

TEST_F(GameSparkleTest, WithoutAnEffectNothingRuns) {
  TGameSparkle none;
  EXPECT_FALSE(none.IsRunning());
  none.Deactivate();
  none.Launch();
  EXPECT_FALSE(none.IsActive());

  // An unknown kind makes an effect without a script.
  TGameSparkle unknown;
  // kKinds is one past the last valid kind, so it serves as the unknown one.
  unknown.Start(TGameSparkle::kKinds);
  ASSERT_NE(unknown.GetEffect(), nullptr);
  EXPECT_TRUE(unknown.GetEffect()->GetFxName().IsEmpty());
  unknown.Launch();
  EXPECT_TRUE(unknown.IsRunning()) << "active, though it shows nothing";
  unknown.Deactivate();
  EXPECT_FALSE(unknown.IsRunning());
}

}  // namespace
}  // namespace RE50
