// The game's program: the settings from "::assets/settings.xml" and the
// game's defaults, then the engine's main loop with the game's callbacks.
#include "core/engine/command_line.h"
#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "game/entry/game_callbacks.h"
#include "game/session/default_settings.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  RE50::FixCurrentDirectory();
  RE50::LoadSettingsXml();
  SetDefaultSettings();
  const RE50::TString commandLine = RE50::JoinArguments(argc, argv);
  return RE50::EngineMain(commandLine.CStr(), 1, &OnGameInit, &OnSystemEvent, &OnGameDraw, &OnGameUpdate,
                          &OnGameShutdown, false);
}
