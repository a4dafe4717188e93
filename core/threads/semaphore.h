#pragma once
#include <memory>

namespace RE50 {

// An unnamed counting semaphore that starts at 0.
class TZtSemaphore {
 public:
  static constexpr int kMaxCount = 10000000;

  TZtSemaphore();
  virtual ~TZtSemaphore();

  TZtSemaphore(const TZtSemaphore&) = delete;
  TZtSemaphore& operator=(const TZtSemaphore&) = delete;

  // Raises the count by 1. False when the count is already at kMaxCount.
  bool Release();
  // Waits without a time-out until the count is above 0 and takes one. A wait
  // that fails is written to the log as "Acquire error # %d: %s" and answers
  // false: the caller did not get a unit.
  bool Acquire();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> m_impl;
};

}  // namespace RE50
