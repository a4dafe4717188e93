/*
 * Tests the upgrade-effects overlay from inside a level-screen dialog, where a recorder window
 * stands as the overlay's parent and logs every general message that rises to it, stamped with the
 * test's own clock. Each test sends "ue-start" with an effect name and coordinates, steps the
 * overlay 50 ms at a time with a frame drawn after each step, then checks fade states, tile
 * layouts, sprite placement and when "gs-ue-visible" and "gs-stop" were reported. A subclass runs
 * the same timelines with the effect pictures left out.
 */
#include <chrono>
#include <cmath>
#include <thread>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "core/ui/modal_window.h"
#include "game/entry/window_types.h"
#include "game/fx/upgrade_effects.h"
#include "game/ui/game_message.h"
#include "tests/fx/fx_fixture.h"

namespace RE50 {
namespace {

// What reached the level screen's place above the overlay, with the time
// since the effect started.
struct TReport {
  std::string text;
  int32_t value;
  std::string text2;
  // The recorder's clock at arrival, which is elapsed_ as set by the tick that sent the message.
  uint32_t at;
};

// Stands where the level screen stands: takes every game message that
// rises from the overlay.
class TLevelRecorder : public TWindow {
 public:
  // clock is held by reference, so each report reads elapsed_ as it stands when the message
  // arrives, not when the recorder was made.
  explicit TLevelRecorder(std::vector<TReport>& reports, const uint32_t& clock)
      : TWindow("level"), reports(reports), clock(clock) {}
  bool OnMessage(TMessage* message) override {
    const TGeneralMsg* general = CastToGeneralMsg(message);
    // Other message kinds are refused and go on past the recorder.
    if (general == nullptr) return false;
    reports.push_back({general->text.CStr(), general->value, general->text2.CStr(), clock});
    // Returning true ends the message here, so every general message that reaches the recorder is
    // recorded exactly once.
    return true;
  }

 private:
  std::vector<TReport>& reports;
  const uint32_t& clock;
};

class UpgradeEffectsTest : public FxTest {
 protected:
  void BeforeEngine() override {
    FxTest::BeforeEngine();
    // withPictures_ must already be set when the engine starts, which is why the subclass sets it
    // in its constructor.
    if (withPictures_) CopyShippedAssets("upgrades/effects");
  }
  void SetUp() override {
    FxTest::SetUp();
    TModalWindow* level = PushDialog("levelscreen");
    auto* recorder = new TLevelRecorder(reports_, elapsed_);
    recorder->SetSize(kScreenWidth, kScreenHeight);
    recorder->AddFlags(kVisible | kEnabled);
    level->AddChild(recorder);
    // The overlay is made under the recorder, so its messages rise to it; it fills the 800 by 600
    // screen.
    overlay_ = Make<TUpgradeEffects>("name='upgradeeffects', w=800, h=600", recorder);
    ASSERT_NE(overlay_, nullptr);
    Tick();  // the overlay takes its first frame time
  }
  void TearDown() override {
    // The pictures the overlay asked for ahead go to the loader thread; the
    // test lets them arrive, as the program's event passes would.
    for (int i = 0; i < 4000 && !PreloadsArrived(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      GetAssetManager()->PumpLoader();
    }
    EXPECT_TRUE(PreloadsArrived());
    FxTest::TearDown();
  }
  static bool PreloadsArrived() {
    for (const char* name : {"upgrades/effects/explosion", "upgrades/effects/static", "upgrades/effects/blackhole",
                             "upgrades/effects/stars"}) {
      std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Find(name);
      // A texture that was never found counts as arrived; only one found but still not loaded
      // holds up the end.
      if (texture && texture->GetLoadState() == kAssetNotLoaded) return false;
    }
    return true;
  }
  // One overlay step: 50 ms of the screen's clock, then a frame drawn.
  void Tick() {
    // The clock moves before the engine, so a report sent during this step carries the step's end
    // time: a fade that completes on the twentieth step reports 1000.
    elapsed_ += TUpgradeEffects::kStepMs;
    Advance(TUpgradeEffects::kStepMs);
    DrawFrame();
  }
  void TickFor(uint32_t ms) {
    // Rounds up to whole steps: TickFor(120) runs steps at t = 0, 50 and 100, 150 ms in all.
    for (uint32_t t = 0; t < ms; t += TUpgradeEffects::kStepMs) Tick();
  }
  void Start(const char* name, int32_t value = 0, int32_t value2 = 0) {
    // Clears the reports and the clock so ReportedAt times count from this start.
    reports_.clear();
    elapsed_ = 0;
    SendGeneralMsg(overlay_, "ue-start", value, value2, name);
  }
  // The time of the first report of that text and value; -1 without one.
  int64_t ReportedAt(const std::string& text, int32_t value = 0) const {
    for (const TReport& r : reports_) {
      // at is widened to int64, so the -1 for a missing report cannot collide with any real time.
      if (r.text == text && r.value == value) return r.at;
    }
    return -1;
  }
  std::set<std::pair<int32_t, int32_t>> TilePositions() const {
    std::set<std::pair<int32_t, int32_t>> positions;
    // Each tile's position is the translation row of its transform, truncated to whole pixels.
    for (const auto& tile : overlay_->GetOverlayRoot()->Children().Items()) {
      const TVec3& at = tile->GetDrawSpec().transform.rows[2];
      positions.insert({static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)});
    }
    return positions;
  }

  bool withPictures_ = true;
  TUpgradeEffects* overlay_ = nullptr;
  std::vector<TReport> reports_;
  uint32_t elapsed_ = 0;
};

TEST_F(UpgradeEffectsTest, TheLevelScriptMakesItByTypeName) {
  RegisterGameWindowTypes(Manager());
  Manager().RunScriptOnWindow(&Screen(), "MakeDialog{ UpgradeEffects{ name='upgradeeffects' } }");
  TWindow* made = Screen().FindChild("upgradeeffects");
  TUpgradeEffects* overlay = CastToUpgradeEffects(made);
  ASSERT_NE(overlay, nullptr);
  EXPECT_STREQ(overlay->GetClassName(), "TUpgradeEffects");
  ASSERT_NE(overlay->GetModalParent(), nullptr);
  EXPECT_EQ(overlay->GetModalParent()->GetFocusChild(), overlay);
  EXPECT_TRUE(overlay->HandlesKeys());
  EXPECT_FALSE(overlay->OnKeyDown(13, 0));
  EXPECT_FALSE(overlay->IsOverlayShown());
  EXPECT_EQ(overlay->GetAlpha(), 0.0f);
}

TEST_F(UpgradeEffectsTest, SnowFadesInOverASecondAndStaysUntilTheEnd) {
  Start("freezeray");
  EXPECT_EQ(overlay_->GetFadeState(), TUpgradeEffects::kFadingIn);
  TickFor(1000);
  // Snow takes 1000 ms to fade in and reports visible at exactly that step.
  EXPECT_EQ(ReportedAt("gs-ue-visible"), 1000);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].text2, "freezeray");
  TickFor(5000);
  EXPECT_EQ(overlay_->GetFadeState(), TUpgradeEffects::kShown);
  EXPECT_EQ(overlay_->GetAlpha(), 1.0f);

  SendGeneralMsg(overlay_, "ue-end");
  EXPECT_EQ(overlay_->GetFadeState(), TUpgradeEffects::kFadingOut);
  // Fading out takes 1000 ms: still shown after 950, gone after the next 50.
  TickFor(950);
  EXPECT_TRUE(overlay_->IsOverlayShown());
  TickFor(50);
  EXPECT_FALSE(overlay_->IsOverlayShown());
  EXPECT_EQ(overlay_->GetOverlayRoot()->GetDrawSpec().alpha, 0.0f);
  EXPECT_EQ(reports_.size(), 1u) << "nothing more is reported";
}

TEST_F(UpgradeEffectsTest, StaticFadesInQuicklyAndOutAfterASecond) {
  Start("jumble");
  // At 100 ms the alpha is exactly 1; it counts as in once past 1, a step later.
  TickFor(150);
  EXPECT_EQ(ReportedAt("gs-ue-visible"), 150);
  TickFor(800);
  EXPECT_EQ(overlay_->GetFadeState(), TUpgradeEffects::kShown);
  EXPECT_TRUE(overlay_->GetOverlayRoot()->Children().Items().size() > 0);
  TickFor(50);
  EXPECT_EQ(overlay_->GetFadeState(), TUpgradeEffects::kFadingOut) << "ends 1000 ms after the start";
  TickFor(150);
  EXPECT_TRUE(overlay_->IsOverlayShown());
  TickFor(50);
  EXPECT_FALSE(overlay_->IsOverlayShown());
  // The static stops nothing, so neither "gs-stop" value is ever reported.
  EXPECT_EQ(ReportedAt("gs-stop", 0), -1);
  EXPECT_EQ(ReportedAt("gs-stop", 1), -1);
}

TEST_F(UpgradeEffectsTest, ABombDuringTheStaticLeavesItsEndAlone) {
  Start("jumble");
  TickFor(500);
  SendGeneralMsg(overlay_, "ue-start", 300, 300, "bomb");
  SendGeneralMsg(overlay_, "ue-start", 0, 0, "clock");
  // The bomb and clock arrive 500 ms in, yet the static still starts fading out 1000 ms after its
  // own start.
  TickFor(500);
  EXPECT_EQ(overlay_->GetFadeState(), TUpgradeEffects::kFadingOut);
  TickFor(200);
  EXPECT_FALSE(overlay_->IsOverlayShown());

  // Nor does it end the black hole's hold on the level early.
  Start("blackhole");
  TickFor(1000);
  SendGeneralMsg(overlay_, "ue-start", 300, 300, "laser");
  EXPECT_TRUE(overlay_->IsBusy());
  TickFor(3000);
  // The laser sent at 1000 ms does not move the black hole's release from 4000.
  EXPECT_EQ(ReportedAt("gs-stop", 0), 4000);
  TickFor(500);
  EXPECT_FALSE(overlay_->IsBusy());
}

TEST_F(UpgradeEffectsTest, Pictures256SquareTileTheScreenTwelveTimes) {
  std::set<std::pair<int32_t, int32_t>> expected;
  // Four columns by three rows of 256 px cover 1024 by 768, more than the 800 by 600 screen.
  for (int32_t y : {0, 256, 512}) {
    for (int32_t x : {0, 256, 512, 768}) expected.insert({x, y});
  }
  // Static is an animated picture, snow a still one.
  for (const char* name : {"jumble", "freezeray"}) {
    SCOPED_TRACE(name);
    Start(name);
    EXPECT_EQ(overlay_->GetOverlayRoot()->Children().Items().size(), 12u);
    EXPECT_EQ(TilePositions(), expected);
  }
}

TEST_F(UpgradeEffectsTest, LasersReuseTheirZapsAndBombsMakeNewExplosions) {
  Start("laser", 120, 340);
  const auto zapH = overlay_->GetHorizontalZap();
  const auto zapV = overlay_->GetVerticalZap();
  ASSERT_TRUE(zapH && zapV);
  // The horizontal zap is centred at x 400 on the given y, the vertical one at y 300 on the given
  // x: the middle of the 800 by 600 overlay.
  EXPECT_EQ(zapH->GetDrawSpec().transform.rows[2], TVec3(400, 340, 1));
  EXPECT_EQ(zapV->GetDrawSpec().transform.rows[2], TVec3(120, 300, 1));
  EXPECT_TRUE(zapH->IsAnimating(-1));
  TickFor(1000);
  EXPECT_FALSE(zapH->IsAnimating(-1)) << "a zap plays once";
  // A second laser moves and restarts the same two zap sprites instead of making new ones.
  Start("laser", 500, 60);
  EXPECT_EQ(overlay_->GetHorizontalZap(), zapH);
  EXPECT_EQ(overlay_->GetVerticalZap(), zapV);
  EXPECT_EQ(zapH->GetDrawSpec().transform.rows[2], TVec3(400, 60, 1));
  EXPECT_EQ(zapV->GetDrawSpec().transform.rows[2], TVec3(500, 300, 1));
  EXPECT_TRUE(zapV->IsAnimating(-1));

  Start("bomb", 210, 220);
  const auto first = overlay_->GetExplosion();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetDrawSpec().transform.rows[2], TVec3(210, 220, 1));
  Start("bomb", 300, 310);
  ASSERT_TRUE(overlay_->GetExplosion());
  // Each bomb makes a new explosion sprite, placed at the new effect point.
  EXPECT_NE(overlay_->GetExplosion(), first);
  EXPECT_EQ(overlay_->GetEffectPoint().x, 300);
  TickFor(100);
  EXPECT_TRUE(reports_.empty()) << "bombs and lasers report nothing";
  EXPECT_FALSE(overlay_->IsOverlayShown());
}

TEST_F(UpgradeEffectsTest, TheBlackHoleStopsTheLevelThenLetsItGo) {
  Start("blackhole");
  // "gs-stop" with value 1 goes out at once, at time 0.
  EXPECT_EQ(ReportedAt("gs-stop", 1), 0);
  ASSERT_TRUE(overlay_->GetBlackHole());
  EXPECT_EQ(overlay_->GetBlackHole()->GetDrawSpec().transform.rows[2], TVec3(400, 300, 1));
  EXPECT_TRUE(overlay_->IsBusy());
  TickFor(500);
  EXPECT_EQ(ReportedAt("gs-ue-visible"), 500);
  EXPECT_EQ(reports_.back().text2, "blackhole");
  // It turns at 30 degrees a second and fades with the stars.
  TickFor(500);
  const TMat3& turn = overlay_->GetBlackHole()->GetDrawSpec().transform;
  // After 1000 ms at 30 degrees a second it has turned 30 degrees, 0.5236 rad, read from the first
  // row of its transform.
  EXPECT_NEAR(std::atan2(turn.rows[0].y, turn.rows[0].x), 0.5235988, 1e-4);
  EXPECT_EQ(overlay_->GetBlackHole()->GetDrawSpec().alpha, 1.0f);
  TickFor(3000);
  // The level is released at 4000; the overlay stays busy for the 500 ms fade after that.
  EXPECT_EQ(ReportedAt("gs-stop", 0), 4000);
  EXPECT_TRUE(overlay_->IsBusy()) << "still fading out";
  TickFor(500);
  EXPECT_FALSE(overlay_->IsBusy());
  EXPECT_EQ(overlay_->GetEffectName(), "blackhole");
  EXPECT_EQ(overlay_->GetBlackHole()->GetDrawSpec().alpha, 0.0f);

  // The next effect lets the black hole go.
  Start("freezeray");
  EXPECT_FALSE(overlay_->GetBlackHole());
}

TEST_F(UpgradeEffectsTest, GogglesStopTheLevelForTwoSeconds) {
  Start("goggles2");
  EXPECT_EQ(ReportedAt("gs-stop", 1), 0);
  // Goggles report "gs-stop" too, yet IsBusy stays false for them.
  EXPECT_FALSE(overlay_->IsBusy()) << "only the black hole holds the clock";
  TickFor(2000);
  EXPECT_EQ(ReportedAt("gs-ue-visible"), 500);
  // Visible at 500, released at 2000, and the overlay is gone 500 ms later.
  EXPECT_EQ(ReportedAt("gs-stop", 0), 2000);
  TickFor(500);
  EXPECT_FALSE(overlay_->IsOverlayShown());
}

TEST_F(UpgradeEffectsTest, AnUnknownEffectEmptiesTheOverlayAndReportsNothing) {
  Start("freezeray");
  TickFor(1000);
  ASSERT_FALSE(overlay_->GetOverlayRoot()->Children().Items().empty());
  Start("teleport");
  // An unknown name clears the tiles the snow left and starts nothing.
  EXPECT_TRUE(overlay_->GetOverlayRoot()->Children().Items().empty());
  TickFor(2000);
  EXPECT_TRUE(reports_.empty());
  // Messages it does not know go on up.
  SendGeneralMsg(overlay_, "ue-other");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].text, "ue-other");
}

class UpgradeEffectsWithoutPicturesTest : public UpgradeEffectsTest {
 protected:
  // The constructor runs before BeforeEngine, so the pictures are never copied for these tests.
  UpgradeEffectsWithoutPicturesTest() { withPictures_ = false; }
};

TEST_F(UpgradeEffectsWithoutPicturesTest, TheTimelineGoesOnUnseen) {
  Start("blackhole");
  // Without pictures no black hole or tiles are made, but the reports keep their usual times.
  EXPECT_FALSE(overlay_->GetBlackHole());
  EXPECT_TRUE(overlay_->GetOverlayRoot()->Children().Items().empty());
  TickFor(4000);
  EXPECT_EQ(ReportedAt("gs-stop", 1), 0);
  EXPECT_EQ(ReportedAt("gs-ue-visible"), 500);
  EXPECT_EQ(ReportedAt("gs-stop", 0), 4000);
  // Bomb and laser make no sprites here; the following steps run on with none.
  Start("bomb", 10, 10);
  Start("laser", 10, 10);
  EXPECT_FALSE(overlay_->GetExplosion());
  EXPECT_FALSE(overlay_->GetHorizontalZap());
  TickFor(100);
}

}  // namespace
}  // namespace RE50
