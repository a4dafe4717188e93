#pragma once
#include <cstdint>

#include "core/services/service_host.h"

namespace RE50 {

// Engine time moved by hand, for tests: while one exists, the millisecond
// counter reads its value and engine time counts from counter 0, so GetTimer
// answers exactly the value set (while nothing holds engine time).
// Only one at a time; the destructor puts the real counter back.
class TManualTimer {
 public:
  explicit TManualTimer(uint32_t startTime = 0);
  TManualTimer(const TManualTimer&) = delete;
  TManualTimer& operator=(const TManualTimer&) = delete;
  ~TManualTimer();

  // Sets engine time (GetTimer) to the value.
  void Set(uint32_t time);
  void Advance(uint32_t milliseconds);
  uint32_t Now() const;

 private:
  TMillisecondCounter previous_;
  uint32_t savedStart_;
};

}  // namespace RE50
