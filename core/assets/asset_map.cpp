/*
 * Keeps strong references to assets under map keys and serves typed lookups from them. AddAsset
 * either stores a given asset or asks the asset manager for it without waiting. GetOfKind looks up
 * a name and, with auto load on, fills a missing entry through AddAsset or a quiet manager load.
 * It then checks the class and logs each missing name only once.
 */
#include "core/assets/asset_map.h"

#include "core/assets/asset_manager.h"
#include "core/log/log.h"

namespace RE50 {

namespace {

TString ForwardSlashes(const TString& name) {
  TString result = name;
  result.Replace("\\", "/", kAll);
  return result;
}

std::shared_ptr<TAsset> LoadFromManager(const TString& name, bool quiet) {
  TAssetManager* manager = GetAssetManager();
  return manager != nullptr ? manager->LoadAsset(name, false, quiet) : nullptr;
}

}  // namespace

void TAssetMap::AddAsset(const TString& name, const std::shared_ptr<TAsset>& asset, bool quiet) {
  const TString key = ForwardSlashes(name);
  if (asset) {
    m_assets[key] = asset;
    return;
  }
  // Loads with quiet off whatever the caller passed, so the manager's own missing-file line still
  // appears; quiet only silences this map's error line below.
  std::shared_ptr<TAsset> loaded = LoadFromManager(key, false);
  if (loaded) {
    m_assets[key] = loaded;
  } else if (!quiet) {
    LogFormat("TAssetMap::AddAsset: Error loading %s", key);
  }
}

void TAssetMap::AddAssetList(const char* const* names) {
  for (; names != nullptr && *names != nullptr; ++names) {
    AddAsset(*names, nullptr, false);
  }
}

std::shared_ptr<TAsset> TAssetMap::GetOfKind(const TString& name, TClassId classId, TKind kind) {
  const TString key = ForwardSlashes(name);
  // operator[] creates an empty entry for an unknown key, so even a name never added stays in the
  // map afterwards.
  std::shared_ptr<TAsset>& entry = m_assets[key];
  const bool reported = m_reported.count(key) != 0;
  if (!entry && m_autoLoad) {
    if (!reported) {
      // The first miss goes through AddAsset, which logs its load error; later misses load
      // quietly, since the not-found line below has already been written for this key.
      AddAsset(key, nullptr, false);
    } else {
      // Tried again on every call, but the log heard about it once.
      entry = LoadFromManager(key, true);
    }
  }
  if (entry) {
    // An asset of another class answers empty but stays in the map, and because the entry is
    // filled no not-found line is logged.
    return entry->IsKindOf(classId) ? entry : nullptr;
  }
  if (!reported) {
    m_reported.insert(key);
    const char* autoLoad = m_autoLoad ? "true" : "false";
    switch (kind) {
      case kTextureKind:
        LogFormat("Texture asset not found: %s (auto load set to %s)", key, autoLoad);
        break;
      case kAnimatedTextureKind:
        LogFormat("Animated texture asset not found: %s (auto load set to %s)", key, autoLoad);
        break;
      case kSoundKind:
        LogFormat("Sound asset not found: %s", key);
        break;
    }
  }
  return nullptr;
}

}  // namespace RE50
