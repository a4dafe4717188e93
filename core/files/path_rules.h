#pragma once
#include "core/base/engine_string.h"

namespace RE50 {

// Rules for the paths that data hands the file layer.

// "\" read as "/": names from data were written on Windows.
TString NormaliseSeparators(const TString& path);

// True when a path meant to stay below some folder does: not absolute and no
// ".." piece.
bool IsContainedPath(const TString& relative);

// The real path of relative below base as it is on disk: each piece that does
// not exist in the given letter case is matched against the folder's entries
// without regard to ASCII case (the last in byte order when several
// match). Pieces from the first one that is missing on
// are kept as given. The answer is relative to base; base "" or "." is the
// working folder.
TString FindPathIgnoringCase(const TString& base, const TString& relative);

// Creates one folder with mode 0700; true when it exists afterwards.
bool MakeFolder(const TString& path);

}  // namespace RE50
