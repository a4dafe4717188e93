#pragma once
#include <string>

namespace RE50 {

// Small COLLADA files for the tools' tests, each showing one thing a real
// exporter writes.

// A cube of the given side (metres), standing on y = 0 and centred on the
// y axis, as one "triangles" element. With a texture file name its lambert
// effect samples that image (looked for in the "textures" folder beside the
// file); without one it is plain red.
std::string CubeDae(double side, const char* textureFile = nullptr);

// A quad as one "polylist" element, as exporters write unless told to
// triangulate; with a cube beside it when withCube is set.
std::string PolylistDae(bool withCube);

// A skinned triangle whose skin moves every position by 0.1 m along x
// (its bind shape), with position 0 bound to joint -1, position 1 to the
// one joint and position 2 half to each: all three lie 0.1 m further along
// x than their geometry says, at (1.1 0 0), (0.1 1 0) and (0.1 0 1).
std::string BindShapeDae();

}  // namespace RE50
