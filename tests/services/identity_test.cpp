#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "core/services/engine_services.h"

namespace RE50 {
namespace {

bool IsLowerHex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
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
  bool hasCard = false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", error)) {
    std::string mac;
    if (FILE* file = std::fopen((entry.path() / "address").c_str(), "r")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, file)) {
        mac = line;
      }
      std::fclose(file);
    }
    if (entry.path().filename() != "lo" && mac.find_first_not_of("0:\n") != std::string::npos) {
      hasCard = true;
    }
  }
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
