#include "core/assets/asset.h"

#include <optional>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/services/engine_services.h"
#include "core/threads/mutex.h"

namespace RE50 {

namespace {

// The longest a waiting EnsureLoaded sleeps before it looks again (it wakes
// as soon as the loader ends a job); each pass also publishes finished loads,
// so an urgent load shows up right after it is done.
constexpr uint32_t kEnsureLoadedPollMs = 5;

}  // namespace

std::shared_ptr<TAsset> TAsset::SharedFromThis() { return weak_from_this().lock(); }

void TAsset::RequestLoad(bool urgent) {
  SetLoadState(kAssetNotLoaded);
  TAssetManager* manager = GetAssetManager();
  if (manager != nullptr) {
    manager->QueueLoad(SharedFromThis(), urgent);
  }
}

void TAsset::EnsureLoaded() {
  TAssetManager* manager = GetAssetManager();
  if (manager == nullptr) {
    return;
  }
  TLoader& loader = manager->GetLoader();
  // An asset needed by a Load on the loader thread is loaded by the caller
  // itself; waiting would wait for ever.
  if (loader.IsLoaderThread()) {
    return;
  }
  std::shared_ptr<TAsset> self = SharedFromThis();
  if (!self) {
    return;
  }

  std::optional<TMutexRelease> rendererRelease;
  if (manager->GetRendererMutex() != nullptr) {
    rendererRelease.emplace(*manager->GetRendererMutex());
  }
  manager->QueueLoad(self, true);
  // A loader held paused by this very thread cannot load anything until this
  // thread resumes it; the job stays queued as urgent for then.
  const bool pausedHere = loader.IsPausedByCaller();
  while (!pausedHere && GetLoadState() == kAssetNotLoaded && !manager->IsNullDevice()) {
    const uint64_t jobsSeen = loader.GetJobsDone();
    manager->PumpLoader();
    if (GetLoadState() != kAssetNotLoaded) {
      break;
    }
    loader.WaitForJobAfter(jobsSeen, kEnsureLoadedPollMs);
  }
  if (rendererRelease) {
    rendererRelease->Restore();
  }
}

}  // namespace RE50
