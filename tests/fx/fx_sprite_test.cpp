#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/engine.h"
#include "core/particles/lua_particle_system.h"
#include "core/sprite/sprite.h"
#include "game/fx/fx_sprite.h"
#include "tests/fx/fx_fixture.h"

namespace RE50 {
namespace {

std::pair<float, float> XY(const TVec2& v) { return {v.x, v.y}; }

class FxSpriteTest : public FxTest {
 protected:
  void BeforeEngine() override {
    FxTest::BeforeEngine();
    const auto fx = AssetsFolder() / "fx";
    // Counts its steps and keeps the last step's seconds.
    WriteFile(fx / "count.lua", "gSteps = 0\nfunction Update(dt) gSteps = gSteps + 1 gDt = dt end\n");
    // Each particle is born where the effect stands, facing its up.
    WriteFile(fx / "emit.lua", "SetNumParticles(8)\npPosition:Init(dLocus)\npUp:Init(dUp)\n");
    WriteFile(fx / "finish.lua", "function Update() Done() end\n");
    WriteFile(fx / "spawner.lua",
              "gParentType = type(gParent)\nCreateFx{ x = 5, y = 6, layer = -2, spec = 'count.lua' }\n");
    // Replaces gParent before spawning: the child still goes to this effect.
    WriteFile(fx / "hijack.lua", "gParent = 42\nCreateFx{ spec = 'count.lua' }\n");
    WriteFile(fx / "self.lua", "CreateFx{ spec = 'self.lua' }\n");
    WriteFile(AssetsFolder() / "loose.lua", "CreateFx{ spec = 'b.lua' }\n");
  }

  // Runs the task until it has just run, so the next pass measures from now.
  void RunTaskNow() { Advance(TFxSpriteAnimTask::kPeriodMs); }
};

// One task pass made again and again, to count what a pass does.
class TEverPass : public TTask {
 public:
  explicit TEverPass(std::function<void()> work) : work(std::move(work)) {}
  bool Execute() override {
    work();
    return true;
  }

 private:
  std::function<void()> work;
};

TEST_F(FxSpriteTest, StepsOf12MsOnlyAfterTheFirstDraw) {
  std::shared_ptr<TFxSprite> effect = CreateFxSprite(0, "fx/count.lua", nullptr);
  ASSERT_EQ(effect->GetFxName(), "fx/count.lua");
  TLuaParticleSystem& system = effect->GetSystem();
  Advance(100);
  Advance(100);
  EXPECT_EQ(ScriptNumber(system, "gSteps"), 0) << "not drawn yet: the task leaves it alone";
  EXPECT_FALSE(effect->IsStarted());

  DrawSprite(*effect);
  EXPECT_TRUE(effect->IsStarted());
  struct TCase {
    uint32_t ms;
    int steps;
  };
  // 11 ms is before the task is due again, and less than a step anyway;
  // beyond 48 ms the time is dropped.
  for (const TCase& c : std::vector<TCase>{{11, 0}, {30, 2}, {100, 4}, {1000, 4}}) {
    SCOPED_TRACE(c.ms);
    RunTaskNow();
    system.RunLuaText("gSteps = 0");
    Advance(c.ms);
    EXPECT_EQ(ScriptNumber(system, "gSteps"), c.steps);
  }
  EXPECT_NEAR(ScriptNumber(system, "gDt"), 0.012, 1e-9);

  // The 6 ms left over from 30 are not carried: 18 ms later gives 1 step.
  RunTaskNow();
  Advance(30);
  system.RunLuaText("gSteps = 0");
  Advance(18);
  EXPECT_EQ(ScriptNumber(system, "gSteps"), 1);
}

TEST_F(FxSpriteTest, EmittersFollowTheSpriteAndTurnWithItsParent) {
  auto parent = std::make_shared<TSprite>(0);
  parent->GetDrawSpec() = TDrawSpec(TVec2(100, 50));
  std::shared_ptr<TFxSprite> effect = CreateFxSprite(0, "fx/emit.lua", nullptr);
  effect->GetDrawSpec() = TDrawSpec(TVec2(10, 20));
  parent->AddChild(effect, false);

  EXPECT_EQ(XY(effect->GetLocus().Get()), std::make_pair(400.0f, 300.0f)) << "before any draw";
  EXPECT_EQ(XY(effect->GetUp().Get()), std::make_pair(0.0f, -1.0f));

  DrawSprite(*parent);
  EXPECT_EQ(XY(effect->GetLocus().Get()), std::make_pair(110.0f, 70.0f));
  EXPECT_EQ(XY(effect->GetUp().Get()), std::make_pair(0.0f, -1.0f));

  // A quarter turn clockwise on the screen: up comes to point right.
  parent->GetDrawSpec().transform.Rotate(std::numbers::pi_v<float> / 2);
  DrawSprite(*parent);
  EXPECT_NEAR(effect->GetLocus().Get().x, 80, 1e-4);
  EXPECT_NEAR(effect->GetLocus().Get().y, 60, 1e-4);
  EXPECT_NEAR(effect->GetUp().Get().x, 1, 1e-6);
  EXPECT_NEAR(effect->GetUp().Get().y, 0, 1e-6);

  // The script reads both as its members "dLocus" and "dUp".
  effect->GetSystem().RunLuaText("CreateParticles(1)");
  ASSERT_EQ(effect->GetSystem().GetParticleCount(), 1);
  const float* record = effect->GetSystem().GetCollection().LiveList().Records().front();
  EXPECT_NEAR(record[0], 80, 1e-4);
  EXPECT_NEAR(record[1], 60, 1e-4);
  EXPECT_NEAR(record[2], 1, 1e-6);
  EXPECT_NEAR(record[3], 0, 1e-6);

  // Hidden: not drawn, the emitters stay where they were.
  parent->GetDrawSpec() = TDrawSpec(TVec2(0, 0));
  effect->SetVisible(false);
  DrawSprite(*parent);
  EXPECT_NEAR(effect->GetLocus().Get().x, 80, 1e-4);
}

TEST_F(FxSpriteTest, ChildEffectsComeFromTheFolderAndHangUnderTheirMaker) {
  std::shared_ptr<TFxSprite> spawner = CreateFxSprite(3, "fx/spawner.lua", nullptr);
  EXPECT_EQ(spawner->GetFolder(), "fx");
  EXPECT_EQ(ScriptText(spawner->GetSystem(), "gParentType"), "userdata");
  ASSERT_EQ(spawner->Children().Items().size(), 1u);
  auto child = std::static_pointer_cast<TFxSprite>(spawner->Children().Items().front());
  EXPECT_EQ(child->GetFxName(), "fx/count.lua");
  EXPECT_EQ(child->GetLayer(), -2);
  EXPECT_EQ(child->GetDrawSpec().transform.rows[2], TVec3(5, 6, 1));
  EXPECT_EQ(child->GetParent(), spawner.get());

  // A script may overwrite gParent; the child still hangs under the effect
  // whose script asked for it.
  std::shared_ptr<TFxSprite> hijack = CreateFxSprite(0, "fx/hijack.lua", nullptr);
  ASSERT_EQ(hijack->Children().Items().size(), 1u);
  EXPECT_EQ(hijack->Children().Items().front()->GetParent(), hijack.get());

  // A spec without "/" is the folder itself.
  std::shared_ptr<TFxSprite> loose = CreateFxSprite(0, "loose.lua", nullptr);
  EXPECT_EQ(loose->GetFolder(), "loose.lua");
  ASSERT_EQ(loose->Children().Items().size(), 1u);
  EXPECT_TRUE(Logged("particle script loose.lua/b.lua not found"));

  // An empty spec makes an effect without a script, and a restart keeps
  // CreateFx working.
  std::shared_ptr<TFxSprite> empty = CreateFxSprite(0, "", nullptr);
  EXPECT_TRUE(empty->GetFxName().IsEmpty());
  EXPECT_TRUE(spawner->Start("fx/spawner.lua", nullptr, true));
  EXPECT_EQ(spawner->Children().Items().size(), 2u);
}

TEST_F(FxSpriteTest, AScriptThatSpawnsItselfStopsAtSixteenLevels) {
  std::shared_ptr<TFxSprite> root = CreateFxSprite(0, "fx/self.lua", nullptr);
  int depth = 0;
  for (const TSprite* at = root.get(); !at->Children().Items().empty(); at = at->Children().Items().front().get()) {
    ++depth;
  }
  EXPECT_EQ(depth, 16);
  EXPECT_TRUE(Logged("CreateFx: effects nested more than 16 deep"));
}

TEST_F(FxSpriteTest, FinishedAndOrphanedEffectsLeaveTheTask) {
  auto parent = std::make_shared<TSprite>(0);
  std::shared_ptr<TFxSprite> finishing = CreateFxSprite(0, "fx/finish.lua", nullptr);
  std::shared_ptr<TFxSprite> orphan = CreateFxSprite(0, "fx/count.lua", nullptr);
  parent->AddChild(finishing, false);
  TFxSpriteAnimTask* task = GetFxAnimTask();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->Count(), 2u);
  DrawSprite(*parent);
  DrawSprite(*orphan);

  std::weak_ptr<TFxSprite> watched = finishing;
  finishing.reset();
  orphan.reset();
  Advance(20);  // the finishing script says Done; the orphan is seen gone
  EXPECT_EQ(task->Count(), 1u);
  Advance(20);  // the finished effect leaves the task and its parent
  EXPECT_TRUE(parent->Children().Items().empty());
  EXPECT_TRUE(watched.expired());
  EXPECT_NE(GetFxAnimTask(), nullptr) << "a new task for the next effect";
}

TEST_F(FxSpriteTest, AnEffectStartedInThePassThatEndsTheTaskStillRuns) {
  std::shared_ptr<TFxSprite> finishing = CreateFxSprite(0, "fx/finish.lua", nullptr);
  DrawSprite(*finishing);
  // Runs after the effects' task in every pass.
  std::shared_ptr<TFxSprite> late;
  bool arm = false;
  GetEngine()->AddTask(new TEverPass([&] {
    if (!arm) return;
    arm = false;
    late = CreateFxSprite(0, "fx/count.lua", nullptr);
    DrawSprite(*late);
  }));
  Advance(20);  // Done is called
  arm = true;
  Advance(20);  // the task's last pass; the new effect starts after it
  ASSERT_TRUE(late);
  for (int i = 0; i < 4; ++i) Advance(20);
  EXPECT_GT(ScriptNumber(late->GetSystem(), "gSteps"), 0);
}

TEST_F(FxSpriteTest, ABrokenScriptLeavesAStillEffect) {
  WriteFile(AssetsFolder() / "fx" / "broken.lua", "this is not lua");
  std::shared_ptr<TFxSprite> effect = CreateFxSprite(0, "fx/broken.lua", nullptr);
  EXPECT_TRUE(effect->GetFxName().IsEmpty());
  EXPECT_FALSE(effect->Start("fx/missing.lua", nullptr, false));
  DrawSprite(*effect);
  Advance(50);
  EXPECT_EQ(effect->GetSystem().GetParticleCount(), 0);
}

}  // namespace
}  // namespace RE50
