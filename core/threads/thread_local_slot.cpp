#include "core/threads/thread_local_slot.h"

#include <pthread.h>

namespace RE50 {

struct TZtTLS::TImpl {
  pthread_key_t key;
  bool valid = false;
};

TZtTLS::TZtTLS() : m_impl(std::make_unique<TImpl>()) {
  m_impl->valid = pthread_key_create(&m_impl->key, nullptr) == 0;
}

TZtTLS::~TZtTLS() {
  if (m_impl->valid) {
    pthread_key_delete(m_impl->key);
  }
}

bool TZtTLS::SetValue(void* value) { return m_impl->valid && pthread_setspecific(m_impl->key, value) == 0; }

void* TZtTLS::GetValue() const { return m_impl->valid ? pthread_getspecific(m_impl->key) : nullptr; }

// Never destroyed: other threads may still read their slot while exit()
// runs the static destructors.
TZtTLS& GetThreadTLS() {
  static TZtTLS& slot = *new TZtTLS;
  return slot;
}

}  // namespace RE50
