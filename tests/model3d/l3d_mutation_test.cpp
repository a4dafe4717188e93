// Damaged files: a seeded loop of flipped bytes, cuts, inflated lengths,
// inserted junk and deep chains. Every parse must answer, and a refused file
// must leave nothing behind; run under the sanitizers, this is where a crash
// or an overread would show.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/model3d/l3d_reader.h"
#include "tests/model3d/wire_bytes.h"
#include "tools/l3d_dump/l3d_samples.h"
#include "tools/l3d_dump/l3d_printer.h"

namespace RE50 {
namespace {

class TMutator {
 public:
  explicit TMutator(uint32_t seed) : m_random(seed) {}

  std::string Mutate(std::string bytes) {
    switch (Below(6)) {
      case 0: {
        const size_t flips = 1 + Below(4);
        for (size_t i = 0; i < flips && !bytes.empty(); ++i) {
          bytes[Below(bytes.size())] ^= static_cast<char>(1 + Below(255));
        }
        break;
      }
      case 1:
        bytes.resize(Below(bytes.size() + 1));
        break;
      case 2: {
        // A length (or any varint) made huge or slightly too long.
        static const uint64_t kLengths[] = {0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFFull, 67108864, 1u << 20, 200};
        const size_t at = Below(bytes.size() + 1);
        const size_t cut = std::min<size_t>(bytes.size() - at, 1 + Below(2));
        bytes.replace(at, cut, Varint(kLengths[Below(std::size(kLengths))]));
        break;
      }
      case 3: {
        std::string junk(1 + Below(16), '\0');
        for (char& c : junk) c = static_cast<char>(Below(256));
        bytes.insert(Below(bytes.size() + 1), junk);
        break;
      }
      case 4: {
        // Unknown groups opened (and maybe closed) deep inside the file.
        const size_t levels = 1 + Below(3000);
        std::string chain;
        for (size_t i = 0; i < levels; ++i) chain += Tag(static_cast<uint32_t>(1 + Below(20)), kWireStartGroup);
        if (Below(2) == 0) {
          for (size_t i = 0; i < levels; ++i) chain += Tag(1, kWireEndGroup);
        }
        bytes.insert(Below(bytes.size() + 1), chain);
        break;
      }
      default: {
        // Nested length records: each claims to hold the rest of the file.
        const size_t levels = 1 + Below(200);
        for (size_t i = 0; i < levels; ++i) bytes = LengthField(static_cast<uint32_t>(1 + Below(7)), bytes);
        break;
      }
    }
    return bytes;
  }

 private:
  size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

  std::mt19937 m_random;
};

TEST(L3dMutationTest, DamagedFilesAreAnsweredAndRefusalsLeaveNothing) {
  const std::string box = BuildBoxSample().SerializeAsString();
  const std::string rig = BuildTwoBoneRigSample().SerializeAsString();
  const std::vector<std::string> seeds = {box, rig, box + rig};
  TMutator mutator(20261214);
  int accepted = 0;
  int refused = 0;
  // One document for every round: each parse must replace what the last left.
  TL3dDocument document;
  for (int round = 0; round < 6000; ++round) {
    std::string bytes = seeds[static_cast<size_t>(round) % seeds.size()];
    // Some rounds stack mutations on mutations.
    for (int step = 0; step <= round % 3; ++step) {
      bytes = mutator.Mutate(bytes);
    }
    TString reason;
    if (document.Parse(bytes.data(), bytes.size(), &reason)) {
      ++accepted;
      ASSERT_TRUE(document.File().IsInitialized()) << round;
      // What was accepted can be described and, written again, read again.
      EXPECT_FALSE(DescribeL3dFile(document.File()).empty());
      TL3dDocument again;
      const std::string written = document.File().SerializeAsString();
      ASSERT_TRUE(again.Parse(written.data(), written.size())) << round;
    } else {
      ++refused;
      ASSERT_FALSE(reason.IsEmpty()) << round;
      ASSERT_EQ(document.File().ByteSizeLong(), 0u) << round;
    }
  }
  // Both sides must be exercised for the loop to mean anything.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace RE50
