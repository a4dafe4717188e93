#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "core/services/engine_services.h"

namespace RE50 {
namespace {

bool IsLowerHex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Whether an interface other than loopback has a hardware address, asked of
// the kernel for this process's own network namespace. (The folders under
// /sys/class/net can show another namespace's interfaces, as in a sandbox
// that cut the network off without mounting sysfs anew.)
bool HasNetworkCard() {
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    return false;
  }
  bool found = false;
  if (struct if_nameindex* names = if_nameindex()) {
    for (const struct if_nameindex* name = names; name->if_index != 0; ++name) {
      ifreq request{};
      std::strncpy(request.ifr_name, name->if_name, IFNAMSIZ - 1);
      if (ioctl(probe, SIOCGIFFLAGS, &request) != 0 || (request.ifr_flags & IFF_LOOPBACK)) {
        continue;
      }
      if (ioctl(probe, SIOCGIFHWADDR, &request) != 0) {
        continue;
      }
      // The identifier reads at most the first 8 address bytes.
      const auto* bytes = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
      found = found || std::any_of(bytes, bytes + 8, [](unsigned char b) { return b != 0; });
    }
    if_freenameindex(names);
  }
  close(probe);
  return found;
}

TEST(Guid, StringIsThirtyTwoLowerHexDigitsOfTheFourWords) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string text = GuidString().CStr();
    ASSERT_EQ(text.size(), 32u);
    EXPECT_TRUE(IsLowerHex(text)) << text;
    // Version 4 is the first digit of the second word, the variant (binary
    // 10) the top bits of the third word's low byte.
    EXPECT_EQ(text[8], '4') << text;
    EXPECT_NE(std::string("89ab").find(text[22]), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(Guid, WordsCarryTheVersionAndVariantBits) {
  for (auto make : {&NewGuid128, &MakeGuid}) {
    uint32_t words[4] = {};
    make(words);
    EXPECT_EQ(words[1] >> 28, 4u);
    EXPECT_EQ(words[2] & 0xC0u, 0x80u);
  }
}

TEST(ComputerId, IsSixteenPrintableCharactersAndStableAcrossCalls) {
  const TString first = GetComputerId();
  ASSERT_EQ(first.ByteLength(), 16);
  EXPECT_TRUE(IsLowerHex(first.CStr())) << first.CStr();
  // Stable only where a network card exists; a machine without one gets a
  // new identifier on every call.
  const bool hasCard = HasNetworkCard();
  if (hasCard) {
    EXPECT_EQ(GetComputerId(), first);
  } else {
    EXPECT_NE(GetComputerId(), first);
  }
}

TEST(ShortPath, IsTheCanonicalPathOfAnExistingPathElseEmpty) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("re50_short_path_" + std::to_string(getpid()));
  fs::create_directories(root / "dir");
  fs::create_symlink(root / "dir", root / "link");
  const std::string canonical = fs::canonical(root / "dir").string();
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {(root / "dir").string(), canonical},
      {(root / "link").string(), canonical},
      {(root / "dir" / ".." / "dir" / ".").string(), canonical},
      {(root / "missing").string(), ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ShortPathOf(c.path.c_str()).CStr(), c.expected.c_str()) << c.path;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace RE50
