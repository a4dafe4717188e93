/*
 * Loads a game-state handler module from the program folder and forwards the service's handler
 * calls to the table the module offers. Load passes through LocalLibraryPath, dlopen, the entry
 * export and the table checks, and creates the module's handler only when all of them pass. Every
 * forwarding method tests that handler first and otherwise answers as a handler that does nothing.
 */
#include "core/gamestate/dll_game_state.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/settings/settings.h"

namespace RE50 {

namespace {

// The real (link-free) absolute form of a path; empty when it does not exist.
TString RealPath(const TString& path) {
  char buffer[PATH_MAX];
  if (path.IsEmpty() || realpath(path.CStr(), buffer) == nullptr) {
    return TString();
  }
  return TString(buffer);
}

}  // namespace

TString LocalLibraryPath(const TString& location) {
  // Pack entries ("@...") and memory blocks ("&...") cannot be loaded as
  // libraries.
  if (location.IsEmpty() || location.CharAt(0) == '@' || location.CharAt(0) == '&') {
    return TString();
  }
  // Both paths go through realpath, so a symbolic link or ".." that leads out of the program
  // folder is judged by where it really ends.
  TString programFolder = RealPath(GetConfig("programdir", ""));
  const TString path = RealPath(location);
  if (programFolder.IsEmpty() || path.IsEmpty()) {
    return TString();
  }
  // With the trailing '/', a folder /opt/game does not claim /opt/gamex/mod.ztmod, whose text also
  // starts with /opt/game.
  if (programFolder.CharAt(-1) != '/') {
    programFolder.AppendChar('/');
  }
  if (path.FindString(programFolder, kAnchored, 0) != 0) {
    return TString();
  }
  // A folder or device inside the program folder is refused here.
  struct stat info;
  if (stat(path.CStr(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return TString();
  }
  return path;
}

TDllGameState::~TDllGameState() {
  // The handler goes back to the module before dlclose, because DestroyHandler's code lives in the
  // library being unloaded.
  if (handler != nullptr && table != nullptr && table->DestroyHandler != nullptr) {
    table->DestroyHandler(handler);
  }
  handler = nullptr;
  table = nullptr;
  if (module != nullptr) {
    dlclose(module);
    module = nullptr;
  }
}

bool TDllGameState::Refuse(const TString& fileName, const char* reason) {
  LogFormat("ERROR: handler module %s was not loaded: %s", fileName, reason);
  return false;
}

bool TDllGameState::Load(const TString& fileName) {
  // The user and common folders are writable by others: their names never
  // lead to a library.
  if (fileName.Find(':') >= 0) {
    return Refuse(fileName, "not a name in the program folder");
  }
  const TString path = LocalLibraryPath(ResolvePath(fileName, true));
  if (path.IsEmpty()) {
    return Refuse(fileName, "not a file in the program folder");
  }
  // RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps
  // the module's symbols out of other libraries' lookups.
  module = dlopen(path.CStr(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* error = dlerror();
    return Refuse(fileName, error != nullptr ? error : "the library does not load");
  }
  auto entry = reinterpret_cast<RE50_GameStateModuleEntry>(dlsym(module, RE50_GAMESTATE_MODULE_ENTRY));
  if (entry == nullptr) {
    return Refuse(fileName, "no entry point " RE50_GAMESTATE_MODULE_ENTRY);
  }
  const RE50_GameStateModuleTable* offered = entry(RE50_GAMESTATE_MODULE_VERSION);
  if (offered == nullptr) {
    return Refuse(fileName, "the module declined (no table)");
  }
  if (offered->version != RE50_GAMESTATE_MODULE_VERSION) {
    // The formatted text is a temporary that lives until the end of this statement, which is long
    // enough for Refuse to log it.
    return Refuse(fileName, TString::Format("contract version %u, not %u", offered->version,
                                            RE50_GAMESTATE_MODULE_VERSION).CStr());
  }
  // With this check, every slot read below lies inside the table the module gave.
  if (offered->size < sizeof(RE50_GameStateModuleTable)) {
    return Refuse(fileName, "its table is too short");
  }
  if (offered->CreateHandler == nullptr || offered->DestroyHandler == nullptr) {
    return Refuse(fileName, "CreateHandler or DestroyHandler missing");
  }
  // table is set before the handler is made, so a non-null handler always comes with a non-null
  // table; the forwarding methods rely on this and test only handler.
  table = offered;
  handler = table->CreateHandler();
  if (handler == nullptr) {
    return Refuse(fileName, "it made no handler");
  }
  return true;
}

bool TDllGameState::Ask(TYesNoSlot RE50_GameStateModuleTable::*slot) const {
  if (handler == nullptr || table->*slot == nullptr) {
    return false;
  }
  return (table->*slot)(handler) != 0;
}

bool TDllGameState::HandleEvent(const char* key, const char* value) {
  if (handler == nullptr || table->HandleEvent == nullptr) {
    return false;
  }
  return table->HandleEvent(handler, key, value) != 0;
}

const char* TDllGameState::QueryState(const char* key, const char* currentAnswer) {
  if (handler == nullptr || table->QueryState == nullptr) {
    return currentAnswer;
  }
  const char* answer = table->QueryState(handler, key, currentAnswer);
  return answer != nullptr ? answer : currentAnswer;
}

bool TDllGameState::QueryRestartMode() {
  return Ask(&RE50_GameStateModuleTable::QueryRestartMode);
}

bool TDllGameState::QueryJumpToMenu() {
  return Ask(&RE50_GameStateModuleTable::QueryJumpToMenu);
}

bool TDllGameState::QueryMuteGame() {
  return Ask(&RE50_GameStateModuleTable::QueryMuteGame);
}

bool TDllGameState::QueryPaused() {
  return Ask(&RE50_GameStateModuleTable::QueryPaused);
}

}  // namespace RE50
