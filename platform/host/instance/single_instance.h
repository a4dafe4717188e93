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
  // file cannot be made (or there is no folder), so nothing is guarded.
  TResult Acquire(const TString& folder, const TString& name);
  // Lets go of the lock and removes its file (when held).
  void Release();
  bool Held() const { return lockFd_ >= 0; }
  const TString& Path() const { return path_; }

  // From a second start: asks the holder of name to come forward; true when
  // it was reached.
  static bool AskToRaise(const TString& name);
  // In the holder: true when a request came since the last call. Never waits.
  bool PollRaiseRequest();

  // The folder for the lock: $XDG_RUNTIME_DIR when it names a folder, else
  // the game's data folder (empty: none).
  static TString LockFolder(const TString& dataFolder);
  // The program's name for the lock: its path lower-cased without the path
  // separators. Whatever the path holds, the name is a short file name of
  // letters, digits, ".", "-" and "_": other bytes are left out, and then
  // (as when the name would be too long) a hash of the whole path follows,
  // so that different paths keep different names.
  static TString NameFromPath(const TString& path);

 private:
  int lockFd_ = -1;
  TString path_;
  int listenFd_ = -1;
};

}  // namespace RE50
