/* The contract between the program and a game-state handler module: a
 * shared object named "*.ztmod" at the top of the program's assets folder.
 *
 * The module exports one C function, RE50_GameStateModule, which the program
 * calls once with the contract version it speaks and which answers a table
 * that lives as long as the module is loaded (or null to decline). The
 * program checks the table before it calls anything in it: the version must
 * be RE50_GAMESTATE_MODULE_VERSION, the size at least the size of this
 * table, and CreateHandler and DestroyHandler must both be given. Every
 * other slot may be null; a null slot answers what a handler that does
 * nothing would (not taken, the current answer unchanged, false).
 *
 * All calls come from the program's main thread. Booleans are int: 0 false,
 * anything else true. Texts are UTF-8 and the program's texts are only valid
 * during the call; a QueryState answer must stay valid until the call
 * returns and the program has copied it (the module may answer its
 * currentAnswer argument, a literal or a buffer of its own). */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RE50_GAMESTATE_MODULE_VERSION 1u
#define RE50_GAMESTATE_MODULE_ENTRY "RE50_GameStateModule"

/* The module's handler object; the program never looks inside it. */
typedef struct RE50_GameStateHandler RE50_GameStateHandler;

typedef struct RE50_GameStateModuleTable {
  uint32_t version; /* RE50_GAMESTATE_MODULE_VERSION */
  uint32_t size;    /* sizeof(RE50_GameStateModuleTable) */
  /* Makes the module's handler; null declines and the module is unloaded. */
  RE50_GameStateHandler* (*CreateHandler)(void);
  /* Takes the handler back at shutdown, before the module is unloaded. */
  void (*DestroyHandler)(RE50_GameStateHandler* handler);
  /* Non-zero takes the state: handlers after this one do not see it. */
  int (*HandleEvent)(RE50_GameStateHandler* handler, const char* key, const char* value);
  /* The answer to a state query, amended or passed on (null: unchanged). */
  const char* (*QueryState)(RE50_GameStateHandler* handler, const char* key, const char* currentAnswer);
  int (*QueryRestartMode)(RE50_GameStateHandler* handler);
  int (*QueryJumpToMenu)(RE50_GameStateHandler* handler);
  int (*QueryMuteGame)(RE50_GameStateHandler* handler);
  int (*QueryPaused)(RE50_GameStateHandler* handler);
} RE50_GameStateModuleTable;

/* The one export: hostVersion is the contract version the program speaks. */
typedef const RE50_GameStateModuleTable* (*RE50_GameStateModuleEntry)(uint32_t hostVersion);

#ifdef __cplusplus
}
#endif
