#include "platform/host/portal/portal_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/log/log.h"

namespace RE50 {

namespace {

uint32_t ReadWord(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteWord(unsigned char* bytes, uint32_t word) {
  bytes[0] = static_cast<unsigned char>(word);
  bytes[1] = static_cast<unsigned char>(word >> 8);
  bytes[2] = static_cast<unsigned char>(word >> 16);
  bytes[3] = static_cast<unsigned char>(word >> 24);
}

}  // namespace

TPortalSocket::~TPortalSocket() {
  Close();
}

bool TPortalSocket::IsHostSocket(int descriptor) {
  if (descriptor <= 0) {
    return false;
  }
  int type = 0;
  socklen_t typeLength = sizeof(type);
  if (getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_SEQPACKET) {
    return false;
  }
  sockaddr_storage address{};
  socklen_t addressLength = sizeof(address);
  if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0 ||
      address.ss_family != AF_UNIX) {
    return false;
  }
  // Connected: a listening or unconnected socket has no host behind it.
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof(peer);
  return getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
}

bool TPortalSocket::Open(int descriptor, std::function<void()> wake) {
  if (IsOpen() || !IsHostSocket(descriptor)) {
    return false;
  }
  const int flags = fcntl(descriptor, F_GETFD);
  if (flags >= 0) {
    fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
  }
  descriptor_ = descriptor;
  wake_ = std::move(wake);
  reader_ = std::thread([this] { Read(); });
  return true;
}

void TPortalSocket::Close() {
  if (!IsOpen()) {
    return;
  }
  // Ends the reader's wait: its next receive sees the end of the stream.
  shutdown(descriptor_, SHUT_RDWR);
  if (reader_.joinable()) {
    reader_.join();
  }
  close(descriptor_);
  descriptor_ = -1;
  std::lock_guard<std::mutex> lock(mutex_);
  numbers_.clear();
}

void TPortalSocket::Send(uint32_t message, uint32_t wParam, uint32_t lParam) {
  if (!IsOpen()) {
    return;
  }
  unsigned char record[kRecordBytes];
  WriteWord(record, message);
  WriteWord(record + 4, wParam);
  WriteWord(record + 8, lParam);
  // The game goes on whatever the host does: a full queue or a closed peer
  // is no reason to wait or to die.
  (void)send(descriptor_, record, sizeof(record), MSG_DONTWAIT | MSG_NOSIGNAL);
}

std::vector<int32_t> TPortalSocket::TakeNumbers() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int32_t> taken(numbers_.begin(), numbers_.end());
  numbers_.clear();
  return taken;
}

bool TPortalSocket::IsStreamEnded() const {
  // A hung-up or shut-down socket says so at once; one that merely
  // delivered an empty record does not.
  pollfd entry{descriptor_, POLLIN | POLLRDHUP, 0};
  while (poll(&entry, 1, 0) < 0) {
    if (errno != EINTR) {
      return true;
    }
  }
  return (entry.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

void TPortalSocket::Read() {
  bool strayLogged = false;
  for (;;) {
    // One byte more than a record: a longer datagram shows as truncated.
    unsigned char record[kRecordBytes + 1];
    const ssize_t received = recv(descriptor_, record, sizeof(record), MSG_TRUNC);
    if (received < 0 && errno == EINTR) {
      continue;
    }
    if (received < 0 || (received == 0 && IsStreamEnded())) {
      return;  // end of the stream (the host closed its end, or Close) or a failure
    }
    // An empty record also reads as 0 bytes: it is a stray like any other.
    if (static_cast<size_t>(received) != kRecordBytes || ReadWord(record) != kMessage) {
      if (!strayLogged) {
        LogWrite(TString::Format("Portal: ignored a record of %d bytes that is no host message",
                                 static_cast<int32_t>(received)));
        strayLogged = true;
      }
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      numbers_.push_back(static_cast<int32_t>(ReadWord(record + 4)));
    }
    if (wake_) {
      wake_();
    }
  }
}

}  // namespace RE50
