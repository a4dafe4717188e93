#include "core/gamestate/dll_game_state.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "core/files/name_map.h"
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
  TString programFolder = RealPath(GetConfig("programdir", ""));
  const TString path = RealPath(location);
  if (programFolder.IsEmpty() || path.IsEmpty()) {
    return TString();
  }
  if (programFolder.CharAt(-1) != '/') {
    programFolder.AppendChar('/');
  }
  if (path.FindString(programFolder, kAnchored, 0) != 0) {
    return TString();
  }
  struct stat info;
  if (stat(path.CStr(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return TString();
  }
  return path;
}

TDllGameState::~TDllGameState() {
  if (handler != nullptr && destroyHandler != nullptr) {
    destroyHandler(handler);
    handler = nullptr;
  }
  if (module != nullptr) {
    dlclose(module);
    module = nullptr;
    createHandler = nullptr;
    destroyHandler = nullptr;
  }
}

bool TDllGameState::Load(const TString& fileName) {
  // The user and common folders are writable by others: their names never
  // lead to a library.
  if (fileName.Find(':') >= 0) {
    return false;
  }
  const TString path = LocalLibraryPath(ResolvePath(fileName, true));
  if (path.IsEmpty()) {
    return false;
  }
  module = dlopen(path.CStr(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    return false;
  }
  createHandler = reinterpret_cast<TCreateHandler>(dlsym(module, "CreateHandler"));
  destroyHandler = reinterpret_cast<TDestroyHandler>(dlsym(module, "DestroyHandler"));
  if (createHandler == nullptr || destroyHandler == nullptr) {
    return false;
  }
  handler = createHandler();
  return handler != nullptr;
}

bool TDllGameState::HandleEvent(const char* key, const char* value) {
  return handler != nullptr && handler->HandleEvent(key, value);
}

const char* TDllGameState::QueryState(const char* key, const char* currentAnswer) {
  return handler != nullptr ? handler->QueryState(key, currentAnswer) : currentAnswer;
}

bool TDllGameState::QueryRestartMode() {
  return handler != nullptr && handler->QueryRestartMode();
}

bool TDllGameState::QueryJumpToMenu() {
  return handler != nullptr && handler->QueryJumpToMenu();
}

bool TDllGameState::QueryMuteGame() {
  return handler != nullptr && handler->QueryMuteGame();
}

bool TDllGameState::QueryPaused() {
  return handler != nullptr && handler->QueryPaused();
}

}  // namespace RE50
