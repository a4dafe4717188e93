#include "core/threads/semaphore.h"

#include <semaphore.h>

#include <cerrno>
#include <cstring>

#include "core/log/log.h"

namespace RE50 {

struct TZtSemaphore::TImpl {
  sem_t semaphore;
  bool valid = false;
};

namespace {

TString SystemErrorText(int code) {
  char buffer[256];
  // The GNU strerror_r answers a pointer that may or may not be the buffer.
  return TString(strerror_r(code, buffer, sizeof buffer));
}

}  // namespace

TZtSemaphore::TZtSemaphore() : m_impl(std::make_unique<TImpl>()) {
  m_impl->valid = sem_init(&m_impl->semaphore, 0, 0) == 0;
}

TZtSemaphore::~TZtSemaphore() {
  if (m_impl->valid) {
    sem_destroy(&m_impl->semaphore);
  }
}

bool TZtSemaphore::Release() {
  if (!m_impl->valid) {
    return false;
  }
  int value = 0;
  if (sem_getvalue(&m_impl->semaphore, &value) == 0 && value >= kMaxCount) {
    return false;
  }
  return sem_post(&m_impl->semaphore) == 0;
}

bool TZtSemaphore::Acquire() {
  int error = EINVAL;
  if (m_impl->valid) {
    // A signal handler that runs during the wait interrupts it without giving
    // a unit: wait again.
    for (;;) {
      if (sem_wait(&m_impl->semaphore) == 0) {
        return true;
      }
      if (errno != EINTR) {
        error = errno;
        break;
      }
    }
  }
  LogFormat("Acquire error # %d: %s", error, SystemErrorText(error));
  return false;
}

}  // namespace RE50
