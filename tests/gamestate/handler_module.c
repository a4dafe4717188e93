/* A game-state handler module for the tests, on the C contract. It appends
 * what happens to it to the file named by RE50_TEST_MODULE_LOG, one line
 * each. Built several times with defines that break one point of the
 * contract each:
 *   MODULE_NO_ENTRY       exports no entry point
 *   MODULE_NULL_TABLE     the entry point answers no table
 *   MODULE_VERSION=n      the table claims contract version n
 *   MODULE_SHORT          the table's size is one slot short
 *   MODULE_NO_DESTROY     no DestroyHandler
 *   MODULE_NULL_HANDLER   CreateHandler answers null
 * Without any it is a good module: it takes "module-take", answers
 * "module-answer" with "from module" and says yes to QueryRestartMode when
 * the state "module-restart" was reported. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/gamestate/gamestate_module.h"

#ifndef MODULE_VERSION
#define MODULE_VERSION RE50_GAMESTATE_MODULE_VERSION
#endif

struct RE50_GameStateHandler {
  int restart;
};

static void Note(const char* what, const char* key, const char* value) {
  const char* path = getenv("RE50_TEST_MODULE_LOG");
  FILE* file = path != NULL ? fopen(path, "a") : NULL;
  if (file == NULL) {
    return;
  }
  fprintf(file, "%s%s%s%s\n", what, key, *key != '\0' ? "=" : "", value);
  fclose(file);
}

static RE50_GameStateHandler* CreateHandler(void) {
  Note("create", "", "");
#ifdef MODULE_NULL_HANDLER
  return NULL;
#else
  return calloc(1, sizeof(RE50_GameStateHandler));
#endif
}

__attribute__((unused)) static void DestroyHandler(RE50_GameStateHandler* handler) {
  Note("destroy", "", "");
  free(handler);
}

static int HandleEvent(RE50_GameStateHandler* handler, const char* key, const char* value) {
  Note("state ", key, value);
  if (strcmp(key, "module-restart") == 0) {
    handler->restart = 1;
  }
  return strcmp(key, "module-take") == 0;
}

static const char* QueryState(RE50_GameStateHandler* handler, const char* key, const char* currentAnswer) {
  (void)handler;
  return strcmp(key, "module-answer") == 0 ? "from module" : currentAnswer;
}

static int QueryRestartMode(RE50_GameStateHandler* handler) {
  Note("asked restart", "", "");
  return handler->restart;
}

__attribute__((unused)) static const RE50_GameStateModuleTable kTable = {
    MODULE_VERSION,
#ifdef MODULE_SHORT
    (uint32_t)(sizeof(RE50_GameStateModuleTable) - sizeof(void*)),
#else
    (uint32_t)sizeof(RE50_GameStateModuleTable),
#endif
    CreateHandler,
#ifdef MODULE_NO_DESTROY
    NULL,
#else
    DestroyHandler,
#endif
    HandleEvent,
    QueryState,
    QueryRestartMode,
    NULL, /* the rest act as a handler that does nothing */
    NULL,
    NULL,
};

#ifndef MODULE_NO_ENTRY
__attribute__((visibility("default"))) const RE50_GameStateModuleTable* RE50_GameStateModule(uint32_t hostVersion) {
  (void)hostVersion;
#ifdef MODULE_NULL_TABLE
  return NULL;
#else
  return &kTable;
#endif
}
#endif
