#pragma once
#include <cstdint>

#include "core/ui/window.h"

namespace RE50 {

class TModalWindow;

// A visitor walked over a window's children by TWindow::Walk. A visit that
// should cover the whole subtree walks the visited window itself.
class TWindowSpider {
 public:
  virtual ~TWindowSpider() = default;
  // True: go on with the next child; false: stop the walk.
  virtual bool Visit(TWindow* window) = 0;
};

// Detaches every child of the owner and queues it for destruction.
class ChildrenDelete : public TWindowSpider {
 public:
  explicit ChildrenDelete(TWindow* owner) : owner(owner) {}
  bool Visit(TWindow* window) override;

 private:
  TWindow* owner;
};

// The largest right and bottom edge of the children, starting from the
// owner's own size.
class GetLargest : public TWindowSpider {
 public:
  GetLargest(int32_t width, int32_t height) : right(width), bottom(height) {}
  bool Visit(TWindow* window) override;
  int32_t right;
  int32_t bottom;
};

// Tells every captured window of the subtree that the mouse has left it.
class TLeaveSpider : public TWindowSpider {
 public:
  explicit TLeaveSpider(TModalWindow* modal) : modal(modal) {}
  bool Visit(TWindow* window) override;

 private:
  TModalWindow* modal;
};

// Tells every window of the subtree, children before their parent, that its
// modal window was popped.
class TModalPoppedSpider : public TWindowSpider {
 public:
  bool Visit(TWindow* window) override;
};

// Masks the flags of every child (and, with descend, of the subtree).
class TWindowClearFlags : public TWindowSpider {
 public:
  TWindowClearFlags(uint32_t mask, bool descend) : mask(mask), descend(descend) {}
  bool Visit(TWindow* window) override;

 private:
  uint32_t mask;
  bool descend;
};

}  // namespace RE50
