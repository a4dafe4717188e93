#include "core/base/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <vector>

namespace RE50 {
namespace {

std::vector<uint32_t> Draw(TRandom& generator, int count) {
  std::vector<uint32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(generator.Next());
  return values;
}

TEST(RandomTest, InitGenrandIsTheReferenceGenerator) {
  TRandom generator;
  generator.InitGenrand(5489);
  EXPECT_EQ(3499211612u, generator.Next());

  // More than one block of 624 words, so the regeneration is covered too.
  for (uint32_t seed : {0u, 5489u, 19650218u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    std::mt19937 reference(seed);
    generator.InitGenrand(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(reference(), generator.Next()) << "draw " << i;
  }
}

TEST(RandomTest, InitByArrayMatchesTheReferenceOutputs) {
  struct Case {
    const char* name;
    std::vector<uint32_t> key;
    std::vector<uint32_t> first;
  };
  const Case cases[] = {
      // The reference implementation's own test key.
      {"reference key", {0x123, 0x234, 0x345, 0x456},
       {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u}},
      // Longer than the state: the mixing runs once per key word.
      {"long key", std::vector<uint32_t>(700, 7u), {2946639656u, 1628736046u, 2772354659u}},
      // An empty key acts as the single word 0.
      {"empty key", {}, {3626764237u, 1654615998u, 3255389356u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRandom generator;
    generator.InitByArray(c.key.data(), static_cast<int>(c.key.size()));
    const std::vector<uint32_t> drawn = Draw(generator, static_cast<int>(c.first.size()));
    EXPECT_EQ(c.first, drawn);
  }

  TRandom zeroWord;
  const uint32_t zero = 0;
  zeroWord.InitByArray(&zero, 1);
  TRandom nullKey;
  nullKey.InitByArray(nullptr, 0);
  EXPECT_EQ(Draw(zeroWord, 700), Draw(nullKey, 700));

  // A key longer than the state still changes the outcome with its tail.
  std::vector<uint32_t> keyA(700, 7u), keyB(700, 7u);
  keyB.back() = 8u;
  TRandom a, b;
  a.InitByArray(keyA.data(), 700);
  b.InitByArray(keyB.data(), 700);
  EXPECT_NE(Draw(a, 10), Draw(b, 10));
}

TEST(RandomTest, DefaultGeneratorsShareOneFixedSequence) {
  TRandom first;
  TRandom second;
  EXPECT_EQ(Draw(first, 1000), Draw(second, 1000));

  TRandom fresh;
  EXPECT_EQ((std::vector<uint32_t>{3734551226u, 2527198112u, 2434004870u, 2988870278u, 16261114u}),
            Draw(fresh, 5));

  const uint32_t key[4] = {0xd4c4cf4bu, 0x3e2019a7u, 0xe6489797u, 0x5746fcb5u};
  TRandom reseeded;
  reseeded.InitGenrand(1);
  reseeded.Next();
  reseeded.InitByArray(key, 4);
  TRandom defaulted;
  EXPECT_EQ(Draw(defaulted, 700), Draw(reseeded, 700));
}

TEST(RandomTest, NextDoubleUsesFiftyThreeBitsFromTwoDraws) {
  TRandom generator;
  EXPECT_DOUBLE_EQ(0.869517964038321, generator.NextDouble());
  EXPECT_DOUBLE_EQ(0.5667109243266328, generator.NextDouble());
  EXPECT_DOUBLE_EQ(0.0037860845085493366, generator.NextDouble());

  TRandom doubles;
  TRandom words;
  bool sawLowBits = false;
  for (int i = 0; i < 10000; ++i) {
    const double d = doubles.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
    const uint64_t a = words.Next() >> 5;
    const uint64_t b = words.Next() >> 6;
    const uint64_t bits = (a << 26) | b;
    ASSERT_EQ(static_cast<double>(bits) / 9007199254740992.0, d);
    // A double built from one 32-bit draw would never set the low 21 bits.
    if ((bits & 0x1FFFFF) != 0) sawLowBits = true;
  }
  EXPECT_TRUE(sawLowBits);
}

TEST(RandomTest, RandomRange) {
  TRandom generator;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(3, RandomRange(generator, 3, 3));

  struct Case {
    int low;
    int high;
  };
  for (const Case c : {Case{1, 6}, Case{-5, 5}, Case{0, 1}}) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      const int value = RandomRange(generator, c.low, c.high);
      ASSERT_GE(value, c.low);
      ASSERT_LE(value, c.high);
      seen.insert(value);
    }
    EXPECT_EQ(static_cast<size_t>(c.high - c.low + 1), seen.size());
  }

  // The widest range does not overflow on the way.
  bool sawNegative = false, sawPositive = false;
  for (int i = 0; i < 200; ++i) {
    const int value = RandomRange(generator, INT_MIN, INT_MAX);
    sawNegative |= value < 0;
    sawPositive |= value > 0;
  }
  EXPECT_TRUE(sawNegative);
  EXPECT_TRUE(sawPositive);

  // The pick is low + trunc(NextDouble * count), from the same stream.
  TRandom picks;
  TRandom doubles;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(10 + static_cast<int>(doubles.NextDouble() * 7), RandomRange(picks, 10, 16));
  }
}

}  // namespace
}  // namespace RE50
