#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "core/base/engine_string.h"
#include "core/threads/mutex.h"

namespace RE50 {

class TAsset;
class TLoader;

// What the rest of the engine asks of an asset manager.
class TAssetManagerBase {
 public:
  virtual ~TAssetManagerBase() = default;
  virtual void OnDeviceReset() = 0;
  virtual void OnDeviceLost() = 0;
  virtual void QueueLoad(const std::shared_ptr<TAsset>& asset, bool urgent) = 0;
  virtual void QueueFinished(const std::shared_ptr<TAsset>& asset) = 0;
};

// One kind of asset, chosen by the extension of the resolved file name.
// Subsystems register theirs when they start (textures, animations, sounds,
// script code, 3D containers); until a kind is registered, names with its
// extensions load nothing.
struct TAssetKind {
  // Makes (or finds) the asset for the resolved file name with the request's
  // option part appended; empty on failure.
  std::function<std::shared_ptr<TAsset>(const TString& fileWithOptions)> make;
  // Containers only: the object named by a sub-asset part ("<" included) of
  // a made container. Kinds without parts leave it empty and answer nothing.
  std::function<std::shared_ptr<TAsset>(const std::shared_ptr<TAsset>& container, const TString& subAsset)>
      findPart;
};

// The process-wide cache of assets by name, and the factory that turns a name
// into a loaded object. The cache holds weak references only. The platform
// side of the engine owns the one manager.
class TAssetManager : public TAssetManagerBase {
 public:
  // The first manager alive becomes the one GetAssetManager answers.
  TAssetManager();
  // Tells live assets the device is gone, stops and deletes the loader.
  ~TAssetManager() override;
  TAssetManager(const TAssetManager&) = delete;
  TAssetManager& operator=(const TAssetManager&) = delete;

  // Calls OnDeviceReset of every live asset, outside the asset mutex, so the
  // hooks may queue loads.
  void OnDeviceReset() override;
  // Forgets dead cache entries and calls OnDeviceLost of every live asset.
  void OnDeviceLost() override;
  void QueueLoad(const std::shared_ptr<TAsset>& asset, bool urgent) override;
  void QueueFinished(const std::shared_ptr<TAsset>& asset) override;

  // The live asset registered under exactly this name, else empty.
  std::shared_ptr<TAsset> FindAsset(const TString& name);
  // Registers under the name (replacing an entry of the same name) and, with
  // aliases, also under the name without options and that text without its
  // extension (not for frame names ending in "]").
  void RegisterAsset(const TString& name, const std::shared_ptr<TAsset>& asset, bool aliases);
  // Registers under the name, or, while a live asset holds it, under the
  // name with suffix appended as often as needed; the search and the
  // registration are one step, so two threads never take one name. Answers
  // the name used.
  TString RegisterUnderFreeName(const TString& name, const std::shared_ptr<TAsset>& asset, const TString& suffix);
  // Erases exactly this name; its aliases stay.
  void RemoveAsset(const TString& name);
  // The asset for a name: from the cache, else made by the kind registered
  // for its file's extension and registered. With wait, an asset still to be
  // loaded is loaded before the answer. Quiet leaves out the log line for a
  // name without a file.
  std::shared_ptr<TAsset> LoadAsset(const TString& name, bool wait, bool quiet);

  // Registers (or replaces) the kind for an extension without its ".",
  // compared without case.
  void RegisterAssetKind(const TString& extension, TAssetKind kind);

  // Makes the loader on the first call, then releases its finished list.
  void PumpLoader();
  // The loader, made when missing.
  TLoader& GetLoader();

  // The renderer hands over its mutex (null: none), which EnsureLoaded gives
  // up while it waits, and how to ask whether it has no device (its option
  // "gfxnull" is "1"). Both are set by the renderer when it starts, before
  // anything waits for a load.
  void SetRendererMutex(TMutex* mutex) { m_rendererMutex.store(mutex); }
  TMutex* GetRendererMutex() const { return m_rendererMutex.load(); }
  void SetNullDeviceQuery(std::function<bool()> query) { m_nullDeviceQuery = std::move(query); }
  bool IsNullDevice() const { return m_nullDeviceQuery && m_nullDeviceQuery(); }

 private:
  // The asset mutex: made by the first manager and kept until the process
  // ends; it guards the cache of every manager and nothing else.
  static TMutex& AssetMutex();
  // A copy of the kind registered for the extension; false when none is.
  bool FindKind(const TString& extension, TAssetKind& kind);

  std::map<TString, std::weak_ptr<TAsset>> m_cache;
  std::mutex m_kindsMutex;
  std::map<TString, TAssetKind> m_kinds;
  std::mutex m_loaderMutex;
  std::unique_ptr<TLoader> m_loader;
  std::atomic<TMutex*> m_rendererMutex{nullptr};
  std::function<bool()> m_nullDeviceQuery;
};

// The engine's asset manager; null before start-up and after shutdown.
TAssetManager* GetAssetManager();

// The file to load for a name's file part: the name itself when that file
// exists, else the name plus the first of ".xml", ".anm", ".jpg", ".jp2",
// ".png", ".spx", ".ogg", ".mesh", ".lua", ".l3d", ".dae", ".pvr" that
// exists; empty when none does.
TString ResolveAssetFile(const TString& name);

}  // namespace RE50
