#pragma once
#include "core/particles/particle_function.h"

namespace RE50 {

// An engine node that a script reads as a member, as the game's emitter is:
// always the vector (3, 4).
class TFixedNode : public TParticleFunction {
 public:
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 2; }
  bool Evaluate(TParticleState&, TParticleArgs& args) override { return args.PushParticleParam2(TVec2(3, 4)); }
};

}  // namespace RE50
