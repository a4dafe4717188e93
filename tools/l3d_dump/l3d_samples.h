#pragma once
#include "proto/l3dfile.pb.h"

// Two small L3D scenes built with the schema classes: what the model tests
// read back and what "l3d_dump --sample" writes.

namespace RE50 {

// A unit box mesh (24 lit vertices, 36 indices, a triangle list), a camera,
// and a one-bone model that draws the box through a 3D effect followed by an
// inking effect.
RuZadidIzu::L3dFile BuildBoxSample();

// A two-bone arm: a skinned bar of three rings bound to "shoulder" and
// "elbow" (the middle ring shared half and half), a model with the
// two-bone skeleton drawing it with toon shading, and a three-key animation
// that bends the elbow.
RuZadidIzu::L3dFile BuildTwoBoneRigSample();

}  // namespace RE50
