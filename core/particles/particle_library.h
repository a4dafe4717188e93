#pragma once
#include <cstddef>

namespace RE50 {

// The script library "particles.lua", built into the program as Lua source.
const char* ParticleLibrarySource();
size_t ParticleLibrarySize();

}  // namespace RE50
