#pragma once
#include <cstdint>

namespace RE50 {

// When the main loop renders: whenever the message queue is empty, and also
// after every second consecutive timer message, so that a steady stream of
// input cannot starve the display while the timer keeps it ticking. Other
// messages never cause a frame by themselves and break a run of timers.
class TFrameRule {
 public:
  // The queue was empty: a frame is due.
  bool OnQueueEmpty() {
    timerRun_ = 0;
    return true;
  }
  // A message was taken and dispatched: answers whether a frame is due now.
  bool OnMessage(bool isTimer) {
    if (!isTimer) {
      timerRun_ = 0;
      return false;
    }
    if (++timerRun_ < 2) {
      return false;
    }
    timerRun_ = 0;
    return true;
  }

 private:
  int32_t timerRun_ = 0;
};

}  // namespace RE50
