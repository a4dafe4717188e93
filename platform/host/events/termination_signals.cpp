#include "platform/host/events/termination_signals.h"

#include <signal.h>

#include <atomic>
#include <cstddef>

namespace RE50 {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// A signal handler reaches nothing but process-wide state, and may only
// touch a lock-free atomic: the handler notes the signal and returns, and
// the main loop reads the note on its next pass.
std::atomic<int> gReceived{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Installs are counted: the handlers go back to what was there before only
// when the last object goes (tests make several frameworks in turn).
int gInstalls = 0;
struct sigaction gPrevious[kSignalCount];

void OnTerminationSignal(int signalNumber) {
  int none = 0;
  gReceived.compare_exchange_strong(none, signalNumber);
}

}  // namespace

TTerminationSignals::TTerminationSignals() {
  if (gInstalls++ > 0) {
    installed_ = true;
    return;
  }
  gReceived = 0;
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes (a save under way) carry on by themselves.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], &action, &gPrevious[i]);
  }
  installed_ = true;
}

TTerminationSignals::~TTerminationSignals() {
  if (!installed_ || --gInstalls > 0) {
    return;
  }
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], &gPrevious[i], nullptr);
  }
}

int TTerminationSignals::Received() const {
  return gReceived.load();
}

}  // namespace RE50
