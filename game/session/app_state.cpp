/*
 * The two application-wide globals, with their start values: active, and no interruptions yet.
 */
#include "game/session/app_state.h"

bool gAppActive = true;
int32_t gInterruptCount = 0;
