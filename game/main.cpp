// The game's program: the settings from "::assets/settings.xml" and the
// game's defaults, then the engine's main loop with the game's callbacks.
#include <malloc.h>

#include "core/engine/command_line.h"
#include "core/engine/engine_main.h"
#include "core/files/settings_xml.h"
#include "game/entry/game_callbacks.h"
#include "game/session/default_settings.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // Pictures' pixels (decoded, and the software renderer's copies) come in
  // blocks of hundreds of kilobytes that live as long as a screen: each gets
  // a mapping of its own, given back to the system when freed. Left to
  // itself the allocator raises this bound after the first such block is
  // freed, and then keeps what the screens freed inside its heaps.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Each thread that allocates (the loader, sound, the web client, the
  // rasteriser's eight) would otherwise get a heap of its own, each keeping
  // what it freed: two heaps serve them, about 2 MB less in a level.
  mallopt(M_ARENA_MAX, 2);
  RE50::FixCurrentDirectory();
  RE50::LoadSettingsXml();
  SetDefaultSettings();
  const RE50::TString commandLine = RE50::JoinArguments(argc, argv);
  return RE50::EngineMain(commandLine.CStr(), 1, &OnGameInit, &OnSystemEvent, &OnGameDraw, &OnGameUpdate,
                          &OnGameShutdown, false);
}
