#pragma once
#include <string>
#include <vector>

#include "core/base/engine_string.h"
#include "proto/l3dfile.pb.h"

namespace RE50 {

// Imports a COLLADA text as a container of the base name would and puts its
// meshes, skins, models (skeleton, mesh entries with node ids and effects)
// and animations into an L3D file message. Names are unique in the file: a
// repeated name gets "_" appended until it is free, as the asset
// registration names them. What the file cannot keep (a bone's scale, a
// model without skeleton written with an empty one) is added to notes.
// Each element the import does not read (a polygon list) is a note too.
// False, with the reason, when the text has no COLLADA root; a file whose
// import failed in part or left elements out is still written, and imported
// says so.
bool ConvertDaeText(const std::string& text, const TString& fileName, RuZadidIzu::L3dFile& file, bool& imported,
                    TString& reason, std::vector<std::string>* notes = nullptr);

}  // namespace RE50
