/*
 * Reads COLLADA element text as white-space separated words through TWordReader, which stops at
 * the text's terminating zero. Numbers go through std::from_chars, so the locale does not change
 * how they read. Lists are sized from their count first and then filled, so extra words are
 * ignored and missing ones stay 0.
 */
#include "core/model3d/collada/collada_parsers.h"

#include <charconv>
#include <cstring>
#include <string>

#include "core/log/log.h"

namespace RE50 {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Walks the white-space separated words of a text, never past its end.
class TWordReader {
 public:
  // Null text reads as an empty one.
  explicit TWordReader(const char* text) : m_at(text ? text : ""), m_end(m_at + std::strlen(m_at)) {}

  // The next word as [begin, end); false when the text holds no more.
  bool Next(const char*& begin, const char*& end) {
    while (m_at < m_end && IsSpace(*m_at)) ++m_at;
    if (m_at == m_end) return false;
    begin = m_at;
    while (m_at < m_end && !IsSpace(*m_at)) ++m_at;
    end = m_at;
    return true;
  }

 private:
  const char* m_at;
  const char* m_end;
};

// The number at the start of a word; 0 when the word does not begin with one,
// as the C library's conversion gives.
template <class T>
T NumberOf(const char* begin, const char* end) {
  // from_chars rejects a leading '+', so it is skipped: "+2" gives 2. Trailing letters are ignored
  // ("1.5abc" gives 1.5), and a word with no number or an out-of-range one gives 0.
  if (begin < end && *begin == '+') ++begin;
  T value = 0;
  if (std::from_chars(begin, end, value).ec != std::errc()) return 0;
  return value;
}

}  // namespace

bool ColladaCountFits(int64_t count, int64_t valuesLeft, const char* what) {
  if (count >= 0 && count <= valuesLeft) return true;
  LogFormat("ERROR: Collada %s count %s is more than the file can hold.", TString(what),
            TString(std::to_string(count).c_str()));
  return false;
}

bool ParseFloatList(std::vector<float>& list, const char* text, int32_t count, float scale) {
  list.assign(count > 0 ? static_cast<size_t>(count) : 0, 0.0f);
  TWordReader reader(text);
  const char* begin = nullptr;
  const char* end = nullptr;
  // Stops at count or at the last word: count 3, scale 2 and text "1 2" give 2, 4, 0.
  for (size_t i = 0; i < list.size() && reader.Next(begin, end); ++i) list[i] = scale * NumberOf<float>(begin, end);
  return true;
}

bool ParseIntList(std::vector<int32_t>& list, const char* text) {
  list.clear();
  TWordReader reader(text);
  const char* begin = nullptr;
  const char* end = nullptr;
  while (reader.Next(begin, end)) list.push_back(NumberOf<int32_t>(begin, end));
  // Never returns an empty list, so callers can read the first entry.
  if (list.empty()) list.push_back(0);
  return true;
}

bool ParseIntListCounted(std::vector<int32_t>& list, const char* text, int32_t count) {
  ParseIntList(list, text);
  // "5 6 7" with count 2 gives 5, 6; with count 4 it gives 5, 6, 7, 0.
  list.resize(count > 0 ? static_cast<size_t>(count) : 0, 0);
  return true;
}

bool ParseNameList(std::vector<TString>& list, const char* text, int32_t count) {
  list.assign(count > 0 ? static_cast<size_t>(count) : 0, TString());
  TWordReader reader(text);
  const char* begin = nullptr;
  const char* end = nullptr;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!reader.Next(begin, end)) return false;
    list[i] = TString(std::string(begin, end).c_str());
  }
  return true;
}

TMat4 ParseMatrix(const char* text, float scale) {
  std::vector<float> values;
  ParseFloatList(values, text, 16, 1.0f);
  // The values are read unscaled; ColladaRowMatrix scales only the translation.
  return ColladaRowMatrix([&values](int i) { return values[static_cast<size_t>(i)]; }, scale);
}

}  // namespace RE50
