/*
 * Readies game-data tests by running the base file fixture's setup and then initialising the
 * file-system locks. Teardown destroys every game-data singleton before the base teardown. Each
 * asset write is followed by a rescan of the asset folder, so later lookups find the file under
 * its asset name.
 */
#include "tests/game_data/game_data_fixture.h"

#include "core/files/asset_index.h"
#include "core/files/name_map.h"
#include "game/data/level_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"

namespace RE50 {

void GameDataTest::SetUp() {
  FilesTest::SetUp();
  InitFileSystemLocks();
}

void GameDataTest::TearDown() {
  DestroyUpgradeTable();
  DestroyTokenTable();
  DestroyPlanTable();
  DestroyLevelTable();
  DestroyPlayerData();
  FilesTest::TearDown();
}

void GameDataTest::WriteAsset(const std::string& name, const std::string& text) {
  WriteFile("assets/" + name, text);
  ScanAssetFolder("assets", TString());
}

}  // namespace RE50
