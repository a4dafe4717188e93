// Seeded mutation loops over the engine string's ways in from outside: bytes
// become strings and are searched, cut and changed; texts become Format
// templates.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/base/engine_string.h"
#include "core/base/format_values.h"
#include "tests/support/mutation_loop.h"

namespace RE50 {
namespace {

const std::string kCorpus = RE50_TEST_CORPUS;

// The record's counts agree with its bytes.
void ExpectConsistent(const TString& text) {
  ASSERT_EQ(static_cast<size_t>(text.ByteLength()), std::strlen(text.CStr()));
  ASSERT_EQ(text.Length(), Utf8CharCount(text.CStr()));
}

TEST(StringMutationTest, OutsideBytesKeepEveryOperationInsideTheText) {
  std::mt19937 random(103);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  RunMutationLoop(kCorpus + "/strings", 6000, 103, [&](const std::string& input) {
    TString text = TString::FromBytes(input.data(), input.size());
    ExpectConsistent(text);
    const int32_t length = text.Length();
    const TString piece = text.Substring(pick(-3, length + 2), pick(-1, 3));
    const TString other = TString::FromBytes(input.data(), input.size() / 2);
    const uint32_t flags = static_cast<uint32_t>(pick(0, 31));
    for (int32_t index : {pick(-length - 2, length + 2), TString::kDefaultIndex}) {
      text.CharAt(index);
      text.Find(text.CharAt(0), flags, index);
      text.FindString(piece, flags, index);
      text.FindFirstOf(piece, index);
      text.FindFirstNotOf(piece, index);
      text.ToInt(index);
      text.ToFloat(index);
    }
    TString changed = text;
    changed.Replace(piece, other, flags, pick(-4, length + 1));
    ExpectConsistent(changed);
    changed.Insert(pick(-length, length + 1), piece);
    changed.Erase(pick(-length, length), pick(-1, 4));
    changed.AppendChar(static_cast<uint32_t>(pick(0, 0x110000)));
    changed.ToLower();
    ExpectConsistent(changed);
    ExpectConsistent(text + changed);
    text.Compare(changed, flags);
  });
}

TEST(FormatMutationTest, AnyTemplateGivesABoundedTextOfItsValues) {
  RunMutationLoop(kCorpus + "/format", 6000, 106, [&](const std::string& input) {
    const TString format = TString::FromBytes(input.data(), input.size());
    const TString text = FormatValues(format, 42, -1.5, TString("text"), "c", true, static_cast<void*>(nullptr),
                                      3.25f, static_cast<long long>(-1) << 40, 'x');
    ExpectConsistent(text);
    // Every spec gives at most a capped width of text, or a value's own.
    EXPECT_LE(text.ByteLength(), (format.ByteLength() + 1) * (kMaxFormatWidth + 64)) << input;
  });
}

}  // namespace
}  // namespace RE50
