#pragma once
#include <cstdint>
#include <memory>

#include "core/particles/particle_function.h"

namespace RE50 {

// A node name as the compiler knows it: operator names (used by the script
// library's metamethods) and function names (each also a Lua function that
// builds an expression value).
struct TParticleNodeType {
  const char* name;
  TParticleCreator create;
  bool isFunction;
};

// Every node name of the engine, ending with a null name.
const TParticleNodeType* ParticleNodeTypes();
// The creation function of a name, or null.
TParticleCreator FindParticleNodeType(const char* name);

// A constant of 1 to 4 floats (the compiler's FPush).
std::shared_ptr<TParticleFunction> MakeParticleConstant(const float* values, int32_t count);
// A member read: the member's floats from the record, or an external node's
// value for a negative base (the compiler's FGetParticleParam).
std::shared_ptr<TParticleFunction> MakeParticleMemberRead(uint32_t handle);

// Rewrites each assignment to a member whose base and width come as
// constants (what every compiled statement ends with) into one step that
// keeps the base, so a particle no longer pushes the two constants.
void FuseParticleAssignments(TParticleProgram& program);

}  // namespace RE50
