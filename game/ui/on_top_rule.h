#pragma once

namespace RE50 {
class TWindow;
}

// The rule of windows shown only while their screen is the top modal
// window: parts hide when another modal window covers the screen and come
// back when it is on top again.
class TOnTopRule {
 public:
  // Whether the parts' visibility has to change now, and to what.
  bool Changes(const RE50::TWindow& window, bool& showNow);

 private:
  bool onTop = true;
};
