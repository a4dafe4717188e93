#pragma once
#include "core/base/engine_string.h"

namespace RE50 {

// One running copy of the program per user: a lock file held for the life of
// the process (flock, so it goes with the process however it ends), and a
// local socket on which the running copy hears a later start ask it to come
// to the front.
class TSingleInstance {
 public:
  enum class TResult { First, Second, Failed };

  TSingleInstance() = default;
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // Takes "<folder>/<name>_MUTEX". First: this process holds it (and
  // listens for requests); Second: another process does; Failed: the lock
  // file cannot be made, so nothing is guarded.
  TResult Acquire(const TString& folder, const TString& name);
  void Release();
  bool Held() const { return lockFd_ >= 0; }

  // From a second start: asks the holder of name to come forward; true when
  // it was reached.
  static bool AskToRaise(const TString& name);
  // In the holder: true when a request came since the last call. Never waits.
  bool PollRaiseRequest();

  // The folder for the lock: $XDG_RUNTIME_DIR, else the home folder, else /tmp.
  static TString DefaultFolder();
  // The program's name for the lock: its path lower-cased without the path
  // separators, shortened with a hash when it would make too long a file name.
  static TString NameFromPath(const TString& path);

 private:
  int lockFd_ = -1;
  int listenFd_ = -1;
};

}  // namespace RE50
