#pragma once
#include "core/base/engine_string.h"

namespace RE50 {

// Builds the whole index once at engine start-up, after SetFileRoots and after
// the engine's built-in memory files are registered: reads the hidden names
// from "final.txt" (or "scoutlook.txt" when the setting "scoutlook" is on),
// scans the asset folder "assets" with its packs, then, unless the setting
// "activex" is "1", the user folder as "user:" and the common folder as
// "common:".
void LoadAssetFileList();

// Indexes one folder and its sub-folders under the name-map mutex. With the
// prefix "." the folder is a root of its own: "F/a.png" is keyed "a.png" and
// "F/textures/b.png" "textures/b.png". Hidden
// names and ".svn" and ".cvs" folders are passed over; links that lead back
// into a folder being scanned are not followed.
void ScanAssetFolder(const TString& folder, const TString& prefix);

}  // namespace RE50
