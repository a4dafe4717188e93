#pragma once
#include <cstdint>

// Timing shared by every board of the process; a board's window style
// overwrites it when the board starts.
struct TBoardSpeeds {
  int32_t fallSpeed = 200;   // ms a token takes to fall one slot
  int32_t swapSpeed = 200;   // ms of each leg of a swap
  int32_t entryTime = 3000;  // ms of the board's slide-in
};

TBoardSpeeds& BoardSpeeds();
// Back to the defaults (tests start from them).
void ResetBoardSpeeds();
