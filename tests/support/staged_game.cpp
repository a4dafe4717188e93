#include "tests/support/staged_game.h"

#include <cstdlib>

namespace RE50 {

void StagedGameTest::SetUp() {
  EngineTest::SetUp();
  std::filesystem::copy(RE50_STAGED_ASSETS, AssetsFolder(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

int32_t StagedGameTest::RunGameIn(const std::filesystem::path& programFolder, const TGameCallbacks& callbacks,
                                  bool allowMultipleInstances) {
  return ::RunGame({.programFolder = programFolder.c_str(), .allowMultipleInstances = allowMultipleInstances},
                   callbacks);
}

std::filesystem::path StagedGameTest::GameDataFolder() {
  return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Copperline Works" / "Vxm";
}

}  // namespace RE50
