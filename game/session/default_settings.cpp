/*
 * Writes the game's fixed settings one key after another, each replacing any earlier value.
 */
#include "game/session/default_settings.h"

#include "core/settings/settings.h"

using RE50::SetConfig;
using RE50::TString;

void SetDefaultSettings() {
  SetConfig("deferfirststream", "1");
  SetConfig("gamename", "Vxm");
  SetConfig("vsync", "1");
  SetConfig("publisher", "Copperline Works");
  SetConfig("softwaretextureculling", "1");
  SetConfig("flashmajorversion", "8");
  SetConfig("encryptionkey", kGameEncryptionKey);
  SetConfig("ztgamehandle", "Vx.M");
  // Mode 1 gives the key "ztgamemodename1" the value "lumeris_gamemode1", and mode 2 likewise;
  // these are the texts the session keeps in kGameModeIds.
  for (int mode = 1; mode <= 2; ++mode) {
    SetConfig(TString::Format("%s%d", "ztgamemodename", mode), TString::Format("lumeris_gamemode%d", mode));
  }
}
