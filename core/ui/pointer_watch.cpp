/*
 * Records the last pointer event's point and windows, so that Changed can tell the manager when a
 * refresh is needed without any move.
 */
#include "core/ui/pointer_watch.h"

namespace RE50 {

void TPointerWatch::Saw(const TPoint& point, const TWindow* top, const TWindow* under, bool leftHeld) {
  point_ = point;
  top_ = top;
  under_ = under;
  known_ = true;
  leftHeld_ = leftHeld;
  // A new event clears the forgotten mark set by Forget.
  forgotten_ = false;
}

void TPointerWatch::Left() {
  known_ = false;
  top_ = nullptr;
  under_ = nullptr;
}

void TPointerWatch::Forget(const TWindow* window) {
  // Only a recorded window sets the mark, and the mark lasts until the next Saw, so Changed keeps
  // answering true until then.
  if (window != nullptr && (window == under_ || window == top_)) {
    forgotten_ = true;
  }
}

bool TPointerWatch::Changed(const TWindow* top, const TWindow* under) const {
  return forgotten_ || top != top_ || under != under_;
}

}  // namespace RE50
