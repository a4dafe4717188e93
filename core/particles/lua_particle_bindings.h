#pragma once
#include <cstdint>

struct lua_State;

namespace RE50 {

class TLuaParticleSystem;

// The Lua side of a particle system: its host functions and the compiler
// that turns the script library's expression values into program steps.
class TLuaParticleBindings {
 public:
  // Sets the host functions in the global table at index globals, each bound
  // to the system through the box (a userdata holding the system pointer)
  // at index box.
  static void Install(lua_State* L, int globals, int box);
  // Pushes a member handle as a userdata with the globals' ParticleMemberMT.
  static void PushMember(lua_State* L, int globals, uint32_t handle);
};

}  // namespace RE50
