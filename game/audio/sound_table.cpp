/*
 * Keeps the single sound table behind a file-static pointer and binds its PlaySound to Lua at
 * construction. Play resolves an id to one file, gets the sound through the asset map, and records
 * each started instance under the id the caller passed, not the resolved one. Stop kills those
 * instances, and Update, called each frame, drops the finished ones.
 */
#include "game/audio/sound_table.h"

#include <tinyxml.h>

#include <algorithm>

#include "core/log/log.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "game/audio/root_lua_state.h"
#include "game/data/data_file.h"

using RE50::TString;

namespace {

TSoundTable* gSoundTable = nullptr;

}  // namespace

void TSoundTable::Load(const TString& fileName) {
  if (gSoundTable != nullptr) {
    return;
  }
  // When there is no script yet, RootLuaState logs and gives null; the table is still made, only
  // without the Lua binding.
  gSoundTable = new TSoundTable(RootLuaState("PlaySound"));
  gSoundTable->ReadFile(fileName);
}

TSoundTable* GetSoundTable() {
  return gSoundTable;
}

void DestroySoundTable() {
  delete gSoundTable;
  gSoundTable = nullptr;
}

TSoundTable::TSoundTable(lua_State* L) {
  SetAutoLoad(true);
  if (L != nullptr) {
    lua_.Bind(L, "PlaySound", this, &TSoundTable::PlaySound);
  }
}

TSoundTable::~TSoundTable() = default;

void TSoundTable::ReadFile(const TString& fileName) { ids_.ReadSoundFile(fileName); }

bool TSoundTable::PlaySound(const TString& id) {
  return Play(id, false);
}

bool TSoundTable::Play(const TString& id, bool loop) {
  const TString file = PickFile(id);
  if (file.IsEmpty()) {
    return false;
  }
  if (std::shared_ptr<RE50::TSound> sound = GetSound(file)) {
    if (std::shared_ptr<RE50::TSoundInstance> instance = sound->Play(loop, 0.0f)) {
      // Instances are keyed by the id as called, so an alias and its target keep separate lists,
      // and Stop must be given the same id that Play was.
      instances_[id].push_back(std::move(instance));
    }
  }
  // True even when the sound could not be had or produced no instance: a file was chosen.
  return true;
}

void TSoundTable::Stop(const TString& id) {
  auto found = instances_.find(id);
  if (found == instances_.end()) {
    return;
  }
  for (const std::shared_ptr<RE50::TSoundInstance>& instance : found->second) {
    // Killed instances stay in the list until Update finds them done.
    if (instance && !instance->IsDonePlaying()) {
      instance->Kill(0.0f);
    }
  }
}

bool TSoundTable::HasAlias(const TString& id) const {
  const TString resolved = ids_.Resolve(id, "sound");
  return resolved.NotEmpty() && ids_.HasFiles(resolved);
}

TString TSoundTable::PickFile(const TString& id) {
  const TString resolved = ids_.Resolve(id, "sound");
  // An empty result from Resolve means the alias chain passed the limit.
  return resolved.IsEmpty() ? TString() : ids_.ChooseFile(resolved);
}

void TSoundTable::Update() {
  for (auto& [id, list] : instances_) {
    // Lists that become empty stay in the map as empty vectors.
    std::erase_if(list, [](const std::shared_ptr<RE50::TSoundInstance>& instance) {
      return !instance || instance->IsDonePlaying();
    });
  }
}

size_t TSoundTable::InstanceCount(const TString& id) const {
  auto found = instances_.find(id);
  return found == instances_.end() ? 0 : found->second.size();
}
