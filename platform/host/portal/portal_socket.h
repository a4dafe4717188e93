#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace RE50 {

// The game's end of a portal host link, in place of the host's window and
// its WM_USER messages: a connected AF_UNIX SOCK_SEQPACKET socket that the
// host made with socketpair and handed down by number ("-wnd=").
//
// Every record is one 12-byte datagram of three little-endian 32-bit words:
// message (0x0400), wParam, lParam. A thread reads the host's records and
// queues their numbers (wParam); it calls the wake function after each, and
// the main thread takes the numbers with TakeNumbers. Sends never block and
// never raise SIGPIPE: a stalled or gone host just misses the record.
class TPortalSocket {
 public:
  static constexpr uint32_t kMessage = 0x0400;
  static constexpr size_t kRecordBytes = 12;

  TPortalSocket() = default;
  ~TPortalSocket();
  TPortalSocket(const TPortalSocket&) = delete;
  TPortalSocket& operator=(const TPortalSocket&) = delete;

  // Whether the descriptor is an open, connected AF_UNIX SOCK_SEQPACKET
  // socket (0, a closed descriptor, a file or another kind of socket is not).
  static bool IsHostSocket(int descriptor);

  // Takes the descriptor over (closed with this object) when it is a host
  // socket, keeps it from programs the game starts, and starts the reader.
  // The wake function runs on the reader thread. False, and nothing taken,
  // otherwise.
  bool Open(int descriptor, std::function<void()> wake);
  bool IsOpen() const { return descriptor_ >= 0; }
  // Ends the reader, joins it and closes the socket.
  void Close();

  // One record to the host; failures are ignored.
  void Send(uint32_t message, uint32_t wParam, uint32_t lParam);
  // The numbers the host sent since the last call, oldest first.
  std::vector<int32_t> TakeNumbers();

 private:
  void Read();
  // After a read of 0 bytes: true at the end of the stream, false when an
  // empty record was all it was.
  bool IsStreamEnded() const;

  int descriptor_ = -1;
  std::function<void()> wake_;
  std::thread reader_;
  std::mutex mutex_;
  std::deque<int32_t> numbers_;
};

}  // namespace RE50
