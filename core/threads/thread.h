#pragma once
#include <atomic>
#include <memory>

namespace RE50 {

// Priorities understood by TThread::Start. Any other value leaves the new
// thread at normal priority.
enum : int {
  kThreadPriorityIdle = -2,
  kThreadPriorityBelowNormal = -1,
  kThreadPriorityNormal = 0,
  kThreadPriorityAboveNormal = 1,
};

// Base of the engine's long-lived threads (the sound service thread, the asset
// loader). A derived class implements Run, which must poll the stop flag it is
// given and return once the flag is set.
class TThread {
 public:
  TThread();
  // Joins the thread. At this point the object is a plain TThread, so only the
  // base RequestStop runs: a derived thread that needs more than the flag to
  // wake must be stopped by its owner before it is destroyed.
  virtual ~TThread();

  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Creates the system thread and runs Run on it at the given priority.
  // False when the thread could not be created, or when an earlier start is
  // still running (a TThread runs one system thread at a time).
  bool Start(int priority = kThreadPriorityNormal);

  // Sets the stop flag. Overrides that must also wake a waiting Run call the
  // base as well.
  virtual void RequestStop();
  bool IsStopRequested() const;

  // Requests a stop (through the virtual RequestStop) and waits for Run to
  // return; then clears the stop flag so the object can be started again.
  // Returns at once when no thread was ever created.
  void Stop();

 protected:
  // The thread's body. stopFlag stays valid for the whole call.
  virtual void Run(const std::atomic<bool>* stopFlag) = 0;

 private:
  struct TImpl;
  static void ThreadRoutine(TThread* self, std::shared_ptr<std::atomic<bool>> stopFlag, int priority);

  std::unique_ptr<TImpl> m_impl;
};

}  // namespace RE50
