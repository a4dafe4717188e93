#pragma once
#include <memory>

namespace RE50 {

// A slot holding one pointer-sized value per thread. A thread that never set
// it reads null.
class TZtTLS {
 public:
  TZtTLS();
  virtual ~TZtTLS();

  TZtTLS(const TZtTLS&) = delete;
  TZtTLS& operator=(const TZtTLS&) = delete;

  // False when the system could not give the slot a key.
  bool SetValue(void* value);
  void* GetValue() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> m_impl;
};

// The process-wide thread slot, created on the first call and destroyed at
// process exit. (The thread index lives in core/base/thread_index.h.)
TZtTLS& GetThreadTLS();

}  // namespace RE50
