#include "core/threads/thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "core/base/thread_index.h"

namespace RE50 {

struct TThread::TImpl {
  std::thread thread;
  // Shared with the running routine, so the flag outlives this record if the
  // routine is still reading it.
  std::shared_ptr<std::atomic<bool>> stopFlag = std::make_shared<std::atomic<bool>>(false);
  // True from Start until Run has returned.
  std::atomic<bool> running{false};
};

namespace {

// How far below or above the creating thread a lowered or raised thread runs
// (nice steps).
constexpr int kNiceStep = 5;

// Applies a start priority to the calling thread. Linux keeps a nice value per
// thread, addressed by its thread id; lowering always works, and a refused
// raise (no privilege) leaves the thread at normal.
void ApplyPriority(int priority) {
  if (priority == kThreadPriorityIdle) {
    sched_param param{};
    param.sched_priority = 0;
    sched_setscheduler(0, SCHED_IDLE, &param);
    return;
  }
  int step = 0;
  if (priority == kThreadPriorityBelowNormal) {
    step = kNiceStep;
  } else if (priority == kThreadPriorityAboveNormal) {
    step = -kNiceStep;
  } else {
    return;
  }
  const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) {
    return;
  }
  setpriority(PRIO_PROCESS, tid, current + step);
}

}  // namespace

TThread::TThread() : m_impl(std::make_unique<TImpl>()) {}

TThread::~TThread() {
  // Only the base request can run here; see the header.
  TThread::RequestStop();
  if (m_impl->thread.joinable()) {
    m_impl->thread.join();
  }
}

bool TThread::Start(int priority) {
  if (m_impl->thread.joinable()) {
    if (m_impl->running.load()) {
      return false;
    }
    // The earlier run has ended; collect it before starting again.
    m_impl->thread.join();
  }
  m_impl->running.store(true);
  try {
    m_impl->thread = std::thread(&TThread::ThreadRoutine, this, m_impl->stopFlag, priority);
  } catch (const std::system_error&) {
    m_impl->running.store(false);
    return false;
  }
  return true;
}

void TThread::ThreadRoutine(TThread* self, std::shared_ptr<std::atomic<bool>> stopFlag, int priority) {
  AssignThreadIndex();
  ApplyPriority(priority);
  self->Run(stopFlag.get());
  self->m_impl->running.store(false);
}

void TThread::RequestStop() { m_impl->stopFlag->store(true); }

bool TThread::IsStopRequested() const { return m_impl->stopFlag->load(); }

void TThread::Stop() {
  RequestStop();
  if (m_impl->thread.joinable()) {
    m_impl->thread.join();
  }
  m_impl->stopFlag->store(false);
}

}  // namespace RE50
