#pragma once
#include <map>
#include <memory>
#include <set>

#include "core/assets/asset.h"
#include "core/base/engine_string.h"

namespace RE50 {

class TTexture;
class TAnimatedTexture;
class TSound;

// A named set of strong references to assets, kept by a widget, a screen or
// the game's sound table: holding them keeps the assets alive in the cache
// for the owner's life, and the owner fetches them by its own short names.
// Main thread only.
//
// The typed getters need the asset class to be complete where they are
// called; each class identifies itself by its ClassId.
class TAssetMap {
 public:
  TAssetMap() = default;
  virtual ~TAssetMap() = default;
  TAssetMap(const TAssetMap&) = delete;
  TAssetMap& operator=(const TAssetMap&) = delete;

  // When on, a getter that finds no asset loads it first.
  void SetAutoLoad(bool autoLoad) { m_autoLoad = autoLoad; }
  bool GetAutoLoad() const { return m_autoLoad; }

  // Stores the asset under the name; without an asset, loads it through the
  // asset manager (no wait) and stores what comes back. Backslashes in the
  // name count as "/".
  void AddAsset(const TString& name, const std::shared_ptr<TAsset>& asset, bool quiet);
  // AddAsset of each name, no asset, not quiet; the list ends with a null.
  void AddAssetList(const char* const* names);

  template <typename TTextureClass = TTexture>
  std::shared_ptr<TTextureClass> GetTexture(const TString& name) {
    return std::static_pointer_cast<TTextureClass>(GetOfKind(name, &TTextureClass::ClassId, kTextureKind));
  }
  template <typename TAnimatedTextureClass = TAnimatedTexture>
  std::shared_ptr<TAnimatedTextureClass> GetAnimatedTexture(const TString& name) {
    return std::static_pointer_cast<TAnimatedTextureClass>(
        GetOfKind(name, &TAnimatedTextureClass::ClassId, kAnimatedTextureKind));
  }
  template <typename TSoundClass = TSound>
  std::shared_ptr<TSoundClass> GetSound(const TString& name) {
    return std::static_pointer_cast<TSoundClass>(GetOfKind(name, &TSoundClass::ClassId, kSoundKind));
  }

  // Removes every entry.
  void Clear() { m_assets.clear(); }

  // The kinds of the typed getters; each has its own "not found" line.
  enum TKind : int { kTextureKind, kAnimatedTextureKind, kSoundKind };
  // The asset under the name when it is of the class, else empty. A name
  // never added is left behind as an empty entry; a name that finds nothing
  // is logged once for the life of the map, not on every frame.
  std::shared_ptr<TAsset> GetOfKind(const TString& name, TClassId classId, TKind kind);

 private:
  std::map<TString, std::shared_ptr<TAsset>> m_assets;
  bool m_autoLoad = false;
  // Names already reported missing.
  std::set<TString> m_reported;
};

}  // namespace RE50
