#pragma once
#include <set>

#include "core/base/engine_string.h"

namespace RE50 {

// An asset name is both the cache key and the load instruction:
//
//   file part [ "<" sub-asset part ] [ "?" option words separated by "," ]
//
// The file part may leave out its extension (the asset manager completes it).
// The sub-asset part, "<" included, names one object inside a container file.
// Options are read by each asset class ("alpha", "mipmap", "mask=...", ...).

// The option words of a name, in engine string order without duplicates.
using TAssetOptions = std::set<TString>;

// The three parts of a name. subAsset keeps its "<" and options its "?"; a
// missing part is empty.
struct TAssetNameParts {
  TString file;
  TString subAsset;
  TString options;

  // Everything before the options: the file and sub-asset parts.
  TString WithoutOptions() const { return file + subAsset; }
};
TAssetNameParts SplitAssetName(const TString& name);

// The part before the first "?" (the whole name when there is none).
TString StripAssetOptions(const TString& name);
// Adds the option words after the first "?" of the name to the set; a further
// "?" separates words as "," does, and two adjacent separators give an empty
// word.
void ParseAssetOptions(const TString& name, TAssetOptions& options);
// "?" followed by the words joined by ","; nothing for an empty set.
TString FormatAssetOptions(const TAssetOptions& options);
// The name with the words of the options text ("alpha,mipmap") added to, or
// removed from, its own options, written in the canonical form.
TString AddAssetOptions(const TString& name, const TString& options);
TString RemoveAssetOptions(const TString& name, const TString& options);

}  // namespace RE50
