#pragma once
#include <memory>

#include "core/base/engine_string.h"
#include "game/audio/id_file_table.h"

namespace RE50 {
class TSound;
}

// The game's music by id ("TITLE", "PLAYLEVEL"): "data/musicdata.xml" maps
// each id to files, one picked at random, or to another id. One music plays
// at a time, and playing the id that already plays does not restart it.
// Main thread only.
class TMusicTable {
 public:
  // Makes the table and reads the file; nothing when the table exists.
  static void Load(const RE50::TString& fileName);

  // Reads the "music" entries: the first child element, whatever its tag,
  // then its following siblings tagged "key"; others are passed over.
  void ReadFile(const RE50::TString& fileName);

  // Whether the id has files or is an alias.
  bool HasId(const RE50::TString& id) const;
  // Plays a file of the id the aliases lead to, in the music group, unless
  // that id plays already. False for an unknown id, an alias to one, or an
  // alias chain past the limit.
  bool Play(const RE50::TString& id, bool loop);
  // Stops the music and forgets its id and file (the sound is kept until
  // the next Play). Always true.
  bool Stop();

  // The id (after aliases) and file now playing; empty when none.
  const RE50::TString& GetCurrentId() const { return currentId_; }
  const RE50::TString& GetCurrentFile() const { return currentFile_; }
  const std::shared_ptr<RE50::TSound>& GetCurrentSound() const { return current_; }
  TIdFileTable& Ids() { return ids_; }

 private:
  TIdFileTable ids_;
  std::shared_ptr<RE50::TSound> current_;
  RE50::TString currentId_;
  RE50::TString currentFile_;
};

// The game's music table, or null before Load and after DestroyMusicTable.
TMusicTable* GetMusicTable();
void DestroyMusicTable();
