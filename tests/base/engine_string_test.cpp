/*
 * Tests TString, the engine's UTF-8 string, and its free helpers for encoding, decoding, counting
 * and classifying characters. Most tests are tables of inputs and expected results. The larger
 * ones run random operations against independent models over code points: DecodeAll and CodePoints
 * turn a string back into code points, and TReplaceModel replays Replace one match at a time. Two
 * tests start threads to check shared records. One test points the log at a scratch folder and
 * resets it to an empty directory before it ends.
 */
#include "core/base/engine_string.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/base/thread_index.h"
#include "core/log/log.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

// Single characters used by the tests, each held as the UTF-8 bytes of the code point named in its
// trailing comment.
const char kEuro[] = "\xE2\x82\xAC";       // U+20AC
const char kUUmlaut[] = "\xC3\xBC";        // ü
const char kEAcute[] = "\xC3\xA9";         // é
const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

// An independent decoder for the checks: code points of well-formed UTF-8
// (surrogates allowed, as the encoder writes them), or false.
bool DecodeAll(const std::string& bytes, std::vector<uint32_t>* out) {
  // On a false return, out keeps the points decoded before the bad sequence, so callers compare
  // the whole vector and do not rely on a partial one.
  out->clear();
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t length;
    uint32_t value;
    uint32_t minimum;
    // The lead byte gives the sequence length, its payload bits and the smallest value allowed at
    // that length. For example, kEuro starts with 0xE2, so length is 3 and value is 0x02. The two
    // continuation bytes then give 0x82 and finally 0x20AC.
    if (lead < 0x80) {
      length = 1, value = lead, minimum = 0;
    } else if (lead >= 0xC0 && lead < 0xE0) {
      length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
      length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    // A lead byte that promises more bytes than remain makes the text malformed; the loop never
    // reads past the end.
    if (i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[i + k]);
      if ((byte & 0xC0) != 0x80) return false;
      value = (value << 6) | (byte & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Values above
    // U+10FFFF and any zero byte are refused as well. Surrogates in D800 to DFFF pass on purpose.
    if (value < minimum || value > 0x10FFFF || value == 0) return false;
    out->push_back(value);
    i += length;
  }
  return true;
}

// Reads exactly ByteLength bytes from CStr, so a stored length that disagrees with the text fails
// the check. EXPECT_TRUE lets the test go on, and the partial vector then shows up as a model
// mismatch.
std::vector<uint32_t> CodePoints(const TString& s) {
  std::vector<uint32_t> points;
  EXPECT_TRUE(DecodeAll(std::string(s.CStr(), static_cast<size_t>(s.ByteLength())), &points))
      << "not well-formed: " << s.CStr();
  return points;
}

// A default-constructed string and one built from "" must act alike in every query. A null pointer
// is accepted and treated as the empty text.
TEST(TStringTest, EmptyStringsWithAndWithoutRecord) {
  const TString none;
  const TString empty("");
  EXPECT_STREQ(none.CStr(), "");
  EXPECT_STREQ(empty.CStr(), "");
  EXPECT_EQ(none.Length(), 0);
  EXPECT_EQ(empty.Length(), 0);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(none.Compare(empty), 0);
  EXPECT_EQ(empty.Compare(none), 0);
  EXPECT_TRUE(none.Equals(empty));
  EXPECT_TRUE(none == empty);
  const TString fromNull(static_cast<const char*>(nullptr));
  EXPECT_STREQ(fromNull.CStr(), "");
  EXPECT_EQ(fromNull.Length(), 0);
}

// Length counts code points and ByteLength counts bytes. A negative CharAt index counts from the
// end and is clamped at 0: for "ab", -1 gives 'b' and -5 gives max(0, -5 + 2) = 0, so 'a'. Any
// index at or past the end returns 0.
TEST(TStringTest, CountsCharactersNotBytes) {
  const TString euro(kEuro);
  EXPECT_EQ(euro.Length(), 1);
  EXPECT_EQ(euro.ByteLength(), 3);
  EXPECT_EQ(euro.CharAt(0), 0x20ACu);
  EXPECT_FALSE(euro.IsAscii());
  EXPECT_TRUE(TString("abc").IsAscii());
  EXPECT_TRUE(TString().IsAscii());

  const TString ab("ab");
  EXPECT_EQ(ab.CharAt(-1), static_cast<uint32_t>('b'));
  EXPECT_EQ(ab.CharAt(2), 0u);
  EXPECT_EQ(ab.CharAt(-5), static_cast<uint32_t>('a'));
  EXPECT_EQ(TString().CharAt(0), 0u);
}

// FromChar and AppendChar write nothing for the values that Utf8Encode refuses: 0xFEFF, zero and
// anything above 0x10FFFF. U+1F600 takes four bytes, so "ab" plus it is 3 characters in 2 + 4 = 6
// bytes.
TEST(TStringTest, FromCharAndAppendCharSkipWhatTheEncoderRefuses) {
  EXPECT_TRUE(TString::FromChar(0xFEFF).IsEmpty());
  EXPECT_TRUE(TString::FromChar(0x110000).IsEmpty());
  EXPECT_TRUE(TString::FromChar(0).IsEmpty());
  const TString euro = TString::FromChar(0x20AC);
  EXPECT_STREQ(euro.CStr(), kEuro);
  EXPECT_EQ(euro.Length(), 1);

  TString s("ab");
  s.AppendChar(0xFEFF);
  s.AppendChar(0);
  EXPECT_STREQ(s.CStr(), "ab");
  EXPECT_EQ(s.Length(), 2);
  s.AppendChar(0x1F600);
  EXPECT_EQ(s.Length(), 3);
  EXPECT_EQ(s.ByteLength(), 6);
  EXPECT_EQ(s.CharAt(2), 0x1F600u);
  EXPECT_STREQ((TString("x") + static_cast<uint32_t>('y')).CStr(), "xy");
}

// An empty bytes entry means the encoder returns length 0. That holds for FEFF, FFFE, FFFF and
// 0x110000, while the surrogate D800 is still written as three bytes. The decode check runs only
// when something was written.
TEST(TStringTest, Utf8EncodeTable) {
  struct Case {
    uint32_t codePoint;
    const char* bytes;
  };
  const Case cases[] = {
      {0x41, "A"},         {0xFC, "\xC3\xBC"},       {0x20AC, kEuro},
      {0xFEFF, ""},        {0xFFFE, ""},             {0xFFFF, ""},
      {0xD800, "\xED\xA0\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}, {0x110000, ""},
  };
  for (const Case& c : cases) {
    // Four bytes is the longest sequence. Utf8Encode writes no terminator, so the result is built
    // from out and the returned length.
    char out[4] = {};
    const int length = Utf8Encode(c.codePoint, out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.bytes) << std::hex << c.codePoint;
    if (length > 0) {
      EXPECT_EQ(Utf8Decode(c.bytes), c.codePoint);
    }
  }
}

// Every helper must stop at the zero byte even when a lead byte promises
// more; exact-size heap buffers let the address sanitizer catch a step past.
TEST(TStringTest, Utf8HelpersStayInsideCutShortText) {
  // chars is what Utf8CharCount reports. bytesOfTwo is the byte span of the first two characters,
  // clipped at the terminator. For "a\xE2\x82", 'a' counts 1 and the cut-short E2 82 counts as one
  // more character, giving 2 characters over 3 bytes.
  struct Case {
    std::string bytes;  // without terminator
    int32_t chars;
    int32_t bytesOfTwo;
  };
  const Case cases[] = {
      {"\xF0", 1, 1}, {"a\xE2\x82", 2, 3}, {"\xC3", 1, 1}, {"\x80\x80", 2, 2}, {"ab", 2, 2},
  };
  for (const Case& c : cases) {
    // The buffer holds the text and its zero byte and nothing more, so any read past the
    // terminator lands outside the allocation.
    std::unique_ptr<char[]> buffer(new char[c.bytes.size() + 1]);
    std::memcpy(buffer.get(), c.bytes.c_str(), c.bytes.size() + 1);
    EXPECT_EQ(Utf8CharCount(buffer.get()), c.chars);
    EXPECT_EQ(Utf8ByteCount(buffer.get(), 2), c.bytesOfTwo);
    (void)Utf8Decode(buffer.get());
    (void)Utf8Decode(buffer.get() + c.bytes.size() - 1);
  }
  // A stray continuation byte, a lead byte followed by ASCII, and the empty text all decode to 0.
  EXPECT_EQ(Utf8Decode("\x80"), 0u);
  EXPECT_EQ(Utf8Decode("\xC3" "A"), 0u);
  EXPECT_EQ(Utf8Decode(""), 0u);
}

// Text from outside is cleaned: each malformed sequence becomes U+FFFD.
TEST(TStringTest, MalformedBytesBecomeReplacementCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The cases show how much each replacement covers. A valid prefix cut short, such as F0 9F 98 or
  // E2 82 before 'A', becomes one U+FFFD. A bad lead byte, an overlong form or a value above
  // U+10FFFF is replaced byte by byte: C0 80 gives two, F4 90 80 80 gives four.
  const std::string r = kReplacement;
  const Case cases[] = {
      {"abc", "abc"},
      {"a\x80" "b", "a" + r + "b"},
      {"\xF0\x9F\x98", r},             // a 4-byte character cut short
      {"\xE2\x82" "A", r + "A"},       // lead and one continuation, then ASCII
      {"\xC0\x80", r + r},             // overlong zero
      {"\xFF\xFE", r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"x\xED\xA0\x80", "x\xED\xA0\x80"},   // a surrogate, as the encoder writes it
      {std::string("ab\0cd", 5), "ab"},     // the text ends at a zero byte
  };
  for (const Case& c : cases) {
    const TString fromBytes = TString::FromBytes(c.in.data(), c.in.size());
    EXPECT_EQ(std::string(fromBytes.CStr()), c.out);
    EXPECT_EQ(fromBytes.ByteLength(), static_cast<int32_t>(c.out.size()));
    EXPECT_EQ(fromBytes.Length(), Utf8CharCount(c.out.c_str()));
    // c_str() stops at the first zero byte. A string built from that C text must come out exactly
    // as FromBytes cleans the same bytes.
    const std::string terminated = c.in.c_str();
    const TString fromText(terminated.c_str());
    EXPECT_EQ(std::string(fromText.CStr()), std::string(TString::FromBytes(terminated.data(), terminated.size()).CStr()));
  }
  // A walk backward from the end of a text that began with stray
  // continuation bytes stays inside the buffer.
  TString s = TString::FromBytes("\x80\x80" "abc", 5);
  EXPECT_EQ(s.CharAt(4), static_cast<uint32_t>('c'));
  EXPECT_EQ(s.CharAt(0), 0xFFFDu);
  EXPECT_EQ(s.CharAt(1), 0xFFFDu);
  EXPECT_EQ(s.Find(0xFFFD, kBackward), 1);
}

// Indices are in characters, not bytes. With kAfterMatch the result is the index just past the
// match, 4 + 1 = 5. kAnchored tests only the start position. A forward start at or past the end
// fails, a backward start of 9 is clamped to the last character, and -2 on "abc" starts at 1.
TEST(TStringTest, FindCharacter) {
  struct Case {
    const char* text;
    uint32_t sought;
    uint32_t flags;
    int32_t start;
    int32_t expected;
  };
  const Case cases[] = {
      {"C:\\a\\b.dll", '\\', kBackward, TString::kDefaultIndex, 4},
      {"C:/a/b.dll", '\\', kBackward, TString::kDefaultIndex, -1},
      {"C:\\a\\b.dll", '\\', 0, TString::kDefaultIndex, 2},
      {"C:\\a\\b.dll", '\\', kAfterMatch, 3, 5},
      {"abcA", 'A', 0, 0, 3},
      {"abcA", 'A', kCaseInsensitive, 0, 0},
      {"abc", 'b', kAnchored, 0, -1},
      {"abc", 'b', kAnchored, 1, 1},
      {"abc", 'a', 0, 3, -1},
      {"abc", 'c', kBackward, 9, 2},
      {"abc", 'a', kBackward, -2, 0},
      {"a\xE2\x82\xAC" "b", 0x20AC, 0, 0, 1},
      {"", 'a', 0, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TString(c.text).Find(c.sought, c.flags, c.start), c.expected)
        << c.text << " " << c.sought << " flags " << c.flags << " start " << c.start;
  }
  EXPECT_EQ(TString().Find('a'), -1);
}

// kAfterMatch adds the needle length: "ab" found at 2 in "xxab" gives 4. Case folding covers ASCII
// only, so the two-byte Ü never matches ü. A backward start is the latest position a match may
// begin at, so start 1 in "abab" finds 0. An empty needle matches at the start.
TEST(TStringTest, FindString) {
  struct Case {
    const char* text;
    const char* needle;
    uint32_t flags;
    int32_t start;
    int32_t expected;
  };
  const Case cases[] = {
      {"xxab", "ab", kAfterMatch, TString::kDefaultIndex, 4},
      {"xab", "ab", kAnchored, 1, 1},
      {"xab", "ab", kAnchored, 0, -1},
      {"xab", "AB", kCaseInsensitive, TString::kDefaultIndex, 1},
      {"xab", "AB", 0, TString::kDefaultIndex, -1},
      {"x\xC3\xBC", "\xC3\x9C", kCaseInsensitive, TString::kDefaultIndex, -1},  // Ü is not folded
      {"abab", "ab", kBackward, TString::kDefaultIndex, 2},
      {"abab", "ab", kBackward, 1, 0},
      {"abab", "ab", 0, 1, 2},
      {"abab", "ab", 0, 3, -1},
      {"\xE2\x82\xAC" "ab\xE2\x82\xAC" "ab", "ab", 0, 2, 4},
      {"\xE2\x82\xAC" "ab", "ab", kAfterMatch, 0, 3},
      {"abc", "", 0, 1, 1},
      {"abc", "abcd", 0, 0, -1},
      {"abc", "bcd", kBackward, TString::kDefaultIndex, -1},
      {"", "a", 0, 0, -1},
      {"aXbXc", "xB", kCaseInsensitive | kBackward, TString::kDefaultIndex, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TString(c.text).FindString(c.needle, c.flags, c.start), c.expected)
        << c.text << " / " << c.needle << " flags " << c.flags << " start " << c.start;
  }
}

TEST(TStringTest, FindFirstOfAndNotOf) {
  // The text is two spaces, 'a', 'b' and a euro sign: five characters. Set members are compared as
  // code points, so the three-byte euro matches at index 4. An empty set finds nothing, while
  // FindFirstNotOf with an empty set returns the start itself, and -2 resolves to 5 - 2 = 3.
  const TString text("  ab\xE2\x82\xAC");
  EXPECT_EQ(text.FindFirstOf("ba"), 2);
  EXPECT_EQ(text.FindFirstOf(kEuro), 4);
  EXPECT_EQ(text.FindFirstOf("z"), -1);
  EXPECT_EQ(text.FindFirstOf(""), -1);
  EXPECT_EQ(text.FindFirstOf("a", 5), -1);
  EXPECT_EQ(text.FindFirstNotOf(" "), 2);
  EXPECT_EQ(text.FindFirstNotOf(" ab"), 4);
  EXPECT_EQ(text.FindFirstNotOf(" ab\xE2\x82\xAC"), -1);
  EXPECT_EQ(text.FindFirstNotOf("", 3), 3);
  EXPECT_EQ(text.FindFirstNotOf(" ", -2), 3);
  EXPECT_EQ(TString().FindFirstNotOf(""), -1);
}

// Without kAll only the first match is replaced; with kBackward it is the last one ("abab" becomes
// "abx"). Searching resumes after the inserted text, so "a" to "aa" on "aaa" ends at six letters
// instead of rescanning its own output. With kAnchored and start 1, only a match at index 1
// counts.
TEST(TStringTest, Replace) {
  struct Case {
    const char* text;
    const char* needle;
    const char* replacement;
    uint32_t flags;
    int32_t start;
    const char* expected;
  };
  const Case cases[] = {
      {"100%% sure %%", "%%", "%", kAll, TString::kDefaultIndex, "100% sure %"},
      {"100%% sure %%", "%%", "%", 0, TString::kDefaultIndex, "100% sure %%"},
      {"aaa", "a", "aa", kAll, TString::kDefaultIndex, "aaaaaa"},
      {"abab", "ab", "x", kAll | kBackward, TString::kDefaultIndex, "xx"},
      {"abab", "ab", "x", kBackward, TString::kDefaultIndex, "abx"},
      {"aAa", "A", "b", kAll | kCaseInsensitive, TString::kDefaultIndex, "bbb"},
      {"a\xE2\x82\xAC" "b", kEuro, "EUR", kAll, TString::kDefaultIndex, "aEURb"},
      {"abc", "b", "", kAll, TString::kDefaultIndex, "ac"},
      {"abcb", "b", "x", kAnchored, 1, "axcb"},
      {"abc", "", "-", 0, 1, "a-bc"},
      {"abc", "z", "y", kAll, TString::kDefaultIndex, "abc"},
      {"", "a", "b", kAll, TString::kDefaultIndex, ""},
  };
  for (const Case& c : cases) {
    TString s(c.text);
    s.Replace(c.needle, c.replacement, c.flags, c.start);
    EXPECT_STREQ(s.CStr(), c.expected) << c.text << " / " << c.needle << " flags " << c.flags;
    // Length is checked against a fresh count of the result, so a character count kept across the
    // edit must match.
    EXPECT_EQ(s.Length(), Utf8CharCount(c.expected));
  }
}

// The empty needle matches at every start; "replace all" must still end.
TEST(TStringTest, ReplaceAllWithEmptyNeedleEnds) {
  TString forward("abc");
  forward.Replace("", "-", kAll);
  EXPECT_STREQ(forward.CStr(), "-a-b-c");
  TString backward("abc");
  backward.Replace("", "-", kAll | kBackward);
  EXPECT_STREQ(backward.CStr(), "-a-b-c");
}

// The needle or the replacement may be the string being edited, so both must be read before the
// text changes. In "ab", replacing "a" with the whole "ab" gives "abb".
TEST(TStringTest, ReplaceWithItselfAsNeedle) {
  TString s("abc");
  s.Replace(s, "x");
  EXPECT_STREQ(s.CStr(), "x");
  TString t("ab");
  t.Replace("a", t, kAll);
  EXPECT_STREQ(t.CStr(), "abb");
}

// A character range of 'hello' and the text that an operation on it leaves.
struct RangeCase {
  int32_t index;
  int32_t count;
  const char* expected;
};

// For Substring a count of -1 means "to the end", while any other negative count, like a count of
// 0, gives the empty text. An index equal to the length is also empty. The mixed case cuts by
// characters: one byte, then two, then three.
TEST(TStringTest, Substring) {
  const RangeCase cases[] = {
      {2, -1, "llo"}, {2, 10, "llo"}, {-2, 1, "l"}, {5, 1, ""}, {1, 0, ""},
      {0, 5, "hello"}, {-9, 2, "he"}, {1, -3, ""},
  };
  const TString hello("hello");
  for (const RangeCase& c : cases) {
    EXPECT_STREQ(hello.Substring(c.index, c.count).CStr(), c.expected) << c.index << "," << c.count;
  }
  const TString mixed("a\xC3\xBC\xE2\x82\xAC" "b");
  const TString middle = mixed.Substring(1, 2);
  EXPECT_EQ(std::string(middle.CStr()), std::string(kUUmlaut) + kEuro);
  EXPECT_EQ(middle.Length(), 2);
  EXPECT_TRUE(TString().Substring(0, 3).IsEmpty());
}

// In Erase any negative count removes everything from the index on, and an index past the end
// changes nothing. After the two-byte ü is removed, CharAt(2) must find 'b' at its new byte
// position.
TEST(TStringTest, Erase) {
  const RangeCase cases[] = {
      {1, -1, "h"}, {-1, 1, "hell"}, {9, 1, "hello"}, {1, 2, "hlo"}, {0, 5, ""}, {-9, 1, "ello"}, {2, 0, "hello"},
  };
  for (const RangeCase& c : cases) {
    TString s("hello");
    s.Erase(c.index, c.count);
    EXPECT_STREQ(s.CStr(), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(s.Length(), static_cast<int32_t>(std::strlen(c.expected)));
  }
  TString mixed("a\xC3\xBC\xE2\x82\xAC" "b");
  mixed.Erase(1, 1);
  EXPECT_EQ(std::string(mixed.CStr()), std::string("a") + kEuro + "b");
  EXPECT_EQ(mixed.CharAt(2), static_cast<uint32_t>('b'));
}

// An index past the end appends, and -1 inserts before the last character. Inserting into an empty
// string places the text at 0. Inserting a string into itself must copy the old bytes first: "ab"
// with "ab" at 1 becomes "aabb".
TEST(TStringTest, Insert) {
  struct Case {
    int32_t index;
    const char* inserted;
    const char* expected;
    int32_t length;
  };
  const Case cases[] = {
      {0, "x", "xab", 3}, {5, "x", "abx", 3}, {1, kUUmlaut, "a\xC3\xBC" "b", 3}, {-1, "x", "axb", 3}, {1, "", "ab", 2},
  };
  for (const Case& c : cases) {
    TString s("ab");
    s.Insert(c.index, c.inserted);
    EXPECT_STREQ(s.CStr(), c.expected);
    EXPECT_EQ(s.Length(), c.length);
  }
  TString none;
  none.Insert(3, "z");
  EXPECT_STREQ(none.CStr(), "z");
  TString self("ab");
  self.Insert(1, self);
  EXPECT_STREQ(self.CStr(), "aabb");
}

TEST(TStringTest, NumberConversions) {
  // The argument is the character index where parsing begins. An index past the end gives 0, -2 on
  // "a12" resolves to 1, and after the three-byte euro the digits start at character 1. A value
  // too large for int32 is clamped to INT32_MAX.
  EXPECT_EQ(TString("a12").ToInt(1), 12);
  EXPECT_EQ(TString("a12").ToInt(7), 0);
  EXPECT_EQ(TString("a12").ToInt(-2), 12);
  EXPECT_FLOAT_EQ(TString("2.5x").ToFloat(0), 2.5f);
  EXPECT_EQ(TString("ff").ToULong(0, 16), 255ul);
  EXPECT_EQ(TString().ToInt(0), 0);
  EXPECT_EQ(TString("").ToInt(0), 0);
  EXPECT_EQ(TString("99999999999").ToInt(0), INT32_MAX);
  EXPECT_EQ(TString("\xE2\x82\xAC" "42").ToInt(1), 42);
}

TEST(TStringTest, ByteWiseComparison) {
  // Comparison uses byte values: 'a' (0x61) is above 'B' (0x42) unless kCaseInsensitive lowers
  // ASCII first. The space (0x20) sorts below é, whose lead byte is 0xC3. A std::map keyed by
  // TString therefore orders "B" before "a" and "b".
  EXPECT_LT(TString("a").Compare("B", kCaseInsensitive), 0);
  EXPECT_GT(TString("a").Compare("B"), 0);
  EXPECT_TRUE(TString("Z") < TString("a"));
  EXPECT_LT(TString("a b").Compare(TString("a") + kEAcute), 0);
  EXPECT_LT(TString("a b").Compare(TString("a") + kEAcute, kCaseInsensitive), 0);
  EXPECT_EQ(TString("ABC").Compare("abc", kCaseInsensitive), 0);
  EXPECT_LT(TString().Compare("x"), 0);
  EXPECT_GT(TString("x").Compare(TString()), 0);
  EXPECT_TRUE(TString("abc") == "abc");
  EXPECT_TRUE("abc" == TString("abc"));
  EXPECT_TRUE(TString("abc") != "abd");
  EXPECT_FALSE(TString("abc").Equals("ab"));

  std::map<TString, int> sorted{{"b", 2}, {"a", 1}, {"B", 0}};
  std::string order;
  for (const auto& [key, value] : sorted) order += key.CStr();
  EXPECT_EQ(order, "Bab");
}

TEST(TStringTest, CharacterHelpers) {
  // IsSpaceChar accepts U+FEFF but not U+00A0. ToLowerChar maps ASCII letters, passes other ASCII
  // through and returns 0 for 0xC4. IsDigitChar accepts only ASCII digits.
  EXPECT_TRUE(IsSpaceChar(' '));
  EXPECT_TRUE(IsSpaceChar('\t'));
  EXPECT_TRUE(IsSpaceChar(0xFEFF));
  EXPECT_FALSE(IsSpaceChar(0xA0));
  EXPECT_FALSE(IsSpaceChar('x'));
  EXPECT_EQ(ToLowerChar('A'), static_cast<uint32_t>('a'));
  EXPECT_EQ(ToLowerChar('1'), static_cast<uint32_t>('1'));
  EXPECT_EQ(ToLowerChar(0xC4), 0u);
  EXPECT_TRUE(IsDigitChar('7'));
  EXPECT_FALSE(IsDigitChar(0x0663));
}

TEST(TStringTest, Format) {
  EXPECT_STREQ(TString::Format("%d", 7).CStr(), "7");
  // A 5000-byte argument checks that long output comes back whole and is counted both in bytes and
  // in characters.
  const std::string big(5000, 'q');
  const TString formatted = TString::Format("<%s>", big.c_str());
  EXPECT_EQ(formatted.ByteLength(), 5002);
  EXPECT_EQ(std::string(formatted.CStr()), "<" + big + ">");
  EXPECT_EQ(formatted.Length(), 5002);
  // Bytes from outside through "%s" are cleaned like any other text.
  EXPECT_EQ(std::string(TString::Format("%s", "a\xFF").CStr()), std::string("a") + kReplacement);
}

// Appending a string to itself must read the old text before it grows. A copy shares the first
// string's record (same CStr pointer), and every edit shown here gives the edited string its own
// record and leaves the other unchanged. ToLower changes only ASCII, so Ü stays. AppendBytes takes
// exactly the given count.
TEST(TStringTest, AppendAndSharing) {
  TString s("ab");
  s.Append(s);
  EXPECT_STREQ(s.CStr(), "abab");
  EXPECT_EQ(s.Length(), 4);

  TString a("shared");
  TString b = a;
  EXPECT_EQ(a.CStr(), b.CStr());  // one record
  b.Append("!");
  EXPECT_STREQ(a.CStr(), "shared");
  EXPECT_STREQ(b.CStr(), "shared!");
  TString c = a;
  c.ToLower();
  c.Erase(0, 1);
  EXPECT_STREQ(a.CStr(), "shared");
  TString d = a;
  d.Replace("s", "S");
  EXPECT_STREQ(a.CStr(), "shared");
  EXPECT_STREQ(d.CStr(), "Shared");

  TString fromNothing;
  fromNothing.Append("x");
  fromNothing.AppendBytes("yz", 1);
  EXPECT_STREQ(fromNothing.CStr(), "xy");
  EXPECT_STREQ(TString::Concat("a", kEuro).CStr(), "a\xE2\x82\xAC");
  EXPECT_EQ(TString::Concat("a", kEuro).Length(), 2);
  EXPECT_STREQ((TString() + TString()).CStr(), "");

  TString lower("MiXeD \xC3\x9C");
  lower.ToLower();
  EXPECT_STREQ(lower.CStr(), "mixed \xC3\x9C");

  TString assigned;
  assigned.AssignCString("abc");
  EXPECT_STREQ(assigned.CStr(), "abc");
  assigned.AssignBytes("defg", 2);
  EXPECT_STREQ(assigned.CStr(), "de");
  assigned = assigned;
  EXPECT_STREQ(assigned.CStr(), "de");
}

TEST(TStringTest, ReserveKeepsTheTextWhateverTheRequest) {
  // The text is 40 bytes. A request below that keeps every byte, and because the record was
  // shared, Reserve gives s a record of its own. After ReserveAtLeast(100), a smaller request
  // keeps the same record, and appending five bytes (45 in all) still fits without a new one.
  TString s("a fairly long text of some forty bytes..");
  TString shared = s;
  s.Reserve(2);  // below the text: must not cut or overrun
  EXPECT_STREQ(s.CStr(), "a fairly long text of some forty bytes..");
  EXPECT_NE(s.CStr(), shared.CStr());
  s.Reserve(0);
  EXPECT_EQ(s.ByteLength(), 40);
  s.ReserveAtLeast(100);
  const char* before = s.CStr();
  s.ReserveAtLeast(50);  // already enough
  EXPECT_EQ(s.CStr(), before);
  s.Append(" more");
  EXPECT_EQ(s.CStr(), before);  // fits without a new record
  TString none;
  none.Reserve(0);
  EXPECT_STREQ(none.CStr(), "");
}

// Sequential reading walks from the cached pair: one step per character,
// forward and backward, with the right answers across multi-byte text.
TEST(TStringTest, SequentialCharAtFollowsTheCache) {
  // 300 characters cycle through one ASCII letter, the two-byte é and a four-byte character from
  // U+1F600 on. Byte offsets therefore differ from indices, and a wrong step count shows up at
  // once.
  std::string bytes;
  std::vector<uint32_t> expected;
  for (int i = 0; i < 300; ++i) {
    const uint32_t cp = (i % 3 == 0) ? 'a' + (i % 26) : (i % 3 == 1 ? 0xE9 : 0x1F600 + (i % 50));
    char out[4];
    bytes.append(out, static_cast<size_t>(Utf8Encode(cp, out)));
    expected.push_back(cp);
  }
  const TString s(bytes.c_str());
  // Forward and then backward, each read is one character from the one before it. The three reads
  // after that jump forward, jump far back and step back by one.
  for (int32_t i = 0; i < s.Length(); ++i) ASSERT_EQ(s.CharAt(i), expected[static_cast<size_t>(i)]) << i;
  for (int32_t i = s.Length() - 1; i >= 0; --i) ASSERT_EQ(s.CharAt(i), expected[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(s.CharAt(150), expected[150]);
  EXPECT_EQ(s.CharAt(20), expected[20]);  // far behind the cache: walks from the start
  EXPECT_EQ(s.CharAt(19), expected[19]);  // just behind: walks back
}

// A string shared with another thread: reading at an index other than 0 on
// the thread that did not create the record first takes a private copy;
// the creating thread's string keeps the record.
TEST(TStringTest, ReadingAcrossThreadsDetaches) {
  // Called first so this thread has its index before the worker takes one; the NE check below
  // depends on the two differing.
  GetCurrentThreadIndex();
  TString workers;
  uint32_t workerIndex = 0;
  std::thread worker([&] {
    workers = TString("abcdef");
    workerIndex = GetCurrentThreadIndex();
  });
  worker.join();
  EXPECT_NE(workerIndex, GetCurrentThreadIndex());

  // mine shares the record that the worker thread created. Reading index 0 leaves it shared,
  // reading index 3 gives mine a private copy with the same text, and workers keeps the original
  // record.
  TString mine = workers;
  const char* record = workers.CStr();
  ASSERT_EQ(mine.CStr(), record);
  EXPECT_EQ(mine.CharAt(0), static_cast<uint32_t>('a'));
  EXPECT_EQ(mine.CStr(), record);  // index 0 leaves the cache alone
  EXPECT_EQ(mine.CharAt(3), static_cast<uint32_t>('d'));
  EXPECT_NE(mine.CStr(), record);
  EXPECT_EQ(workers.CStr(), record);
  EXPECT_STREQ(mine.CStr(), "abcdef");

  // A shared record that this thread created is read in place.
  const TString own("ghijkl");
  const TString copy = own;
  EXPECT_EQ(copy.CharAt(3), static_cast<uint32_t>('j'));
  EXPECT_EQ(copy.CStr(), own.CStr());
}

// Two threads read and copy strings that share records while each keeps to
// its own string objects (run under ThreadSanitizer too).
TEST(TStringTest, ThreadsShareRecordsSafely) {
  // Each of four threads copies the shared original 200 times, reads it, and appends to its copy,
  // which forces that copy off the shared record. Every thread does the same operations in the
  // same order, so all sums must be equal and the original unchanged.
  const TString original("the quick brown fox \xE2\x82\xAC jumps");
  std::vector<std::thread> threads;
  std::vector<int32_t> results(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      int32_t sum = 0;
      for (int i = 0; i < 200; ++i) {
        TString copy = original;
        sum += copy.Length() + static_cast<int32_t>(copy.CharAt(i % 20) & 1) + copy.Find('x') +
               copy.FindString("jumps") + (copy == original ? 1 : 0);
        copy.AppendChar('!');
      }
      results[static_cast<size_t>(t)] = sum;
    });
  }
  for (auto& thread : threads) thread.join();
  for (int32_t result : results) EXPECT_EQ(result, results[0]);
  EXPECT_STREQ(original.CStr(), "the quick brown fox \xE2\x82\xAC jumps");
}

// Random bytes through random operations, checked against a model of code
// points: answers match, text stays well-formed, copies stay unchanged.
TEST(TStringTest, RandomOperationsMatchAModel) {
  // The alphabet mixes valid characters with malformed pieces ("\x80", a lone "\xC3", a cut-short
  // "\xF0\x9F", "\xFF") and a surrogate. The model is therefore taken from the cleaned string
  // through CodePoints, not from the raw bytes. Even rounds build through the C-text constructor
  // and odd rounds through FromBytes.
  std::mt19937 random(20261214);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::string alphabet[] = {"a", "b", "A", "%", "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80",
                                  "\xC3", "\xF0\x9F", "\xFF", "\xED\xA0\x80"};
  auto randomBytes = [&](int maxPieces) {
    std::string bytes;
    for (int n = pick(0, maxPieces); n > 0; --n) bytes += alphabet[pick(0, 11)];
    return bytes;
  };

  for (int round = 0; round < 150; ++round) {
    const std::string bytes = randomBytes(12);
    TString s = (round % 2) ? TString::FromBytes(bytes.data(), bytes.size()) : TString(bytes.c_str());
    std::vector<uint32_t> model = CodePoints(s);
    for (int step = 0; step < 25; ++step) {
      const auto length = static_cast<int32_t>(model.size());
      ASSERT_EQ(s.Length(), length);
      // snapshot shares s's record. Checking it after every step shows that no edit to s reaches a
      // copy.
      const TString snapshot = s;
      const std::vector<uint32_t> snapshotModel = model;
      const std::string otherBytes = randomBytes(3);
      const TString other = TString::FromBytes(otherBytes.data(), otherBytes.size());
      const std::vector<uint32_t> otherModel = CodePoints(other);
      // Indices run two past either end. resolved clamps negatives the way TString does: with
      // length 5, index -7 gives max(0, -2) = 0.
      const int32_t index = pick(-length - 2, length + 2);
      const int32_t resolved = index < 0 ? std::max(0, index + length) : index;
      switch (pick(0, 8)) {
        case 0:
          // An empty string reads 0 at every index, because resolved 0 is not below length 0.
          EXPECT_EQ(s.CharAt(index), index < length && resolved < length ? model[static_cast<size_t>(resolved)] : 0u);
          break;
        case 1: {
          const int32_t count = pick(-1, 4);
          const TString sub = s.Substring(index, count);
          std::vector<uint32_t> expected;
          // Only -1 means "to the end" for Substring; other negative counts and 0 give nothing,
          // and so does a start at or past the end.
          if (resolved < length && count != 0 && count >= -1) {
            const int32_t n = count == -1 ? length - resolved : std::min(count, length - resolved);
            expected.assign(model.begin() + resolved, model.begin() + resolved + n);
          }
          EXPECT_EQ(CodePoints(sub), expected);
          break;
        }
        case 2: {
          const int32_t count = pick(-1, 4);
          s.Erase(index, count);
          if (resolved < length) {
            // Erase, by contrast, takes any negative count or an over-long count as "to the end".
            const int32_t n = (count < 0 || count >= length - resolved) ? length - resolved : count;
            model.erase(model.begin() + resolved, model.begin() + resolved + n);
          }
          break;
        }
        case 3:
          s.Insert(index, other);
          // Insertion past the end appends, so the position is clamped to length.
          model.insert(model.begin() + std::min(resolved, length), otherModel.begin(), otherModel.end());
          break;
        case 4: {
          const uint32_t cp = static_cast<uint32_t>(pick(0, 3)) == 0 ? 0x1F600u : static_cast<uint32_t>(pick(0x20, 0x7E));
          s.AppendChar(cp);
          model.push_back(cp);
          break;
        }
        case 5: {
          const uint32_t sought = otherModel.empty() ? 'a' : otherModel[0];
          int32_t expected = -1;
          for (int32_t i = 0; i < length; ++i) {
            if (model[static_cast<size_t>(i)] == sought) {
              expected = i;
              break;
            }
          }
          EXPECT_EQ(s.Find(sought), expected);
          int32_t expectedBack = -1;
          for (int32_t i = length - 1; i >= 0; --i) {
            if (model[static_cast<size_t>(i)] == sought) {
              expectedBack = i;
              break;
            }
          }
          EXPECT_EQ(s.Find(sought, kBackward), expectedBack);
          break;
        }
        case 6: {
          int32_t expected = -1;
          // An empty needle matches at 0 in a non-empty text, and nothing matches in an empty one.
          if (length > 0) {
            for (int32_t i = 0; i + static_cast<int32_t>(otherModel.size()) <= length; ++i) {
              if (std::equal(otherModel.begin(), otherModel.end(), model.begin() + i)) {
                expected = i;
                break;
              }
            }
          }
          EXPECT_EQ(s.FindString(other), expected);
          break;
        }
        case 7: {
          if (otherModel.empty() || model.empty()) break;
          s.Replace(other, "#", kAll);
          std::vector<uint32_t> replaced;
          // The expected result is a greedy left-to-right pass that replaces matches which do not
          // overlap and never rescans a '#'.
          for (size_t i = 0; i < model.size();) {
            if (i + otherModel.size() <= model.size() &&
                std::equal(otherModel.begin(), otherModel.end(), model.begin() + static_cast<long>(i))) {
              replaced.push_back('#');
              i += otherModel.size();
            } else {
              replaced.push_back(model[i++]);
            }
          }
          model = replaced;
          break;
        }
        case 8:
          // A small reserve, often below the current size, followed by an append must keep every
          // code point.
          s.Reserve(static_cast<uint32_t>(pick(0, 8)));
          s.Append(other);
          model.insert(model.end(), otherModel.begin(), otherModel.end());
          break;
      }
      ASSERT_EQ(CodePoints(s), model);
      ASSERT_EQ(CodePoints(snapshot), snapshotModel);
    }
  }
}

// The replacement step by step as the engine string defines it, over code
// points: search, replace, search again from after the replacement (or
// before the match, backward). The one-pass Replace must agree with it.
struct TReplaceModel {
  using Text = std::vector<uint32_t>;

  // Folds ASCII only, matching the case folding the FindString cases show for TString.
  static uint32_t Lower(uint32_t c) { return c < 128 ? static_cast<uint32_t>(std::tolower(static_cast<int>(c))) : c; }

  // The start is resolved first. The default is 0, or the last character when searching backward.
  // A negative start counts from the end and is clamped at 0. Forward, a start at or past the end
  // fails; backward, it is clamped to the last character. An empty text never matches, not even
  // with an empty needle.
  static int32_t Find(const Text& text, const Text& needle, uint32_t flags, int32_t start) {
    const auto length = static_cast<int32_t>(text.size());
    if (length == 0) return -1;
    const bool backward = (flags & kBackward) != 0;
    int32_t n = start;
    if (n == TString::kDefaultIndex) {
      n = backward ? length - 1 : 0;
    } else if (n < 0) {
      n = std::max(0, n + length);
    }
    if (n >= length) {
      if (!backward) return -1;
      n = length - 1;
    }
    const auto needleLength = static_cast<int32_t>(needle.size());
    auto matchesAt = [&](int32_t at) {
      if (at + needleLength > length) return false;
      for (int32_t i = 0; i < needleLength; ++i) {
        uint32_t a = text[static_cast<size_t>(at + i)];
        uint32_t b = needle[static_cast<size_t>(i)];
        if (flags & kCaseInsensitive) {
          a = Lower(a);
          b = Lower(b);
        }
        if (a != b) return false;
      }
      return true;
    };
    // Forward stops once the needle can no longer fit. Backward tries every position down to 0,
    // and matchesAt rejects the ones where the needle would run past the end. kAnchored allows one
    // try only.
    for (; n >= 0 && (backward || n <= length - needleLength); backward ? --n : ++n) {
      if (matchesAt(n)) return n;
      if (flags & kAnchored) break;
    }
    return -1;
  }

  static void Replace(Text& text, const Text& needle, const Text& put, uint32_t flags, int32_t start) {
    if (text.empty()) return;
    int32_t from = start;
    for (;;) {
      const int32_t match = Find(text, needle, flags, from);
      if (match < 0) return;
      // Without kAll the loop stops after the first replacement. Otherwise it searches again from
      // a position that depends on direction.
      text.erase(text.begin() + match, text.begin() + match + static_cast<int32_t>(needle.size()));
      text.insert(text.begin() + match, put.begin(), put.end());
      if (!(flags & kAll)) return;
      // Backward resumes at match - 1. A needle longer than one character can then match text that
      // reaches into the replacement just written; a match at 0 ends the loop.
      if (flags & kBackward) {
        if (match == 0) return;
        from = match - 1;
      } else {
        // Forward resumes after the inserted text, plus one for an empty needle so it cannot match
        // at the same spot forever. For example, needle "ab" replaced by "x" at 2 resumes at 3.
        from = match + static_cast<int32_t>(put.size()) + (needle.empty() ? 1 : 0);
        if (from >= static_cast<int32_t>(text.size())) return;
      }
    }
  }
};

TEST(TStringTest, ReplaceAgreesWithTheStepByStepModel) {
  // Small alphabets make matches, overlaps and matches reaching into a
  // replacement (backward) frequent.
  const std::vector<uint32_t> alphabet = {'a', 'A', 'b', 0xE9, 0x20AC};
  // Any value below 32 is tried as the flag word, and the starts cover the default, 0, small and
  // negative values and one past any generated text. Texts are built with AppendChar from
  // encodable characters, so their bytes need no cleaning.
  std::mt19937 random(1303);
  auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
  auto randomText = [&](int maxLength) {
    TReplaceModel::Text text(static_cast<size_t>(pick(maxLength + 1)));
    for (uint32_t& c : text) c = alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
    return text;
  };
  auto toString = [](const TReplaceModel::Text& text) {
    TString s("");
    for (uint32_t c : text) s.AppendChar(c);
    return s;
  };
  const int32_t starts[] = {TString::kDefaultIndex, 0, 1, 3, -1, -4, 40};
  for (int round = 0; round < 20000; ++round) {
    TReplaceModel::Text text = randomText(12);
    const TReplaceModel::Text needle = randomText(3);
    const TReplaceModel::Text put = randomText(3);
    const uint32_t flags = static_cast<uint32_t>(pick(32));
    const int32_t start = starts[pick(static_cast<int>(std::size(starts)))];
    TString s = toString(text);
    s.Replace(toString(needle), toString(put), flags, start);
    TReplaceModel::Replace(text, needle, put, flags, start);
    const TString expected = toString(text);
    ASSERT_STREQ(s.CStr(), expected.CStr()) << "round " << round << " flags " << flags << " start " << start;
    ASSERT_EQ(s.Length(), expected.Length());
  }
}

// 2^20 copies of "ab" make 2 MiB. Case-sensitive "A" matches nothing, so the size stays 2 << 20.
// Caseless, each 'a' grows to "xy", giving 3 bytes per pair or 3 << 20. Replacing 'a' with "xy"
// and removing 'b' then leaves only x and y in every mode: 2 << 20 characters.
TEST(TStringTest, ReplaceAllOnALargeTextTakesOnePass) {
  // Replacing in place moved the tail once per match: megabytes of matches
  // never ended.
  std::string text;
  for (int i = 0; i < (1 << 20); ++i) text += "ab";
  for (uint32_t flags : {uint32_t{kAll}, kAll | kBackward, kAll | kCaseInsensitive}) {
    TString s(text.c_str());
    s.Replace("A", "xy", flags);
    const bool caseless = (flags & kCaseInsensitive) != 0;
    ASSERT_EQ(s.ByteLength(), caseless ? 3 << 20 : 2 << 20) << flags;
    EXPECT_EQ(std::string(s.CStr(), 6), caseless ? "xybxyb" : "ababab");
    s.Replace("a", "xy", flags);
    s.Replace("b", "", flags);
    EXPECT_EQ(s.Length(), 2 << 20);
    EXPECT_EQ(std::string(s.CStr()).find_first_not_of("xy"), std::string::npos);
  }
}

TEST(TStringTest, TextsThatWouldPassTheLimitAreRefusedWithALogLine) {
  // The log goes to a scratch folder so the refusal line can be read back from logfile.txt.
  const std::string scratch = MakeScratchFolder("re50-string");
  ASSERT_FALSE(scratch.empty());
  const char* folder = scratch.c_str();
  SetLogDirectory(TString(folder) + "/");
  // A megabyte of matches, each growing by 4 KiB: 4 GiB, refused before
  // anything is made.
  TString big(std::string(1 << 20, 'a').c_str());
  big.Replace("a", TString(std::string(4096, 'b').c_str()), kAll);
  EXPECT_EQ(big.ByteLength(), 1 << 20) << "the string stays as it was";
  EXPECT_EQ(big.CharAt(0), uint32_t{'a'});
  const std::string log = [&] {
    std::ifstream in(std::string(folder) + "/logfile.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  EXPECT_NE(log.find("ERROR: Replace refused a text of 4294967296 bytes"), std::string::npos) << log;
  // An empty directory resets the log so later tests do not write into the folder removed here.
  SetLogDirectory(TString());
  std::filesystem::remove_all(folder);
}

TEST(TStringTest, FormatWidthsAndPrecisionsAreCapped) {
  struct Case {
    const char* format;
    int32_t expectedBytes;
  };
  // The cases show that each field's width and precision are capped by themselves. A width just
  // over 4096, with or without zero flags or a positional argument, yields 4096 bytes. Huge widths
  // or precisions yield kMaxFormatWidth, once per field. A literal "%%" adds one byte beside a
  // capped field.
  const Case cases[] = {
      {"%2147483647d", kMaxFormatWidth},
      {"%1100000000d%1100000000d", 2 * kMaxFormatWidth},
      {"%4096d", 4096},
      {"%4097d", 4096},
      {"%0000000004097d", 4096},
      {"%.99999999d", kMaxFormatWidth},
      {"%1$9999d", 4096},
      {"%%%9999d", 4097},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TString::Format(c.format, 7).ByteLength(), c.expectedBytes) << c.format;
  }
  // The same caps apply to %s and %f, and to left alignment. Small widths are formatted exactly as
  // printf would format them.
  EXPECT_EQ(TString::Format("%-99999s|", "a").ByteLength(), kMaxFormatWidth + 1);
  EXPECT_EQ(TString::Format("%5000.4999f", 1.5).ByteLength(), 2 + kMaxFormatWidth) << "1. and the capped digits";
  EXPECT_EQ(TString::Format("%5d|%-3s|%.2f", 42, "a", 1.0), TString("   42|a  |1.00")) << "small ones stay";
}

}  // namespace
}  // namespace RE50
