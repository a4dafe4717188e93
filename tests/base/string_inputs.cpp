/*
 * Fuzzes the engine string type with raw bytes. FeedString builds a string from the input, then
 * runs searches, conversions and edits at positions drawn from a generator seeded by the input's
 * hash. After each batch of edits it checks that the byte and character counts agree with the
 * bytes. FeedFormat uses the input as a format template and applies it to a fixed set of typed
 * values.
 */
#include "tests/base/string_inputs.h"

#include <cstring>
#include <functional>
#include <random>

#include "core/base/engine_string.h"
#include "core/base/format_values.h"

namespace RE50 {
namespace {

// The record's counts agree with its bytes.
bool Consistent(const TString& text) {
  // strlen stops at the first zero byte, so a record that counts an embedded zero also fails.
  return static_cast<size_t>(text.ByteLength()) == std::strlen(text.CStr()) &&
         text.Length() == Utf8CharCount(text.CStr());
}

}  // namespace

bool FeedString(const std::string& input) {
  // The same input always takes the same steps.
  std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>()(input)));
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  TString text = TString::FromBytes(input.data(), input.size());
  bool consistent = Consistent(text);
  const int32_t length = text.Length();
  // Both ranges reach past the ends: for length 5 the start runs from -3 to 7 and the count from
  // -1 to 3.
  const TString piece = text.Substring(pick(-3, length + 2), pick(-1, 3));
  const TString other = TString::FromBytes(input.data(), input.size() / 2);
  const uint32_t flags = static_cast<uint32_t>(pick(0, 31));
  // Two passes: one with a random index that may be negative or past either end, one with the
  // default index.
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
  consistent = consistent && Consistent(changed);
  changed.Insert(pick(-length, length + 1), piece);
  changed.Erase(pick(-length, length), pick(-1, 4));
  // 0x110000 is one past the largest Unicode code point, so an out-of-range value is fed too.
  changed.AppendChar(static_cast<uint32_t>(pick(0, 0x110000)));
  changed.ToLower();
  consistent = consistent && Consistent(changed) && Consistent(text + changed);
  text.Compare(changed, flags);
  return consistent;
}

bool FeedFormat(const std::string& input) {
  const TString format = TString::FromBytes(input.data(), input.size());
  const TString text = FormatValues(format, 42, -1.5, TString("text"), "c", true, static_cast<void*>(nullptr), 3.25f,
                                    static_cast<long long>(-1) << 40, 'x');
  // Every spec gives at most a capped width of text, or a value's own.
  const int64_t bound = static_cast<int64_t>(format.ByteLength() + 1) * (kMaxFormatWidth + 64);
  return Consistent(text) && text.ByteLength() <= bound;
}

}  // namespace RE50
