#pragma once
#include <filesystem>

#include "core/files/name_map.h"
#include "game/board/board_model.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"

// The game's own token and upgrade tables from the source asset folder.
inline TBoardTables GameTables() {
  static bool loaded = false;
  if (!loaded) {
    std::filesystem::current_path(RE50_ASSETS_DIR);
    RE50::InitFileSystemLocks();
    loaded = true;
  }
  TBoardTables tables;
  tables.tokens = TTokenTable::Load("::data/tokens.xml");
  tables.upgrades = TUpgradeTable::Load("::data/upgradedata.xml");
  return tables;
}
