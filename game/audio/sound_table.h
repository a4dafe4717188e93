#pragma once
#include <map>
#include <memory>
#include <vector>

#include "core/assets/asset_map.h"
#include "core/base/engine_string.h"
#include "core/lua/owned_binding.h"
#include "game/audio/id_file_table.h"

struct lua_State;
namespace RE50 {
class TSoundInstance;
}

// The game's sound effects by id ("SWAPTOKENS", "POPUP-IN"): "data/sounddata.xml"
// maps each id to files, one of which is picked at random on each play, or
// to another id. The table keeps the sounds it loaded (as an asset map that
// loads on first use) and the instances it started, per id. Scripts play
// through the Lua global PlaySound. Main thread only.
class TSoundTable : public RE50::TAssetMap {
 public:
  // Makes the table, binding PlaySound on the root window script, and reads
  // the file; nothing when the table exists.
  static void Load(const RE50::TString& fileName);

  // Binds PlaySound on the state when one is given.
  explicit TSoundTable(lua_State* L);
  // The bound PlaySound goes dead: a later call logs and returns.
  ~TSoundTable() override;

  // Reads the "sounds" entries of the file (every child element, whatever
  // its tag); a missing file or root leaves the table as it was.
  void ReadFile(const RE50::TString& fileName);

  // Play(id, false); also the Lua PlaySound(id).
  bool PlaySound(const RE50::TString& id);
  // Plays one file of the id (following aliases): false when there is none;
  // true once a file was chosen, also when its sound could not be loaded.
  bool Play(const RE50::TString& id, bool loop);
  // Ends the id's instances that still play; Update drops them.
  void Stop(const RE50::TString& id);
  // Whether the id, or the id its aliases lead to, has files.
  bool HasAlias(const RE50::TString& id) const;
  // One file of the id (following aliases), or an empty string.
  RE50::TString PickFile(const RE50::TString& id);
  // Drops the instances that are done; called every frame.
  void Update();

  // The instances kept for the id (done ones stay until Update).
  size_t InstanceCount(const RE50::TString& id) const;
  TIdFileTable& Ids() { return ids_; }

 private:
  TIdFileTable ids_;
  std::map<RE50::TString, std::vector<std::shared_ptr<RE50::TSoundInstance>>> instances_;
  RE50::TLuaBindingSet lua_;
};

// The game's sound table, or null before Load and after DestroySoundTable.
TSoundTable* GetSoundTable();
void DestroySoundTable();
