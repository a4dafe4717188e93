#pragma once
#include <cstdint>
#include <memory>

#include "core/assets/asset.h"
#include "core/base/engine_string.h"

namespace RE50 {

class TAssetManager;
class TSoundDataSource;
class TSoundInstance;

// What a sound asset's name asks for after its "?": "group=<n>" and
// "inmemory", anywhere, in any order, case-sensitive.
struct TSoundOptions {
  TString baseName;
  int32_t group = 0;
  bool inMemory = false;
};
TSoundOptions ParseSoundName(const TString& name);

// A sound asset: one sound file with its volume group, either streamed from
// the file or kept in memory. Playing it makes sound instances.
class TSound : public TAsset {
 public:
  RE50_CLASS_IDENTITY(TSound, TAsset)

  TSound(const TString& fileName, int32_t group, bool inMemory);

  // Builds the data source; logs and fails when none builds.
  bool Load() override;

  // The sound registered under the whole name, else a new one for the file
  // the name resolves to, registered and queued for loading; empty for an
  // empty name or no file.
  static std::shared_ptr<TSound> Get(const TString& name, bool urgent);

  // A new playing instance, in the manager's playing set; empty when the
  // sound failed to load.
  std::shared_ptr<TSoundInstance> Play(bool loop, float fadeIn);
  // Ends every playing instance of this sound at once.
  void Stop();

  int32_t GetGroup() const { return group_; }
  const TString& GetFileName() const { return fileName_; }
  bool IsInMemory() const { return inMemory_; }
  // Empty until loaded. The loader thread writes it before it publishes
  // the loaded state, so it is read only once that state shows.
  std::shared_ptr<TSoundDataSource> GetDataSource() const {
    return GetLoadState() == kAssetLoaded ? source_ : nullptr;
  }

 private:
  int32_t group_;
  TString fileName_;
  bool inMemory_;
  std::shared_ptr<TSoundDataSource> source_;
};

// The asset kinds "ogg" and "spx": both make sounds through TSound::Get.
void RegisterSoundAssetKinds(TAssetManager& manager);

}  // namespace RE50
