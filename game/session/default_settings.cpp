#include "game/session/default_settings.h"

#include "core/log/log.h"
#include "core/settings/settings.h"

using RE50::GetConfig;
using RE50::SetConfig;
using RE50::TString;

// The same twelve letters as assets/settings.xml: every build must read the
// preferences and hiscores that earlier builds wrote.
const char* const kFallbackEncryptionKey = "QuillVexmoor";

void SetDefaultSettings() {
  SetConfig("deferfirststream", "1");
  SetConfig("gamename", "Vxm");
  SetConfig("vsync", "1");
  SetConfig("publisher", "Copperline Works");
  SetConfig("softwaretextureculling", "1");
  SetConfig("flashmajorversion", "8");
  if (GetConfig("encryptionkey", "").IsEmpty()) {
    RE50::LogWrite("ERROR: assets/settings.xml gives no encryptionkey; the built-in key is used");
    SetConfig("encryptionkey", kFallbackEncryptionKey);
  }
  SetConfig("ztgamehandle", "Vx.M");
  for (int mode = 1; mode <= 2; ++mode) {
    SetConfig(TString::Format("%s%d", "ztgamemodename", mode), TString::Format("lumeris_gamemode%d", mode));
  }
}
