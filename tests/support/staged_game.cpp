#include "tests/support/staged_game.h"

#include <cstdlib>

#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "core/settings/settings.h"
#include "game/session/default_settings.h"

namespace RE50 {

void StagedGameTest::SetUp() {
  EngineTest::SetUp();
  std::filesystem::copy(RE50_STAGED_ASSETS, AssetsFolder(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

int32_t StagedGameTest::RunGameIn(const std::filesystem::path& programFolder, const TGameProgram& program) {
  std::filesystem::current_path(programFolder);
  LoadSettingsXml();
  SetConfig("programdir", (programFolder.string() + "/").c_str());
  SetDefaultSettings();
  return EngineMain("", 1, program.init, program.event, program.draw, program.update, program.shutdown,
                    program.allowMultipleInstances);
}

std::filesystem::path StagedGameTest::GameDataFolder() {
  return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Copperline Works" / "Vxm";
}

}  // namespace RE50
