#pragma once
#include <cstdint>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"

// Where a board's events go: its game messages, sounds and tips, and the
// window it stands in. The game's board window delivers them; tools and tests
// record them. Every operation may call back into the board.
class TBoardEvents {
 public:
  virtual ~TBoardEvents() = default;
  virtual void Post(const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2,
                    RE50::TPoint point) {
    (void)text, (void)value, (void)value2, (void)text2, (void)point;
  }
  virtual void PlaySound(const RE50::TString& alias) { (void)alias; }
  virtual bool HasSound(const RE50::TString& alias) { return (void)alias, false; }
  virtual void ShowTip(const RE50::TString& id) { (void)id; }
  virtual void SetTipSeen(const RE50::TString& id) { (void)id; }
  // The board window's screen origin: messages carry screen positions.
  virtual RE50::TPoint ScreenOrigin() { return RE50::TPoint(); }
  // The board window's left and top in its parent: upgrade effects are
  // placed there.
  virtual RE50::TPoint BoardPosition() { return RE50::TPoint(); }
  // Places the board window in its parent (the slide-in).
  virtual void MoveBoard(int32_t x, int32_t y) { (void)x, (void)y; }
};
