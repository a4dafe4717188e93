/*
 * Turns a sound asset name into a registered TSound and plays it. Get parses the name's options,
 * then either reuses the asset cached under the whole name or resolves a file and queues a new
 * sound for loading. Load builds the sound's data source. Play and Stop go through the sound
 * manager, which keeps every instance handed to it.
 */
#include "core/sound/sound.h"

#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/log/log.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"

namespace RE50 {

TSoundOptions ParseSoundName(const TString& name) {
  TSoundOptions options;
  const TAssetNameParts parts = SplitAssetName(name);
  options.baseName = parts.WithoutOptions();
  if (parts.options.IsEmpty()) {
    return options;
  }
  // The first character of the options is dropped and the search runs over the rest. For example,
  // "?group=2,inmemory" gives "group=2,inmemory", where "group=" ends at index 6 and the number is
  // read from there.
  const TString rest = parts.options.Substring(1);
  const int32_t group = rest.FindString("group=", kAfterMatch);
  if (group >= 0) {
    options.group = rest.ToInt(group);
  }
  options.inMemory = rest.FindString("inmemory") >= 0;
  return options;
}

TSound::TSound(const TString& fileName, int32_t group, bool inMemory)
    : group_(group), fileName_(fileName), inMemory_(inMemory) {}

std::shared_ptr<TSound> TSound::Get(const TString& name, bool urgent) {
  if (name.IsEmpty()) {
    return nullptr;
  }
  const TSoundOptions options = ParseSoundName(name);
  TAssetManager* assets = GetAssetManager();
  if (assets != nullptr) {
    // The key is the whole name with its options, so one file asked for with different options
    // becomes separate assets. A non-sound asset under the name is passed over, and a new sound is
    // registered under that name.
    if (std::shared_ptr<TAsset> cached = assets->FindAsset(name)) {
      if (cached->IsKindOf(&TSound::ClassId)) {
        return std::static_pointer_cast<TSound>(cached);
      }
    }
  }
  const TString file = FindSoundFile(options.baseName);
  if (file.IsEmpty()) {
    return nullptr;
  }
  auto sound = std::make_shared<TSound>(file, options.group, options.inMemory);
  if (assets != nullptr) {
    assets->RegisterAsset(name, sound, false);
    sound->RequestLoad(urgent);
  } else {
    // Without the asset machinery (tools, tests) the sound loads at once.
    sound->Load();
  }
  return sound;
}

bool TSound::Load() {
  std::shared_ptr<TSoundDataSource> source = BuildSoundDataSource(fileName_, !inMemory_);
  if (!source) {
    LogFormat("TSound Loader: No valid sound file found: %s", fileName_);
    SetLoadState(kAssetFailed);
    return false;
  }
  source_ = std::move(source);
  SetLoadState(kAssetLoaded);
  return true;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop, float fadeIn) {
  if (GetLoadState() != kAssetLoaded) {
    EnsureLoaded();
  }
  // The state is checked again after EnsureLoaded, since that call can itself fail the load.
  if (GetLoadState() == kAssetFailed) {
    return nullptr;
  }
  auto self = std::static_pointer_cast<TSound>(SharedFromThis());
  auto instance = std::make_shared<TSoundInstance>(self, loop);
  TSoundManager* manager = TSoundManager::Instance();
  // The volume is set before Play so the sound starts at its group's level. Without a manager it
  // plays at full volume and is never added, so Stop and the group calls cannot reach it.
  instance->SetVolume(manager != nullptr ? manager->GetEffectiveVolume(group_) : 1.0f);
  instance->Play(fadeIn);
  if (manager != nullptr) {
    manager->AddInstance(instance);
  }
  return instance;
}

void TSound::Stop() {
  if (TSoundManager* manager = TSoundManager::Instance()) {
    manager->StopSound(std::static_pointer_cast<TSound>(SharedFromThis()));
  }
}

void RegisterSoundAssetKinds(TAssetManager& manager) {
  for (const char* extension : {"ogg", "spx"}) {
    TAssetKind kind;
    kind.make = [](const TString& fileWithOptions) -> std::shared_ptr<TAsset> {
      return TSound::Get(fileWithOptions, false);
    };
    manager.RegisterAssetKind(extension, std::move(kind));
  }
}

}  // namespace RE50
