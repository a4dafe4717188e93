#pragma once
#include <cstdint>
#include <memory>
#include <set>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/sprite/sprite.h"
#include "core/tasks/task.h"
#include "game/fx/emitter_functions.h"

struct lua_State;

namespace RE50 {
class TLuaParticleSystem;
}

class TFxSpriteAnimTask;

// A particle effect that lives in the sprite tree: it runs one Lua particle
// script and feeds it, each time it is drawn, the sprite's screen position
// ("dLocus") and up direction ("dUp"). Its particles are drawn in screen
// space, so an effect that moves leaves its older particles behind.
// Always owned by shared pointers (CreateFxSprite).
class TFxSprite : public RE50::TSprite {
 public:
  RE50_CLASS_IDENTITY(TFxSprite, TSprite)

  explicit TFxSprite(int32_t layer);
  ~TFxSprite() override;

  // Feeds the emitters, marks the effect started, then draws the children
  // below it, its own image, its particles and the children above it.
  void Draw(const RE50::TDrawSpec& parentSpec, int32_t depth) override;

  // Loads the particle script named spec and hands the effect to the task
  // (the shared one when null). restart first rebuilds the script state, so
  // the effect starts over. An empty spec does nothing and succeeds; false
  // when the script cannot be loaded.
  bool Start(const RE50::TString& spec, TFxSpriteAnimTask* task, bool restart);

  // One 12 ms step of the script and its particles, once the effect has been
  // drawn.
  void Advance(uint32_t milliseconds);

  RE50::TLuaParticleSystem& GetSystem() const { return *system; }
  const RE50::TString& GetFxName() const { return fxName; }
  const RE50::TString& GetFolder() const { return folder; }
  bool IsStarted() const { return started; }
  const TEmitterLocus& GetLocus() const { return locus; }
  const TEmitterUp& GetUp() const { return up; }

 private:
  friend std::shared_ptr<TFxSprite> CreateFxSprite(int32_t layer, const RE50::TString& spec, TFxSpriteAnimTask* task);
  friend int CreateFxFromLua(lua_State* L);

  // Makes the Lua global "CreateFx" (bound to this sprite) and "gParent" in
  // the script's globals; they go with the script state, so a restart makes
  // them again.
  void InstallScriptGlobals();
  // The bound CreateFx stops reaching this sprite.
  void ReleaseScriptBinding();
  // The child effect a script asked for, at (x, y) in this sprite's space.
  void SpawnChild(float x, float y, int32_t layer, const RE50::TString& spec);

  RE50::TVec3 offset;
  TEmitterLocus locus;
  TEmitterUp up;
  std::unique_ptr<RE50::TLuaParticleSystem> system;
  RE50::TString fxName;
  // Child effects are looked up relative to it.
  RE50::TString folder;
  bool started = false;
  // The registry reference of the box through which CreateFx finds this
  // sprite; the box is emptied when the sprite goes.
  int bindingRef = -2;  // LUA_NOREF
};

// A new effect sprite of the layer running the script spec (none when spec
// is empty); its children are looked up in the folder before spec's first
// "/". The effect exists even when its script fails to load.
std::shared_ptr<TFxSprite> CreateFxSprite(int32_t layer, const RE50::TString& spec, TFxSpriteAnimTask* task);

// Advances every running effect in fixed 12 ms steps, at most four a run,
// once every 15 ms, and lets go of effects whose script is done or whose
// sprite is gone (a finished effect also leaves its parent sprite). It ends
// itself when no effect is left.
class TFxSpriteAnimTask : public RE50::TAnimTask {
 public:
  static constexpr uint32_t kStepMs = 12;
  static constexpr uint32_t kMaxSteps = 4;
  static constexpr int32_t kPeriodMs = 15;

  TFxSpriteAnimTask();
  ~TFxSpriteAnimTask() override;

  bool Run() override;
  void Add(const std::shared_ptr<TFxSprite>& effect);
  size_t Count() const { return effects.size(); }
  // Times the effects on the clock from now on (a screen's clock stands
  // still while a dialog covers it).
  void UseClock(std::shared_ptr<RE50::TClock> clock);

 private:
  // Weak: an effect lives as long as the sprite tree holds it.
  std::set<std::weak_ptr<TFxSprite>, std::owner_less<std::weak_ptr<TFxSprite>>> effects;
  uint32_t lastRun = 0;
};

// The shared task, made and put on the engine's task list when there is
// none; null without an engine.
TFxSpriteAnimTask* GetFxAnimTask();
