// The game's program: the game started as its player starts it.
#include "core/engine/command_line.h"
#include "game/entry/game_start.h"

int main(int argc, char** argv) {
  return RunGame({.commandLine = RE50::JoinArguments(argc, argv)});
}
