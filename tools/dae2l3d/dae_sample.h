#pragma once

namespace RE50 {

// A small COLLADA file: a box of 8 positions with normals and texture
// coordinates, its sides split between a textured wood material (phong,
// sampled with mipmaps, wrap and mirror) and a flat metal one (constant).
// The converter writes it with --sample and the tests import it.
const char* SampleBoxDae();

}  // namespace RE50
