#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/base/class_id.h"

namespace RE50 {

// Load states of an asset. Readers only ever compare against these three.
enum : int32_t {
  kAssetNotLoaded = 0,  // also: queued or being loaded
  kAssetLoaded = 1,
  kAssetFailed = 2,
};

// Base of everything loaded from the assets folder: textures, animations,
// sounds, compiled scripts, 3D containers. Assets are owned through
// std::shared_ptr; the asset cache keeps only weak references, so an asset
// lives exactly as long as somebody uses it.
class TAsset : public std::enable_shared_from_this<TAsset> {
 public:
  static const char* ClassId() { return "TAsset"; }

  TAsset() = default;
  TAsset(const TAsset&) = delete;
  TAsset& operator=(const TAsset&) = delete;

  virtual const char* GetClassName() const { return "TAsset"; }
  virtual bool IsKindOf(TClassId classId) const { return classId == &TAsset::ClassId; }
  virtual ~TAsset() = default;

  // Device-bound assets free their device resources on a loss and recreate
  // them (or queue a reload) after a reset.
  virtual void OnDeviceLost() {}
  virtual void OnDeviceReset() {}
  // The asset manager closes: loads still waiting will not come. An asset
  // drops what it kept for them (an atlas the images it was to be built
  // from, which hold it in turn).
  virtual void DropWaitingWork() {}
  // Reads the asset's data; true on success. Runs on the loader thread, or on
  // the calling thread for an immediate load.
  virtual bool Load() { return false; }

  // A pointer sharing ownership with the asset's owners; empty for an asset
  // that no shared pointer owns (a programming error on the caller's side).
  std::shared_ptr<TAsset> SharedFromThis();

  // The load state is written by the loader thread and read by the main
  // thread without a lock: the release store publishes everything Load wrote
  // before it, the acquire load makes it visible to the reader.
  int32_t GetLoadState() const { return m_state.load(std::memory_order_acquire); }
  void SetLoadState(int32_t state) { m_state.store(state, std::memory_order_release); }

  // Marks the asset not loaded and queues it with the loader, ahead of the
  // queue when urgent.
  void RequestLoad(bool urgent);
  // Waits until the asset has left the not-loaded state, loading it urgently
  // on the loader thread. The renderer's mutex is given up completely while
  // waiting, since loads that touch the device take it. Returns at once on
  // the loader thread itself, when the calling thread holds the loader paused
  // (the load could never happen), and stops waiting when the renderer has no
  // device; in those cases the asset may still be in the not-loaded state.
  void EnsureLoaded();

 private:
  std::atomic<int32_t> m_state{kAssetNotLoaded};
};

}  // namespace RE50
