#include "core/assets/asset_manager.h"

#include <atomic>
#include <utility>
#include <vector>

#include "core/assets/asset.h"
#include "core/assets/asset_names.h"
#include "core/assets/loader.h"
#include "core/files/name_map.h"
#include "core/log/log.h"

namespace RE50 {

namespace {

std::atomic<TAssetManager*> g_assetManager{nullptr};

// Extensions tried, in order, for a name given without one.
constexpr const char* kAssetExtensions[] = {".xml", ".anm", ".jpg", ".jp2", ".png", ".spx",
                                            ".ogg", ".mesh", ".lua", ".l3d", ".dae", ".pvr"};

// The text after the last "." (empty without one).
TString ExtensionOf(const TString& file) {
  const int32_t dot = file.Find('.', kBackward);
  return dot < 0 ? TString() : file.Substring(dot + 1);
}

// Kinds are kept and found by the extension in lower case: a file is known
// by its extension whatever its case (exporters write ".DAE" and ".JPG").
TString KindKey(const TString& extension) {
  TString key = extension;
  key.ToLower();
  return key;
}

}  // namespace

TAssetManager* GetAssetManager() { return g_assetManager.load(); }

TString ResolveAssetFile(const TString& name) {
  if (FileExists(name)) {
    return name;
  }
  for (const char* extension : kAssetExtensions) {
    TString candidate = name + extension;
    if (FileExists(candidate)) {
      return candidate;
    }
  }
  return TString();
}

TMutex& TAssetManager::AssetMutex() {
  // Never destroyed: assets may die (and touch the cache) during static
  // destruction at exit.
  static TMutex* mutex = new TMutex();
  return *mutex;
}

TAssetManager::TAssetManager() {
  AssetMutex();
  TAssetManager* none = nullptr;
  g_assetManager.compare_exchange_strong(none, this);
}

TAssetManager::~TAssetManager() {
  // The loader stops first: a load still running would otherwise race with
  // the device release below. Its jobs die outside m_loaderMutex: a
  // destructor that queues a load must not find it held.
  std::unique_ptr<TLoader> loader;
  {
    std::lock_guard<std::mutex> lock(m_loaderMutex);
    loader = std::move(m_loader);
  }
  loader.reset();
  OnDeviceLost();
  TAssetManager* self = this;
  g_assetManager.compare_exchange_strong(self, nullptr);
  // Assets that still wait for a load may hold each other (an atlas never
  // built and its images): they drop that work, and are freed with the last
  // of their owners, outside the lock (their destructors may take it).
  std::vector<std::shared_ptr<TAsset>> alive;
  {
    TScopedLock lock(AssetMutex());
    for (const auto& [name, cached] : m_cache) {
      if (std::shared_ptr<TAsset> asset = cached.lock()) {
        alive.push_back(std::move(asset));
      }
    }
    m_cache.clear();
  }
  for (const std::shared_ptr<TAsset>& asset : alive) {
    asset->DropWaitingWork();
  }
}

void TAssetManager::OnDeviceReset() {
  std::vector<std::weak_ptr<TAsset>> assets;
  {
    TScopedLock lock(AssetMutex());
    assets.reserve(m_cache.size());
    for (const auto& entry : m_cache) {
      assets.push_back(entry.second);
    }
  }
  for (const std::weak_ptr<TAsset>& weak : assets) {
    if (std::shared_ptr<TAsset> asset = weak.lock()) {
      asset->OnDeviceReset();
    }
  }
}

void TAssetManager::OnDeviceLost() {
  TScopedLock lock(AssetMutex());
  for (auto it = m_cache.begin(); it != m_cache.end();) {
    if (std::shared_ptr<TAsset> asset = it->second.lock()) {
      asset->OnDeviceLost();
      ++it;
    } else {
      it = m_cache.erase(it);
    }
  }
}

void TAssetManager::QueueLoad(const std::shared_ptr<TAsset>& asset, bool urgent) {
  GetLoader().Enqueue(asset, urgent);
}

void TAssetManager::QueueFinished(const std::shared_ptr<TAsset>& asset) {
  if (asset) {
    GetLoader().AddFinished(asset);
  }
}

std::shared_ptr<TAsset> TAssetManager::FindAsset(const TString& name) {
  TScopedLock lock(AssetMutex());
  auto found = m_cache.find(name);
  return found == m_cache.end() ? std::shared_ptr<TAsset>() : found->second.lock();
}

void TAssetManager::RegisterAsset(const TString& name, const std::shared_ptr<TAsset>& asset, bool aliases) {
  TScopedLock lock(AssetMutex());
  m_cache[name] = asset;
  if (!aliases) {
    return;
  }
  const TString withoutOptions = StripAssetOptions(name);
  m_cache[withoutOptions] = asset;
  // Frame names ("walk[3]") keep their full text: cutting at the last "."
  // would map them onto some other name.
  if (withoutOptions.ByteLength() > 0 && withoutOptions.CharAt(-1) == ']') {
    return;
  }
  const int32_t dot = withoutOptions.Find('.', kBackward);
  if (dot >= 0) {
    m_cache[withoutOptions.Substring(0, dot)] = asset;
  }
}

TString TAssetManager::RegisterUnderFreeName(const TString& name, const std::shared_ptr<TAsset>& asset,
                                             const TString& suffix) {
  TScopedLock lock(AssetMutex());
  TString free = name;
  for (auto found = m_cache.find(free); suffix.NotEmpty() && found != m_cache.end() && !found->second.expired();
       found = m_cache.find(free)) {
    free = free + suffix;
  }
  m_cache[free] = asset;
  return free;
}

void TAssetManager::RemoveAsset(const TString& name) {
  TScopedLock lock(AssetMutex());
  m_cache.erase(name);
}

void TAssetManager::RegisterAssetKind(const TString& extension, TAssetKind kind) {
  std::lock_guard<std::mutex> lock(m_kindsMutex);
  m_kinds[KindKey(extension)] = std::move(kind);
}

bool TAssetManager::FindKind(const TString& extension, TAssetKind& kind) {
  std::lock_guard<std::mutex> lock(m_kindsMutex);
  auto found = m_kinds.find(KindKey(extension));
  if (found == m_kinds.end()) {
    return false;
  }
  kind = found->second;
  return true;
}

std::shared_ptr<TAsset> TAssetManager::LoadAsset(const TString& name, bool wait, bool quiet) {
  if (std::shared_ptr<TAsset> cached = FindAsset(name)) {
    if (wait && cached->GetLoadState() == kAssetNotLoaded) {
      cached->EnsureLoaded();
    }
    return cached;
  }

  const TAssetNameParts parts = SplitAssetName(name);
  TString file = ResolveAssetFile(parts.file);
  if (file.IsEmpty()) {
    if (!quiet) {
      LogFormat(
          "TAssetManager::LoadAsset: Failed to find assetName %s with any standard extension "
          "(jpg/jp2/png/anm/xml/ogg/mod/l3d/dae)",
          name);
    }
    return nullptr;
  }
  const TString extension = ExtensionOf(file);
  file += parts.options;

  TAssetKind kind;
  if (!FindKind(extension, kind) || !kind.make) {
    return nullptr;
  }
  std::shared_ptr<TAsset> made = kind.make(file);
  if (!made) {
    return nullptr;
  }
  if (wait && made->GetLoadState() == kAssetNotLoaded) {
    made->EnsureLoaded();
  }
  if (parts.subAsset.IsEmpty()) {
    RegisterAsset(name, made, true);
    return made;
  }

  // The container is registered without the sub-asset part, so that a later
  // request for this same name is not answered with the container; the part
  // found takes the full name instead.
  RegisterAsset(parts.file + parts.options, made, true);
  std::shared_ptr<TAsset> part = kind.findPart ? kind.findPart(made, parts.subAsset) : nullptr;
  if (part) {
    RegisterAsset(name, part, false);
  }
  return part;
}

TLoader& TAssetManager::GetLoader() {
  std::lock_guard<std::mutex> lock(m_loaderMutex);
  if (!m_loader) {
    m_loader = std::make_unique<TLoader>();
  }
  return *m_loader;
}

void TAssetManager::PumpLoader() { GetLoader().ReleaseFinished(); }

}  // namespace RE50
