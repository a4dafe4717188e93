#pragma once
#include <string>

#include "proto/l3dfile.pb.h"

namespace RE50 {

// Every object of a parsed L3D file as indented text: animations with their
// key counts, cameras, meshes, skins with bones and per-vertex influences,
// and models with their skeleton, mesh entries and effect chains. Enumerated
// effect settings are shown as the engine values they read as.
std::string DescribeL3dFile(const RuZadidIzu::L3dFile& file);

}  // namespace RE50
