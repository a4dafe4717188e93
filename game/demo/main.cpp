// The program's entry while the game itself is not written: the engine demo.
#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "core/settings/settings.h"
#include "game/demo/demo_game.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  RE50::FixCurrentDirectory();
  RE50::LoadSettingsXml();
  RE50::SetConfig("gamename", RE50::GetConfig("gamename", "RE50 Engine Demo"));
  RE50::TString commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) {
      commandLine.AppendChar(' ');
    }
    commandLine += argv[i];
  }
  return RE50::EngineMain(commandLine.CStr(), 1, &DemoInit, &DemoEvent, &DemoDraw, &DemoUpdate,
                          &DemoShutdown, false);
}
