/*
 * Keeps the single music table behind a file-static pointer, made by Load and freed by
 * DestroyMusicTable, and plays music by resolving an id through its TIdFileTable and starting one
 * sound. Play stops the current music before it starts another. currentId_ holds the resolved id,
 * so an alias of the playing music does not restart it.
 */
#include "game/audio/music_table.h"

#include <tinyxml.h>

#include "core/sound/sound.h"
#include "game/data/data_file.h"

using RE50::TString;

namespace {

TMusicTable* gMusicTable = nullptr;

}  // namespace

void TMusicTable::Load(const TString& fileName) {
  // A second Load is ignored without reading its file; DestroyMusicTable must come first to
  // reload.
  if (gMusicTable != nullptr) {
    return;
  }
  gMusicTable = new TMusicTable();
  gMusicTable->ReadFile(fileName);
}

TMusicTable* GetMusicTable() {
  return gMusicTable;
}

void DestroyMusicTable() {
  delete gMusicTable;
  gMusicTable = nullptr;
}

void TMusicTable::ReadFile(const TString& fileName) { ids_.ReadMusicFile(fileName); }

bool TMusicTable::HasId(const TString& id) const {
  return ids_.HasFiles(id) || ids_.IsAlias(id);
}

bool TMusicTable::Play(const TString& id, bool loop) {
  if (!HasId(id)) {
    return false;
  }
  const TString resolved = ids_.Resolve(id, "music");
  // An alias that leads to an id without files fails here, although HasId accepted it.
  if (resolved.IsEmpty() || !ids_.HasFiles(resolved)) {
    return false;
  }
  // The comparison is made after resolving, so any alias of the playing id counts as already
  // playing, and no new file is chosen.
  if (currentId_ == resolved) {
    return true;
  }
  Stop();
  currentFile_ = ids_.ChooseFile(resolved);
  currentId_ = resolved;
  // Group 1 is the music's volume group.
  current_ = RE50::TSound::Get(currentFile_ + "?group=1", false);
  if (current_) {
    // When no sound can be had, the id and file are still recorded and Play answers true, so
    // playing the same id again does nothing.
    current_->Play(loop, 0.0f);
  }
  return true;
}

bool TMusicTable::Stop() {
  if (current_) {
    current_->Stop();
  }
  currentFile_ = TString();
  currentId_ = TString();
  return true;
}
