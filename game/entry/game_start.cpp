#include "game/entry/game_start.h"

#include <unistd.h>

#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "game/session/default_settings.h"
#include "platform/platform.h"

namespace {

// The game copied to a folder of its own (a test's, a benchmark's) starts
// there as the installed one starts in the executable's folder.
bool EnterProgramFolder(const RE50::TString& folder) {
  if (chdir(folder.CStr()) != 0) {
    RE50::LogWrite(RE50::TString::Format("ERROR: cannot change to the program folder %s", folder.CStr()));
    return false;
  }
  RE50::SetConfig("programdir", folder.CharAt(-1) == '/' ? folder : folder + "/");
  return true;
}

}  // namespace

int32_t RunGame(const TGameStart& start, const TGameCallbacks& callbacks) {
  if (start.programFolder.IsEmpty()) {
    RE50::FixCurrentDirectory();
  } else if (!EnterProgramFolder(start.programFolder)) {
    return -1;
  }
  RE50::LoadSettingsXml();
  SetDefaultSettings();
  return RE50::EngineMain(start.commandLine.CStr(), 1, callbacks.init, callbacks.event, callbacks.draw,
                          callbacks.update, callbacks.shutdown, start.allowMultipleInstances);
}
