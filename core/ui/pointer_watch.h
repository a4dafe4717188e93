#pragma once
#include "core/base/math_types.h"

namespace RE50 {

class TWindow;

// What the window manager knows of the pointer between its moves: where the
// last mouse event put it and which window lay under it then. A screen
// change, a dialog opening or closing, or a window coming or going under a
// pointer that stands still changes what lies under it without any move;
// the watch tells when that happened, so that the window now under the
// pointer shows its lit face (and the one that left it its plain face) as
// if the mouse had moved.
class TPointerWatch {
 public:
  // A mouse event at the point, with the top modal window and the window
  // hit under it as the event found them. A held left button is a press in
  // progress: nothing is refreshed until it is let go.
  void Saw(const TPoint& point, const TWindow* top, const TWindow* under, bool leftHeld);
  // The pointer left the window: nothing is known until it comes back.
  void Left();
  // A window is going: if it was the one under the pointer, whatever comes
  // in its place (perhaps at the same address) is new.
  void Forget(const TWindow* window);

  bool Known() const { return known_ && !leftHeld_; }
  const TPoint& Point() const { return point_; }
  // Whether the pointer's top modal window or the window under it differ
  // from what the last event found.
  bool Changed(const TWindow* top, const TWindow* under) const;

 private:
  TPoint point_;
  const TWindow* top_ = nullptr;
  const TWindow* under_ = nullptr;
  bool known_ = false;
  bool leftHeld_ = false;
  bool forgotten_ = false;
};

}  // namespace RE50
