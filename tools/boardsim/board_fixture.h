#pragma once
#include <string>

#include "game/board/board_model.h"

// Reads a board drawn as text into a model: a header line maps upper-case
// letters to token names ("A=chemical B=monster"), then one line a row.
// A cell is a letter (lower case: that kind frozen), "." (empty) or "#" (a
// hole), followed by "*" when its tile is coloured or "+" for a bonus token;
// spaces between cells are ignored. TBoardModel::Dump writes this format.
// False with a message in error when the text cannot be read.
bool LoadBoardFixture(const std::string& text, TBoardModel& board, std::string& error);

// Makes copy a still board like board: the same slots, geometry, kinds,
// ice, bonus and armed marks, coloured cells, freeze and the token picker
// (so that its refills draw what the board's would). Fuses and bonus timers
// start anew. Meant for trying a move on the copy; false when board has not
// been built or the copy cannot be.
bool CopyBoard(const TBoardModel& board, TBoardModel& copy);
