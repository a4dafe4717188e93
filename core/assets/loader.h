#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

#include "core/threads/mutex.h"
#include "core/threads/semaphore.h"
#include "core/threads/thread.h"

namespace RE50 {

class TAsset;

// The background thread that loads queued assets, one job per wake-up, at
// below-normal priority. Jobs go from the FIFO queue (or the single urgent
// slot, which overtakes the whole queue) to the thread, and from there to the
// finished list, which the main thread empties so that the last reference of
// a freshly loaded asset is normally dropped there.
//
// Lock order: jobMutex before queueMutex.
class TLoader : public TThread {
 public:
  // Becomes the single loader and starts the thread.
  TLoader();
  // Stops and joins the thread, then releases every job it still holds.
  ~TLoader() override;

  // The single loader; null before it is made and after it is destroyed.
  static TLoader* Get();

  // Sets the stop flag and wakes the thread.
  void RequestStop() override;

  // Queues a job. An urgent job takes the urgent slot (a job that was waiting
  // there goes back to the front of the queue) unless it is the job being
  // loaded right now, and leaves its place in the queue. Wakes the thread once.
  void Enqueue(const std::shared_ptr<TAsset>& asset, bool urgent);
  // Hands a loaded asset to the main thread's next ReleaseFinished.
  void AddFinished(const std::shared_ptr<TAsset>& asset);
  // Drops the finished list's references. On the loader thread: nothing.
  void ReleaseFinished();

  // Used by the renderer's device events. While paused, the job in progress
  // completes but is put back in the queue, and no other job starts; resume
  // lets the queue run again. Pause waits for the job in progress and keeps
  // jobMutex held by the calling thread until Resume.
  void Pause();
  void Resume();
  bool IsPaused() const { return !m_enabled.load(); }
  // True when the calling thread is the one holding the loader paused.
  bool IsPausedByCaller() const;

  // Display changes and device resets: the load in progress (if any) must be
  // redone. Its result is put back in the queue. The request concerns only
  // loads that were already running: the next job taken starts afresh.
  void RequestAbort();
  // Device-bound loading code on the loader thread checks this to give up
  // early on a load that will be redone anyway.
  bool IsAbortRequested() const { return m_abortRequested.load(); }

  // The engine thread index of the loader thread; -1 until it runs.
  int32_t GetThreadIndex() const { return m_threadIndex.load(); }
  bool IsLoaderThread() const;

  // Jobs waiting (queue and urgent slot) and jobs waiting to be released.
  size_t GetPendingCount() const;
  size_t GetFinishedCount() const;
  // Whether a job waits, runs, or waits to be released.
  bool IsBusy() const;

  // How many jobs the thread has taken to their end (loaded, failed or put
  // back). A thread waiting for one load sleeps until the count passes what it
  // saw, at most timeoutMs, instead of looking again on a timer alone.
  uint64_t GetJobsDone() const;
  void WaitForJobAfter(uint64_t seen, uint32_t timeoutMs);

 protected:
  void Run(const std::atomic<bool>* stopFlag) override;

 private:
  void ProcessOne();
  // Blocks the loader thread while paused (until the resume or a stop), so
  // that it leaves jobMutex to the pausing thread instead of taking it back.
  void WaitWhilePaused(const std::atomic<bool>* stopFlag);
  void NotifyPauseChange();

  mutable TMutex m_jobMutex;
  mutable TMutex m_queueMutex;
  TZtSemaphore m_wakeup;
  std::atomic<int32_t> m_threadIndex{-1};
  std::atomic<bool> m_enabled{true};
  std::atomic<bool> m_abortRequested{false};
  std::shared_ptr<TAsset> m_current;
  std::shared_ptr<TAsset> m_urgent;
  std::deque<std::shared_ptr<TAsset>> m_queue;
  std::list<std::shared_ptr<TAsset>> m_finished;
  std::mutex m_pauseMutex;
  std::condition_variable m_pauseChanged;
  mutable std::mutex m_jobsDoneMutex;
  std::condition_variable m_jobDone;
  uint64_t m_jobsDone = 0;
};

}  // namespace RE50
