#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "core/base/engine_string.h"

namespace RE50 {

// One row of a hiscore table.
struct THiscoreEntry {
  // 1-based place; equal scores share a place.
  int32_t rank = 0;
  int32_t score = 0;
  // The user who scored (local tables) or the name the server shows.
  TString name;
  // Free text from the game, kept with the score.
  TString data;
  // The game's version when the score was logged.
  TString version;
  // Online entries: the server shows them anonymously. Local: always true.
  bool anonymous = true;
  // Local entries: the server has accepted the score.
  bool submitted = false;
  // The entry's identity: 32 lower-case hexadecimal digits.
  TString guid;
};

// Entries in descending score order; a local table holds at most
// kMaxLocalEntries.
struct THiscoreTable {
  TString name;
  std::vector<THiscoreEntry> entries;

  int32_t Count() const { return static_cast<int32_t>(entries.size()); }
};

inline constexpr int32_t kMaxLocalEntries = 500;

// per: "game" for a medal of the whole game (kind 0), "type" for one earned
// per game mode (kind 1).
struct THiscoreMedal {
  TString name;
  TString per;
  TString gameMode;
  TString data;
  bool submitted = false;
};
using THiscoreMedalList = std::vector<THiscoreMedal>;

// An account remembered for a player profile. The password is clear in
// memory; it is stored only inside the enciphered file and never shown.
struct THiscoreUser {
  TString player;
  TString name;
  TString pass;
};

// A table the server offers: its identifier and display name.
struct THiscoreCategory {
  TString id;
  TString name;
};

// Maps ordered by TString::Less, keys compared by TString::Equals.
using THiscoreTableMap = std::map<TString, THiscoreTable>;
using THiscoreMedalMap = std::map<TString, THiscoreMedalList>;
using THiscoreUserMap = std::map<TString, THiscoreUser>;

// Gives every entry its rank in stored order: the first is 1; an entry with
// the score of the one before shares its rank, else it gets its own 1-based
// position (900, 800, 800, 700 rank 1, 2, 2, 4).
void RankEntries(std::vector<THiscoreEntry>& entries);

// Puts a new entry into the descending entries below every equal or higher
// score. A full table drops its lowest entry for a better score and leaves
// out a score lower than all of its entries; answers false then.
bool InsertEntry(std::vector<THiscoreEntry>& entries, THiscoreEntry entry);

}  // namespace RE50
