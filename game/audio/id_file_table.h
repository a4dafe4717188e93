#pragma once
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/base/engine_string.h"

class TiXmlElement;

// The part the sound and the music table share: ids that name one or more
// files, or another id (an alias), read from the game's data files, and the
// random choice of one file of an id.
class TIdFileTable {
 public:
  // How many aliases one lookup follows before it gives up: data files chain
  // a few at most, and a cycle must not loop for ever.
  static constexpr int kMaxAliasSteps = 8;

  TIdFileTable();

  // Reads one entry: an element without an "id" is skipped; a non-empty
  // "alias" makes the id an alias (and its "file" children are not read);
  // else every child element with a non-empty "file" appends that file.
  void ReadEntry(const TiXmlElement& entry);
  // The entries of a sound file: every child element of "sounds", whatever
  // its tag. A missing file or root leaves the table as it was.
  void ReadSoundFile(const RE50::TString& fileName);
  // The entries of a music file: the first child element of "music", then
  // its following siblings tagged "key".
  void ReadMusicFile(const RE50::TString& fileName);

  bool HasFiles(const RE50::TString& id) const { return files_.count(id) != 0; }
  bool IsAlias(const RE50::TString& id) const { return aliases_.count(id) != 0; }
  const std::map<RE50::TString, std::vector<RE50::TString>>& Files() const { return files_; }
  const std::map<RE50::TString, RE50::TString>& Aliases() const { return aliases_; }
  // The id the aliases lead to (the id itself when it is none), or an empty
  // string past kMaxAliasSteps, logged once per id with `kind` ("sound",
  // "music").
  RE50::TString Resolve(const RE50::TString& id, const char* kind) const;
  // One file of the id itself (aliases are not followed here): with n files
  // the one at (r + 1) mod n for the next random number r; empty when the id
  // has none.
  RE50::TString ChooseFile(const RE50::TString& id);

  // Where the random numbers come from: the C library's rand() unless a
  // test puts its own in. rand() reaches RAND_MAX, which is INT_MAX here.
  void SetRandomSource(std::function<int()> source) { random_ = std::move(source); }

  // (r + 1) mod n, for every r an int holds and n above 0: r + 1 is taken
  // in 64 bits, because r may be INT_MAX.
  static size_t ChoiceIndex(int r, size_t n);

 private:
  std::map<RE50::TString, std::vector<RE50::TString>> files_;
  std::map<RE50::TString, RE50::TString> aliases_;
  std::function<int()> random_;
  mutable std::set<RE50::TString> reportedChains_;
};
