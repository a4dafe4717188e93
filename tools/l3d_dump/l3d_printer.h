#pragma once
#include <cstdio>
#include <string>

#include "proto/l3dfile.pb.h"

namespace RE50 {

// Every object of a parsed L3D file as indented text: animations with their
// key counts, cameras, meshes, skins with bones and per-vertex influences,
// and models with their skeleton, mesh entries and effect chains. Enumerated
// effect settings are shown as the engine values they read as.
std::string DescribeL3dFile(const RuZadidIzu::L3dFile& file);

// Each skeleton's bone world matrices at the time (seconds) with every
// animation of the file playing from 0 at weight 1, and the first skinned
// positions of each skin on the skeleton of the model that draws it.
std::string DescribeL3dPose(const RuZadidIzu::L3dFile& file, float seconds);

// The same texts written to the sink as they are made, never held whole;
// false when a write failed.
bool WriteL3dFile(const RuZadidIzu::L3dFile& file, std::FILE* sink);
bool WriteL3dPose(const RuZadidIzu::L3dFile& file, float seconds, std::FILE* sink);

}  // namespace RE50
