#pragma once
#include <cstdint>

#include "core/base/engine_string.h"

namespace RE50 {

// One running copy of the program per user: a lock file held for the life of
// the process (flock, so it goes with the process however it ends), and a
// local socket on which the running copy hears a later start ask it to come
// to the front. The socket's name holds the user's id, and each end talks
// only to a peer of the same user: another user's copy of the program is
// neither raised by this user's starts nor able to raise this one.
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
  // Takes the lock in LockFolder(dataFolder), and in the data folder itself
  // when the lock cannot be made there (a runtime folder that cannot be
  // written).
  TResult AcquireWithFallback(const TString& dataFolder, const TString& name);
  // Why the last Acquire failed (every folder tried, for the fallback).
  const TString& LastError() const { return error_; }
  // Lets go of the lock and removes its file (when held).
  void Release();
  bool Held() const { return lockFd_ >= 0; }
  const TString& Path() const { return path_; }

  // From a second start: asks this user's holder of name to come forward;
  // true when it was reached. A listener of another user is told nothing.
  static bool AskToRaise(const TString& name);
  // In the holder: true when a request of this user came since the last
  // call; connections of other users are dropped. Never waits.
  bool PollRaiseRequest();
  // The name (in the abstract namespace, without its leading zero byte) on
  // which the given user's holder of name listens.
  static TString SocketName(const TString& name, uint32_t user);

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
  TString error_;
};

}  // namespace RE50
