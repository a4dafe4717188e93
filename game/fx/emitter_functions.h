#pragma once
#include <cstdint>
#include <memory>

#include "core/base/math_types.h"
#include "core/particles/particle_function.h"

// Particle functions that hand a running effect a value the game keeps up to
// date: an effect script reads them as members ("dLocus", "dUp") in its
// expressions, so particles are born where the effect sprite stands now and
// can be aimed along its current up direction.
class TEmitterVector : public RE50::TParticleFunction {
 public:
  explicit TEmitterVector(const RE50::TVec2& start) : value(start) {}

  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 2; }
  bool Evaluate(RE50::TParticleState&, RE50::TParticleArgs& args) override { return args.PushParticleParam2(value); }

  void Set(const RE50::TVec2& newValue) { value = newValue; }
  const RE50::TVec2& Get() const { return value; }

 private:
  RE50::TVec2 value;
};

// Where the effect is: its sprite's position on the screen.
class TEmitterLocus : public TEmitterVector {
 public:
  static std::shared_ptr<RE50::TParticleFunction> Create();

  TEmitterLocus() : TEmitterVector(RE50::TVec2(400.0f, 300.0f)) {}
  const char* GetClassName() const override { return "TEmitterLocus"; }
  bool IsKindOf(RE50::TParticleCreator id) const override {
    return id == &TEmitterLocus::Create || TParticleFunction::IsKindOf(id);
  }
};

// Which way is up for the effect: (0, -1) until its sprite turns.
class TEmitterUp : public TEmitterVector {
 public:
  static std::shared_ptr<RE50::TParticleFunction> Create();

  TEmitterUp() : TEmitterVector(RE50::TVec2(0.0f, -1.0f)) {}
  const char* GetClassName() const override { return "TEmitterUp"; }
  bool IsKindOf(RE50::TParticleCreator id) const override {
    return id == &TEmitterUp::Create || TParticleFunction::IsKindOf(id);
  }
};
