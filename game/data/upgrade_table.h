#pragma once
#include <cstdint>
#include <map>

#include "core/base/engine_string.h"

// One upgrade of "data/upgradedata.xml".
struct TUpgradeDefinition {
  int32_t cursorX = 1;
  int32_t cursorY = 1;
  RE50::TString cursor;
  RE50::TString description;  // a string-table label or plain text
  RE50::TString name;         // a string-table label or plain text
  RE50::TString chargetype;   // the charge kind that powers it; its id by default
  RE50::TString use;
  RE50::TString id;
  RE50::TString invbaricon;
  float var1 = 0.0f;  // bomb radius in slots, freeze-ray and clock seconds
  bool blockbuster = false;
  bool nonrelax = false;
};

// The upgrades by id. One table exists while the game runs, made by Load.
class TUpgradeTable {
 public:
  using TMap = std::map<RE50::TString, TUpgradeDefinition>;

  // The cursor of an upgrade whose data names none.
  static constexpr const char* kDefaultCursor = "cursor/animatedcustomcursor";

  // Makes the table and reads the file the first time; later calls do
  // nothing. A file that cannot be read leaves the table empty (logged).
  static TUpgradeTable* Load(const RE50::TString& fileName);

  // Adds the upgrades of the file (a repeated id replaces the earlier one);
  // false when it has none to give.
  bool Read(const RE50::TString& fileName);

  // Null when no upgrade has that id.
  const TUpgradeDefinition* Find(const RE50::TString& id) const;
  const TMap& All() const { return m_upgrades; }

 private:
  TMap m_upgrades;
};

// The table made by TUpgradeTable::Load, or null.
TUpgradeTable* GetUpgradeTable();
void DestroyUpgradeTable();
