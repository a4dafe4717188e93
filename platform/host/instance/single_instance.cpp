#include "platform/host/instance/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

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

// The socket lives in the abstract namespace (no file to go stale); its
// name must fit the address, so it is a hash of the instance name.
socklen_t SocketAddress(const TString& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  const TString text = TString::Format("re50-%016llx_WNDCLASS",
                                       static_cast<unsigned long long>(Fnv1a(name.CStr())));
  std::memcpy(address.sun_path + 1, text.CStr(), static_cast<size_t>(text.ByteLength()));
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.ByteLength());
}

}  // namespace

TSingleInstance::~TSingleInstance() {
  Release();
}

TString TSingleInstance::DefaultFolder() {
  for (const char* variable : {"XDG_RUNTIME_DIR", "HOME"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') {
      return TString(value);
    }
  }
  return TString("/tmp");
}

TString TSingleInstance::NameFromPath(const TString& path) {
  TString name = path;
  name.ToLower();
  name.Replace("/", "", kAll);
  if (name.ByteLength() > kMaxNameBytes) {
    name = TString::Format("%s%016llx", name.Substring(-64).CStr(),
                           static_cast<unsigned long long>(Fnv1a(path.CStr())));
  }
  return name;
}

TSingleInstance::TResult TSingleInstance::Acquire(const TString& folder, const TString& name) {
  Release();
  const TString path = folder + "/" + name + "_MUTEX";
  const int fd = open(path.CStr(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return TResult::Failed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? TResult::Second : TResult::Failed;
  }
  lockFd_ = fd;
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

void TSingleInstance::Release() {
  if (listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
  }
  if (lockFd_ >= 0) {
    close(lockFd_);  // closing drops the flock
    lockFd_ = -1;
  }
}

bool TSingleInstance::AskToRaise(const TString& name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_un address;
  const socklen_t length = SocketAddress(name, address);
  bool reached = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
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
    // The connection is the request; what it says does not matter.
    requested = true;
    close(client);
  }
  return requested;
}

}  // namespace RE50
