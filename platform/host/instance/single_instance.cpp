#include "platform/host/instance/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace RE50 {

namespace {

// Lock file names stay well inside the usual 255-byte limit.
constexpr int32_t kMaxNameBytes = 180;

uint64_t Fnv1a(const char* text) {
  uint64_t hash = 1469598103934665603ull;
  for (; *text != '\0'; ++text) {
    hash ^= static_cast<unsigned char>(*text);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The socket lives in the abstract namespace (no file to go stale), which
// every user shares: its name holds the user's id, so that each user's copy
// has a name of its own. The name must fit the address, so the instance
// name is hashed.
socklen_t SocketAddress(const TString& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  const TString text = TSingleInstance::SocketName(name, static_cast<uint32_t>(geteuid()));
  std::memcpy(address.sun_path + 1, text.CStr(), static_cast<size_t>(text.ByteLength()));
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.ByteLength());
}

// Whether the other end of a connected local socket runs as this user. A
// name in the abstract namespace can be taken or reached by anyone.
bool PeerIsThisUser(int fd) {
  ucred peer {};
  socklen_t length = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof(peer) &&
         peer.uid == geteuid();
}

}  // namespace

TSingleInstance::~TSingleInstance() {
  Release();
}

TString TSingleInstance::LockFolder(const TString& dataFolder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
    return TString(runtime);
  }
  return dataFolder;
}

TString TSingleInstance::SocketName(const TString& name, uint32_t user) {
  return TString::Format("re50-%u-%016llx_WNDCLASS", static_cast<unsigned>(user),
                         static_cast<unsigned long long>(Fnv1a(name.CStr())));
}

TString TSingleInstance::NameFromPath(const TString& path) {
  const char* bytes = path.CStr();
  std::string name;
  bool whole = true;
  for (const char* c = bytes; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte == '/') {
      continue;
    }
    if (std::isalnum(byte) != 0 && byte < 0x80) {
      name += static_cast<char>(std::tolower(byte));
    } else if (byte == '.' || byte == '-' || byte == '_') {
      name += static_cast<char>(byte);
    } else {
      whole = false;
    }
  }
  if (name.size() > static_cast<size_t>(kMaxNameBytes)) {
    name.erase(0, name.size() - 64);
    whole = false;
  }
  if (!whole) {
    char hash[24];
    std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(Fnv1a(bytes)));
    name += hash;
  }
  return TString(name.c_str());
}

TSingleInstance::TResult TSingleInstance::Acquire(const TString& folder, const TString& name) {
  Release();
  error_ = TString();
  if (folder.IsEmpty()) {
    error_ = "no folder for the lock";
    return TResult::Failed;
  }
  const TString path = folder + "/" + name + "_MUTEX";
  // A holder removes the file as it ends: a lock taken on a file that was
  // removed meanwhile guards nothing, so it is taken again on the new one.
  int fd = -1;
  for (int attempt = 0; attempt < 5 && fd < 0; ++attempt) {
    const int candidate = open(path.CStr(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (candidate < 0) {
      error_ = TString::Format("cannot open %s: %s", path.CStr(), std::strerror(errno));
      return TResult::Failed;
    }
    if (flock(candidate, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno;
      close(candidate);
      if (reason == EWOULDBLOCK) {
        return TResult::Second;
      }
      error_ = TString::Format("cannot lock %s: %s", path.CStr(), std::strerror(reason));
      return TResult::Failed;
    }
    struct stat held {};
    struct stat named {};
    if (fstat(candidate, &held) == 0 && stat(path.CStr(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd = candidate;
    } else {
      close(candidate);
    }
  }
  if (fd < 0) {
    error_ = TString::Format("%s was replaced while it was being locked", path.CStr());
    return TResult::Failed;
  }
  lockFd_ = fd;
  path_ = path;
  // Listening is a courtesy for later starts: without it they still exit.
  const int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd >= 0) {
    sockaddr_un address;
    const socklen_t length = SocketAddress(name, address);
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        listen(listenFd, 4) == 0) {
      listenFd_ = listenFd;
    } else {
      close(listenFd);
    }
  }
  return TResult::First;
}

TSingleInstance::TResult TSingleInstance::AcquireWithFallback(const TString& dataFolder, const TString& name) {
  const TString preferred = LockFolder(dataFolder);
  const TResult result = Acquire(preferred, name);
  if (result != TResult::Failed || preferred == dataFolder) {
    return result;
  }
  // A runtime folder that is set but cannot be written must not leave the
  // player's files unguarded: the data folder serves as when it is unset.
  const TString first = error_;
  const TResult fallback = Acquire(dataFolder, name);
  if (fallback == TResult::Failed) {
    error_ = first + "; " + error_;
  }
  return fallback;
}

void TSingleInstance::Release() {
  if (listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
  }
  if (lockFd_ >= 0) {
    // Removed while still held, so that no later start finds the file
    // between the two steps and takes a lock on a name that is going away.
    unlink(path_.CStr());
    close(lockFd_);  // closing drops the flock
    lockFd_ = -1;
    path_ = TString();
  }
}

bool TSingleInstance::AskToRaise(const TString& name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_un address;
  const socklen_t length = SocketAddress(name, address);
  // Another user may have taken this user's name: such a listener is not
  // this user's game and hears nothing.
  bool reached = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && PeerIsThisUser(fd);
  if (reached) {
    static const char kRequest[] = "raise\n";
    reached = send(fd, kRequest, sizeof(kRequest) - 1, MSG_NOSIGNAL) > 0;
  }
  close(fd);
  return reached;
}

bool TSingleInstance::PollRaiseRequest() {
  if (listenFd_ < 0) {
    return false;
  }
  bool requested = false;
  for (;;) {
    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      break;
    }
    // The connection is the request; what it says does not matter. Only
    // this user's programs may bring the game forward.
    requested = PeerIsThisUser(client) || requested;
    close(client);
  }
  return requested;
}

}  // namespace RE50
