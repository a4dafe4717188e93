#pragma once

namespace RE50 {

// The signals that ask the program to end (SIGTERM as a session ends,
// SIGINT from Ctrl+C, SIGHUP as the terminal goes): while an object of
// this class lives they are caught and only noted, so that the main loop
// ends the program in order (a save in progress finishes, the shutdown
// runs, the lock goes) instead of the process dying where it stands.
// Restores the previous handling when destroyed.
class TTerminationSignals {
 public:
  TTerminationSignals();
  ~TTerminationSignals();
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

  // The first such signal caught since this object was made; 0 for none.
  // Safe to call at any time; never waits.
  int Received() const;

 private:
  bool installed_ = false;
};

}  // namespace RE50
