#pragma once
#include "core/base/engine_string.h"
#include "core/gamestate/game_state.h"
#include "core/gamestate/gamestate_module.h"

namespace RE50 {

// A handler made by a loadable ".ztmod" module on the C contract of
// core/gamestate/gamestate_module.h.
//
// Modules are native code run with the player's rights, so only files that
// resolve to a real file inside the program's own folder are loaded, always
// by absolute path: never from the user or common data folders (other
// accounts may write there), never from packs or memory, never by bare name
// through the library search path.
class TDllGameState : public TGameStateHandler {
 public:
  TDllGameState() = default;
  // Hands the handler object back to the module, then unloads the library.
  ~TDllGameState() override;

  // Resolves the name through the file index, loads the library, checks its
  // table and makes the module's handler. A refusal is logged; whatever was
  // loaded stays until the object is destroyed.
  bool Load(const TString& fileName);

  bool HandleEvent(const char* key, const char* value) override;
  const char* QueryState(const char* key, const char* currentAnswer) override;
  bool QueryRestartMode() override;
  bool QueryJumpToMenu() override;
  bool QueryMuteGame() override;
  bool QueryPaused() override;

 private:
  using TYesNoSlot = int (*)(RE50_GameStateHandler*);

  bool Refuse(const TString& fileName, const char* reason);
  // A yes/no slot of the module's handler; false without one.
  bool Ask(TYesNoSlot RE50_GameStateModuleTable::*slot) const;

  void* module = nullptr;
  const RE50_GameStateModuleTable* table = nullptr;
  RE50_GameStateHandler* handler = nullptr;
};

// The absolute path of a module or hook library inside the program folder
// for a located file, or empty when the file is not a real file there.
TString LocalLibraryPath(const TString& location);

}  // namespace RE50
