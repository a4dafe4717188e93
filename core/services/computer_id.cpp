#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "core/services/engine_services.h"

namespace RE50 {

namespace {

constexpr size_t kIdBytes = 8;

// The hardware address of the non-loopback interface with the lowest index
// that has one (its first 6 bytes; the rest stay 0). False when none has.
bool ReadHardwareAddress(uint8_t out[kIdBytes]) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    return false;
  }
  int bestIndex = 0;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK)) {
      continue;
    }
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    const size_t length = std::min<size_t>(link->sll_halen, kIdBytes);
    if (length == 0 || std::all_of(link->sll_addr, link->sll_addr + length, [](uint8_t b) { return b == 0; })) {
      continue;
    }
    if (bestIndex == 0 || link->sll_ifindex < bestIndex) {
      bestIndex = link->sll_ifindex;
      std::memset(out, 0, kIdBytes);
      std::memcpy(out, link->sll_addr, length);
    }
  }
  freeifaddrs(list);
  return bestIndex != 0;
}

}  // namespace

TString GetComputerId() {
  uint8_t bytes[kIdBytes] = {};
  if (!ReadHardwareAddress(bytes)) {
    // No network card: a random identifier, new on every run.
    uint32_t words[4];
    NewGuid128(words);
    std::memcpy(bytes, words, kIdBytes);
  }
  // The identifier lands in the settings and the log, so the address itself
  // is not shown: its bytes are hashed (FNV-1a, 64 bits), which keeps the
  // text the same for the same machine.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t byte : bytes) {
    hash = (hash ^ byte) * 0x100000001b3ull;
  }
  return TString::Format("%016llx", static_cast<unsigned long long>(hash));
}

}  // namespace RE50
