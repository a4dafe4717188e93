/*
 * Holds the single process-wide level result, created on first use.
 */
#include "game/levelend/level_result.h"

TLevelResult& LevelResult() {
  static TLevelResult result;
  return result;
}
