#include "core/assets/loader.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/assets/asset.h"
#include "core/base/thread_index.h"

namespace RE50 {

namespace {

std::atomic<TLoader*> g_loader{nullptr};

}  // namespace

TLoader::TLoader() {
  g_loader.store(this);
  Start(kThreadPriorityBelowNormal);
}

TLoader::~TLoader() {
  // Stopped here, while the object is still a TLoader, so that the stop also
  // wakes the thread out of its wait.
  RequestStop();
  // A loader destroyed while this thread holds it paused gives the hold back,
  // or the thread could never get past jobMutex to see the stop.
  if (m_jobMutex.GetCallerLockCount() > 0) {
    TMutexRelease release(m_jobMutex);
  }
  Stop();
  TLoader* self = this;
  g_loader.compare_exchange_strong(self, nullptr);
}

TLoader* TLoader::Get() { return g_loader.load(); }

void TLoader::RequestStop() {
  TThread::RequestStop();
  m_wakeup.Release();
  NotifyPauseChange();
}

void TLoader::NotifyPauseChange() {
  // Taking the mutex orders the change before the waiter's next look.
  { std::lock_guard<std::mutex> lock(m_pauseMutex); }
  m_pauseChanged.notify_all();
}

void TLoader::WaitWhilePaused(const std::atomic<bool>* stopFlag) {
  std::unique_lock<std::mutex> lock(m_pauseMutex);
  m_pauseChanged.wait(lock, [this, stopFlag] { return m_enabled.load() || stopFlag->load(); });
}

bool TLoader::IsLoaderThread() const {
  const int32_t index = m_threadIndex.load();
  return index >= 0 && static_cast<uint32_t>(index) == GetCurrentThreadIndex();
}

void TLoader::Run(const std::atomic<bool>* stopFlag) {
  m_threadIndex.store(static_cast<int32_t>(GetCurrentThreadIndex()));
  while (!stopFlag->load()) {
    m_wakeup.Acquire();
    WaitWhilePaused(stopFlag);
    if (stopFlag->load()) {
      break;
    }
    TScopedLock job(m_jobMutex);
    if (stopFlag->load()) {
      break;
    }
    ProcessOne();
  }
}

void TLoader::ProcessOne() {
  std::shared_ptr<TAsset> job;
  {
    TScopedLock lock(m_queueMutex);
    if (!m_enabled.load()) {
      // Paused between the wait above and jobMutex: the wake-up is kept for
      // after the resume.
      m_wakeup.Release();
      return;
    }
    if (m_urgent) {
      m_current = std::move(m_urgent);
      m_urgent.reset();
    } else if (!m_queue.empty()) {
      m_current = std::move(m_queue.front());
      m_queue.pop_front();
    } else {
      return;
    }
    // An abort concerns the loads running when it was asked for; this one
    // starts now, after it.
    m_abortRequested.store(false);
    job = m_current;
  }

  if (job->GetLoadState() == kAssetNotLoaded && job->Load()) {
    job->SetLoadState(kAssetLoaded);
  } else if (job->GetLoadState() != kAssetLoaded) {
    job->SetLoadState(kAssetFailed);
  }

  {
    TScopedLock lock(m_queueMutex);
    m_current.reset();
    if (m_abortRequested.exchange(false) || !m_enabled.load()) {
      // Loaded against a device that has gone, or while paused: load it
      // again later. The job keeps its wake-up, or it would wait for somebody
      // else's Enqueue (and the queue would fall one job behind for good).
      job->SetLoadState(kAssetNotLoaded);
      m_queue.push_back(std::move(job));
      m_wakeup.Release();
    } else {
      m_finished.push_back(std::move(job));
    }
  }
  {
    std::lock_guard<std::mutex> doneLock(m_jobsDoneMutex);
    ++m_jobsDone;
  }
  m_jobDone.notify_all();
}

uint64_t TLoader::GetJobsDone() const {
  std::lock_guard<std::mutex> doneLock(m_jobsDoneMutex);
  return m_jobsDone;
}

void TLoader::WaitForJobAfter(uint64_t seen, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> doneLock(m_jobsDoneMutex);
  m_jobDone.wait_for(doneLock, std::chrono::milliseconds(timeoutMs),
                     [&] { return m_jobsDone != seen; });
}

void TLoader::Enqueue(const std::shared_ptr<TAsset>& asset, bool urgent) {
  if (!asset) {
    return;
  }
  TScopedLock lock(m_queueMutex);
  if (urgent) {
    // The asset being loaded is taken too: its load may have published its
    // state already when a reload asked for now set it back, and a request
    // dropped then left its caller waiting for ever. Run again, a load that
    // is done is skipped.
    if (m_urgent && m_urgent != asset) {
      // Its caller may be waiting for it: it goes first in line instead.
      m_queue.push_front(std::move(m_urgent));
    }
    m_urgent = asset;
    auto queued = std::find(m_queue.begin(), m_queue.end(), asset);
    if (queued != m_queue.end()) {
      m_queue.erase(queued);
    }
  } else {
    m_queue.push_back(asset);
  }
  m_wakeup.Release();
}

void TLoader::AddFinished(const std::shared_ptr<TAsset>& asset) {
  TScopedLock lock(m_queueMutex);
  m_finished.push_back(asset);
}

void TLoader::ReleaseFinished() {
  if (IsLoaderThread()) {
    return;
  }
  std::list<std::shared_ptr<TAsset>> released;
  {
    TScopedLock lock(m_queueMutex);
    released.swap(m_finished);
  }
  // The last references die here, outside the lock, so a destructor may
  // queue or register whatever it likes.
}

void TLoader::Pause() {
  {
    TScopedLock lock(m_queueMutex);
    if (!m_enabled.exchange(false)) {
      return;
    }
  }
  NotifyPauseChange();
  // Waits for the job in progress; it goes back to the queue.
  m_jobMutex.Lock();
}

void TLoader::Resume() {
  {
    TScopedLock lock(m_queueMutex);
    if (m_enabled.exchange(true)) {
      return;
    }
  }
  NotifyPauseChange();
  m_jobMutex.Unlock();
}

bool TLoader::IsPausedByCaller() const { return !m_enabled.load() && m_jobMutex.GetCallerLockCount() > 0; }

void TLoader::RequestAbort() {
  TScopedLock lock(m_queueMutex);
  m_abortRequested.store(true);
}

size_t TLoader::GetPendingCount() const {
  TScopedLock lock(m_queueMutex);
  return m_queue.size() + (m_urgent ? 1 : 0);
}

bool TLoader::IsBusy() const {
  TScopedLock lock(m_queueMutex);
  return m_current || m_urgent || !m_queue.empty() || !m_finished.empty();
}

size_t TLoader::GetFinishedCount() const {
  TScopedLock lock(m_queueMutex);
  return m_finished.size();
}

}  // namespace RE50
