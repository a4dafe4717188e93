#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// A lit tube bound to the same two bones and animation as the two-bone rig:
// rings of segments vertices along y from 0 to 2, with smooth normals
// pointing out, 2 x segments x (rings - 1) triangles. Its model draws it
// toon-shaded (texture kToonRigTexture over ramp kToonRigRamp) and then
// inked, 3 pixels wide. At least 3 segments and 2 rings are made.
RuZadidIzu::L3dFile BuildToonRigSample(int segments, int rings);

inline constexpr const char* kToonRigTexture = "rig_texture.png";
inline constexpr const char* kToonRigRamp = "rig_ramp.png";

// The two images the toon rig names, as 32-bit pixels (blue, green, red,
// alpha bytes): a striped 64 x 64 texture and a 4 x 1 ramp of three bands.
std::vector<uint32_t> ToonRigTexturePixels(int32_t& width, int32_t& height);
std::vector<uint32_t> ToonRigRampPixels(int32_t& width, int32_t& height);

// Writes folder/rig.l3d (the toon rig) and the two images it names,
// replacing each file atomically; false when one cannot be written.
bool WriteToonRigSample(const std::string& folder, int segments, int rings);

}  // namespace RE50
