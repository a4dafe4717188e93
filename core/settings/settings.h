#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "core/base/engine_string.h"

class TiXmlDocument;

namespace RE50 {

// The process-wide settings store: string keys mapped to string values.
// Safe to use from any thread; readers get copies.

// Stores value under key, replacing an earlier value. Writing "encryptionkey",
// "cheatcode" or "computerid" re-evaluates "cheatmode" (UpdateCheatMode).
// Then the config-changed hook, when one is set, is told of the write.
// "cheatmode" itself is never written here (IsCheckedSettingKey): only the
// cheat-code check sets it, so no file or command line can open the console.
// Such a write changes nothing and answers false.
bool SetConfig(const TString& key, const TString& value);
// True for the keys that only the engine's own checks write ("cheatmode").
bool IsCheckedSettingKey(const TString& key);
// False for the keys the settings file and the command line may not set:
// "cheatmode", and the computer id and the key the cheat-code check reads.
// Were they open to outside input, a code made for one computer would turn
// cheat mode on anywhere (give that computer's id), and anybody could make
// a code (give a key of their own and any id). The program's own code (the
// engine's start-up, the game's defaults) writes them.
bool MayOutsideInputSet(const TString& key);
// The stored value, or defaultValue when the key is absent. Never inserts.
TString GetConfig(const TString& key, const TString& defaultValue);
TString GetConfig(const TString& key);
// The value read as a leading integer (as atoi reads it); true when not 0.
bool IsEnabled(const TString& key);

// Writes "cheatmode" straight into the store ("1" or "0"; the hook is not
// told): "1" only when "cheatcode" and "encryptionkey" are both non-empty and
// the cheat code is the one made for "computerid" with that key.
void UpdateCheatMode();
// The cheat code that turns "cheatmode" on for this computer id and key: a
// keyed hash of the id, so a code made for one computer works only there.
TString ExpectedCheatCode(const TString& computerId, const TString& encryptionKey);

// Fills the store from a settings document: each child element of the root
// element, in document order, becomes a setting named after the element whose
// value is the element's text ("" when its first child is not text); an
// element of a key outside input may not set (MayOutsideInputSet) is skipped
// and kept for TakeRefusedFileSettings.
// Attributes, comments and deeper elements are ignored. Runs UpdateCheatMode
// first. A document with a parse error changes nothing and answers false.
bool ApplySettingsDocument(const TiXmlDocument& document);
// The keys settings documents tried to set and were refused, each once, in
// the order first met; the list is emptied. The settings file is read before
// the log is open, so the engine logs them once it is.
std::vector<TString> TakeRefusedFileSettings();

// Empties the store (engine shutdown).
void ClearConfig();

// Called after every SetConfig with the key and value written; the platform
// sets it while it exists, so that command keys act at once. Runs outside the
// store's lock, on the writing thread. An empty function removes the hook.
using TConfigChangedHook = std::function<void(const TString& key, const TString& value)>;
void SetConfigChangedHook(TConfigChangedHook hook);

// The engine's common setting keys, in one list; code names these keys
// through it (ConfigKeyName(EConfigKey::GameName)).
enum class EConfigKey : int {
  CheatMode,
  DownloadUrl,
  ComputerId,
  ScoutLook,
  InstallKey,
  VirtualVram,
  BuildTag,
  GameName,
  InternalName,
  Publisher,
  Version,
  EncryptionKey,
  WindowTitle,
  HiscoreLocal,
  HiscoreAnon,
  Debug3d,
  AtlasDebug,
  AssetDebug,
  FlashMajorVersion,
  MonitorFrequency,
  NeedShaders,
  DisableAlphaTest,
  VerboseDebug,
  ZtGameHandle,
  ZtGameModeName,
  ZtGameMedalName,
  KeepOggUncompressed,
  SoftwareTextureCulling,
  NoWindow,
  NoJit,
  NoOsHotkey,
  NoFlipCenter,
  PortraitOrientation,
  Count
};
inline constexpr const char* kConfigKeyNames[static_cast<size_t>(EConfigKey::Count)] = {
    "cheatmode",         "downloadurl",       "computerid",       "scoutlook",        "installkey",
    "virtualvram",       "buildtag",          "gamename",         "internalname",     "publisher",
    "version",           "encryptionkey",     "windowtitle",      "hiscorelocal",     "hiscoreanon",
    "3ddebug",           "atlasdebug",        "assetdebug",       "flashmajorversion", "monitorfrequency",
    "needshaders",       "disablealphatest",  "verbosedebug",     "ztgamehandle",     "ztgamemodename",
    "ztgamemedalname",   "keepogguncompressed", "softwaretextureculling", "nowindow", "nojit",
    "nooshotkey",        "noflipcenter",      "portraitorientation"};
inline constexpr const char* ConfigKeyName(EConfigKey key) { return kConfigKeyNames[static_cast<size_t>(key)]; }

}  // namespace RE50
