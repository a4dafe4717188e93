#include "game/fx/fx_sprite.h"

#include <algorithm>

#include "core/engine/engine.h"
#include "core/log/log.h"
#include "core/particles/lua_particle_system.h"

namespace {

// The shared task while it exists.
TFxSpriteAnimTask* g_fxTask = nullptr;

}  // namespace

// --------------------------------------------------------------- the sprite

TFxSprite::TFxSprite(int32_t layer)
    : TSprite(layer), offset(0.0f, 0.0f, 0.0f), system(std::make_unique<RE50::TLuaParticleSystem>()) {}

TFxSprite::~TFxSprite() { ReleaseScriptBinding(); }

std::shared_ptr<TFxSprite> CreateFxSprite(int32_t layer, const RE50::TString& spec, TFxSpriteAnimTask* task) {
  auto sprite = std::make_shared<TFxSprite>(layer);
  sprite->folder = spec;
  const int32_t slash = spec.Find('/');
  if (slash >= 0) {
    sprite->folder = spec.Substring(0, slash);
  }
  sprite->InstallScriptGlobals();
  if (spec.NotEmpty()) {
    // A script that does not load leaves an effect without particles; the
    // load has said why in the log.
    sprite->Start(spec, task, false);
  }
  return sprite;
}

bool TFxSprite::Start(const RE50::TString& spec, TFxSpriteAnimTask* task, bool restart) {
  if (restart) {
    started = false;
    ReleaseScriptBinding();
    system->Register();
    InstallScriptGlobals();
  }
  if (spec.IsEmpty()) {
    return true;
  }
  system->PushParticleMember("dLocus", &locus);
  system->PushParticleMember("dUp", &up);
  if (!system->Load(spec)) {
    return false;
  }
  fxName = spec;
  TFxSpriteAnimTask* runner = task != nullptr ? task : GetFxAnimTask();
  std::shared_ptr<RE50::TSprite> owner = weak_from_this().lock();
  if (runner == nullptr || !owner) {
    RE50::LogFormat("ERROR: effect %s has no task to run it and will stand still", spec);
    return true;
  }
  runner->Add(std::shared_ptr<TFxSprite>(owner, this));
  return true;
}

void TFxSprite::Advance(uint32_t milliseconds) {
  if (started) {
    system->Update(milliseconds);
  }
}

void TFxSprite::Draw(const RE50::TDrawSpec& parentSpec, int32_t depth) {
  if (!IsVisible()) {
    return;
  }
  const RE50::TDrawSpec composed = RE50::ComposeDrawState(GetDrawSpec(), parentSpec);
  const RE50::TMat3& m = composed.transform;
  locus.Set(RE50::TVec2(m.rows[2].x, m.rows[2].y));
  // Where the sprite's own (0, -1) points on the screen: it turns (and
  // mirrors) with the sprite.
  up.Set(RE50::TVec2(-m.rows[1].x, -m.rows[1].y));
  started = true;

  const auto& items = Children().Items();
  auto it = items.begin();
  if (depth != 0) {
    // Step past each child before drawing it, as the base does.
    while (it != items.end() && (*it)->GetLayer() < 0) {
      std::shared_ptr<RE50::TSprite> child = *it;
      ++it;
      child->Draw(composed, depth - 1);
    }
  }
  if (GetDrawable()) {
    DrawSelf(composed);
  }
  system->Draw(offset);
  if (depth != 0) {
    while (it != items.end()) {
      std::shared_ptr<RE50::TSprite> child = *it;
      ++it;
      child->Draw(composed, depth - 1);
    }
  }
}

// ----------------------------------------------------------------- the task

TFxSpriteAnimTask::TFxSpriteAnimTask() : lastRun(GetTime()) {}

TFxSpriteAnimTask::~TFxSpriteAnimTask() {
  if (g_fxTask == this) {
    g_fxTask = nullptr;
  }
}

TFxSpriteAnimTask* GetFxAnimTask() {
  if (g_fxTask == nullptr) {
    RE50::TEngine* engine = RE50::GetEngine();
    if (engine == nullptr) {
      return nullptr;
    }
    g_fxTask = new TFxSpriteAnimTask();
    engine->AddTask(g_fxTask);
    g_fxTask->SetPeriod(TFxSpriteAnimTask::kPeriodMs, RE50::TAnimTask::kPeriodRestart);
  }
  return g_fxTask;
}

void TFxSpriteAnimTask::Add(const std::shared_ptr<TFxSprite>& effect) { effects.insert(effect); }

void TFxSpriteAnimTask::UseClock(std::shared_ptr<RE50::TClock> clock) {
  SetClock(std::move(clock));
  lastRun = GetTime();
}

bool TFxSpriteAnimTask::Run() {
  const uint32_t now = GetTime();
  const uint32_t steps = std::min((now - lastRun) / kStepMs, kMaxSteps);
  for (auto it = effects.begin(); it != effects.end();) {
    std::shared_ptr<TFxSprite> effect = it->lock();
    if (!effect || effect->GetSystem().IsDone()) {
      it = effects.erase(it);
      if (effect && effect->GetParent() != nullptr) {
        effect->GetParent()->RemoveChild(effect);
      }
      continue;
    }
    // A step may start child effects: they join the set without disturbing
    // this walk.
    for (uint32_t i = 0; i < steps; ++i) {
      effect->Advance(kStepMs);
    }
    ++it;
  }
  // Whole steps only; the rest of the time is not carried over.
  lastRun = now;
  if (effects.empty()) {
    // The task list deletes this task after the pass, so an effect started
    // later in the same pass must find a new task rather than join this one.
    if (g_fxTask == this) {
      g_fxTask = nullptr;
    }
    return false;
  }
  return true;
}
