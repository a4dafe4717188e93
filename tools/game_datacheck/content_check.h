#pragma once
#include "tools/game_datacheck/fault_list.h"

namespace RE50 {
class TStringTable;
}
class TLevelTable;
class TPlanTable;
class TTokenTable;
class TUpgradeTable;

// The tables the data check has read already.
struct TContentTables {
  const TTokenTable& tokens;
  const TUpgradeTable& upgrades;
  const TLevelTable& levels;
  const TPlanTable& plans;
  const RE50::TStringTable* strings;
};

// The content check over a whole (staged) asset folder, run from inside it:
// reads the sound, music and popup data, then indexes the folder as the game
// does (which leaves the working folder at its parent) and checks that every
// file the data and the code name is there, with the animations the game
// plays; that every sound and music id the game plays, every tip id and
// every label has its entry; and the authoring traps that leave something
// silently dead: an upgrade slot whose charge token the level may not deal,
// an alias cycle, a comic picture that is no ".jpg", text in a data file
// where an element belongs.
void CheckContent(const TContentTables& tables, TFaultList& faults);
