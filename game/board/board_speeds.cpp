/*
 * Holds the single process-wide speeds record and restores its defaults.
 */
#include "game/board/board_speeds.h"

namespace {
TBoardSpeeds gSpeeds;
}

TBoardSpeeds& BoardSpeeds() { return gSpeeds; }

void ResetBoardSpeeds() { gSpeeds = TBoardSpeeds(); }
