#pragma once
#include <string>

namespace RE50 {

// A small COLLADA file: a box of 8 positions with normals and texture
// coordinates, its sides split between a textured wood material (phong,
// sampled with mipmaps, wrap and mirror) and a flat metal one (constant).
// The converter writes it with --sample and the tests import it.
std::string SampleBoxDae();

// The shape of a generated rig: a tube of rings x segments positions along
// y from 0 to 2, bones joints in a chain up it (each skin position pulled by
// up to influences of them), and one channel per joint with keys keys over
// seconds that bend the tube a quarter turn and back.
struct TSampleRigShape {
  int segments = 8;
  int rings = 7;
  int bones = 2;
  int keys = 3;
  int influences = 2;
  double seconds = 1.0;
};

// The rig as a COLLADA file: one geometry, one skin controller, one
// animation library and a visual scene whose "TubeNode" places the skin on
// the joint chain (node ids "joint0_node" ..., joint names "joint0" ...).
// The converter writes the default shape as rig.dae with --sample.
std::string SampleRigDae(const TSampleRigShape& shape = TSampleRigShape());

}  // namespace RE50
