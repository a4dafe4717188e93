#pragma once
#include <string>

#include "core/base/engine_string.h"
#include "proto/l3dfile.pb.h"

namespace RE50 {

// Imports a COLLADA text as a container of the base name would and puts its
// meshes into an L3D file message. A repeated geometry id gets "_" appended
// once per earlier mesh of that name, as the asset registration names them.
// False, with the reason, when the text has no COLLADA root; a file whose
// import failed in part is still written, and imported says so.
bool ConvertDaeText(const std::string& text, const TString& fileName, RuZadidIzu::L3dFile& file, bool& imported,
                    TString& reason);

}  // namespace RE50
