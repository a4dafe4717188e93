// The engine demo's program: the engine's five callbacks drawing a moving square.
#include "core/engine/command_line.h"
#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "core/settings/settings.h"
#include "game/demo/demo_game.h"
#include "platform/platform.h"

// Makes the executable's folder the working one, loads the settings and then hands the demo's five
// callbacks to EngineMain, answering its exit code.
int main(int argc, char** argv) {
  RE50::FixCurrentDirectory();
  RE50::LoadSettingsXml();
  // A gamename from the settings is written back unchanged; only a missing one takes the demo's
  // default.
  RE50::SetConfig("gamename", RE50::GetConfig("gamename", "RE50 Engine Demo"));
  const RE50::TString commandLine = RE50::JoinArguments(argc, argv);
  return RE50::EngineMain(commandLine.CStr(), 1, &DemoInit, &DemoEvent, &DemoDraw, &DemoUpdate,
                          &DemoShutdown, false);
}
