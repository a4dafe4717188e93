#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/base/engine_string.h"

namespace RE50 {

class TAsset;
class TTextureAtlas;

// Preloads the assets a screen names in an asset list: a Lua file whose
// table holds masks of the asset index ("images/menu/*", "-images/old.png"),
// nested lists and atlas groups (AsAtlas{name = ..., ...}). The list runs in
// a scratch Lua state of its own with the built-in support chunk; the names
// it collects are loaded through the asset manager, and every asset and atlas
// started stays alive as long as the loader.
class TAssetLoader {
 public:
  TAssetLoader();
  virtual ~TAssetLoader();
  TAssetLoader(const TAssetLoader&) = delete;
  TAssetLoader& operator=(const TAssetLoader&) = delete;

  // The next indexed name under the mask (a name prefix) after previous
  // (empty: the first); sub-folders only when recursive. Empty at the end.
  virtual TString GetNextFile(const TString& mask, const TString& previous, bool recursive);

  // Runs the list file, then Load of its global table of that name (none
  // for an empty name). False when the file is missing or broken, or the
  // name is no table; names collected before an error stay collected.
  bool LoadList(const TString& listFile, const TString& tableName);
  // Closes an open atlas group and starts loading what was collected.
  void Start();

  // --- the functions the list's Lua calls ---
  int32_t AddFiles(const TString& mask, bool exclude, bool recursive);
  void SetFlags(const TString& prefix, const TString& options);
  void StartAtlas(const TString& name);
  void EndAtlas();

  // What the loader holds, for its users' diagnostics.
  const std::vector<std::shared_ptr<TAsset>>& Assets() const { return assets; }
  const std::vector<std::shared_ptr<TTextureAtlas>>& Atlases() const { return atlases; }
  const std::set<TString>& CollectedFiles() const { return files; }

 private:
  // The name with the options of every flags key that prefixes it.
  TString WithFlagOptions(const TString& name) const;

  std::map<TString, TString> flags;
  std::set<TString> files;
  std::set<TString> atlasFiles;
  std::vector<std::shared_ptr<TTextureAtlas>> atlases;
  std::vector<std::shared_ptr<TAsset>> assets;
  int32_t atlasDepth = 0;
  TString atlasName;
};

// Drops the frames and images of animations from a set of asset names: an
// animation "walk.xml" loads "walk.png" and "walk0001.png" itself (the stem
// followed by a digit or "."), while "walker.png" is an asset of its own.
void DropAnimationParts(std::set<TString>& names);

}  // namespace RE50
