/*
 * Each factory returns a new emitter that holds its default starting vector.
 */
#include "game/fx/emitter_functions.h"

std::shared_ptr<RE50::TParticleFunction> TEmitterLocus::Create() { return std::make_shared<TEmitterLocus>(); }

std::shared_ptr<RE50::TParticleFunction> TEmitterUp::Create() { return std::make_shared<TEmitterUp>(); }
