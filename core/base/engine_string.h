#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace RE50 {

// Option word of the comparisons and searches; values are OR-ed together.
enum TStringFlags : uint32_t {
  kCaseInsensitive = 1,  // ASCII letters compare without case
  kAll = 2,              // Replace repeats until no further match
  kBackward = 4,         // search from the start toward the beginning
  kAfterMatch = 8,       // answer the index just past the match
  kAnchored = 16,        // test the start position only
};

// Texts stay below 2^31 bytes, so that every size fits the signed 32-bit
// counts. A change, a concatenation or a format that would pass this is
// refused (the string stays as it was, a new one is left empty) and reported
// through the text-limit reporter, which the log installs when it opens.
constexpr int64_t kMaxTextBytes = 0x7FFFFFFE;
using TTextLimitReporter = void (*)(const char* operation, int64_t bytes);
void SetTextLimitReporter(TTextLimitReporter reporter);

// Widths and precisions of printf specs are capped at this: no layout needs
// more, and a huge one would make the formatter fill gigabytes.
constexpr int kMaxFormatWidth = 4096;

// The engine's one text type. Text is UTF-8; every index and count that the
// interface takes or answers counts characters, not bytes. Values share one
// reference-counted record and copy it before a change. Negative indices
// count from the end.
//
// Text that enters from outside (C texts, byte ranges, printf output) is
// cleaned on the way in: every malformed UTF-8 sequence becomes U+FFFD, so
// the character walks never step past the terminator or before the buffer.
class TString {
 public:
  // Default start of the searches: forward from the first character,
  // backward from the last.
  static constexpr int32_t kDefaultIndex = -100000000;

  TString() noexcept = default;
  TString(const char* text);  // NOLINT: implicit on purpose, C texts are everywhere
  TString(const TString& other) noexcept;
  TString(TString&& other) noexcept;
  ~TString();

  TString& operator=(const TString& other) noexcept;
  TString& operator=(TString&& other) noexcept;

  static TString FromChar(uint32_t codePoint);
  static TString FromBytes(const char* bytes, size_t byteCount);
  void AssignCString(const char* text);
  void AssignBytes(const char* bytes, size_t byteCount);

  // Queries. Reads that move the cached index pair of a record shared with
  // another thread's string first give this string a private record, hence
  // the mutable record pointer.
  const char* CStr() const;
  bool IsEmpty() const;
  bool NotEmpty() const { return !IsEmpty(); }
  int32_t ByteLength() const;
  int32_t Length() const;
  bool IsAscii() const;
  uint32_t CharAt(int32_t index) const;

  int32_t Find(uint32_t codePoint, uint32_t flags = 0, int32_t start = kDefaultIndex) const;
  int32_t FindString(const TString& needle, uint32_t flags = 0, int32_t start = kDefaultIndex) const;
  int32_t FindFirstOf(const TString& set, int32_t start = kDefaultIndex) const;
  int32_t FindFirstNotOf(const TString& set, int32_t start = kDefaultIndex) const;

  // count -1 reaches to the end.
  TString Substring(int32_t start, int32_t count = -1) const;

  int32_t ToInt(int32_t index = 0) const;
  unsigned long ToULong(int32_t index = 0, int base = 10) const;
  float ToFloat(int32_t index = 0) const;

  // Negative, zero or positive.
  int Compare(const TString& other, uint32_t flags = 0) const;
  bool Equals(const TString& other) const;
  bool Differs(const TString& other) const;
  bool Less(const TString& other) const;

  // Changes.
  void Append(const TString& other);
  void AppendBytes(const char* bytes, size_t byteCount);
  void AppendChar(uint32_t codePoint);
  void Insert(int32_t index, const TString& text);
  // A negative count reaches to the end.
  void Erase(int32_t index, int32_t count = -1);
  void Replace(const TString& needle, const TString& replacement, uint32_t flags = 0,
               int32_t start = kDefaultIndex);
  void ToLower();
  // Replaces the record by a private one of the requested capacity in bytes
  // (at least 16, and never below the text's byte length + 1).
  void Reserve(uint32_t capacity);
  void ReserveAtLeast(uint32_t capacity);

  TString& operator+=(const TString& other) {
    Append(other);
    return *this;
  }

  // New strings from old.
  static TString Concat(const TString& a, const TString& b);
  static TString PlusChar(const TString& a, uint32_t codePoint);
  static TString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static TString VFormat(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

  friend bool operator==(const TString& a, const TString& b) { return a.Equals(b); }
  friend bool operator!=(const TString& a, const TString& b) { return a.Differs(b); }
  friend bool operator<(const TString& a, const TString& b) { return a.Less(b); }
  friend TString operator+(const TString& a, const TString& b) { return Concat(a, b); }
  friend TString operator+(const TString& a, uint32_t codePoint) { return PlusChar(a, codePoint); }

  struct Rep;

 private:
  explicit TString(Rep* rep) noexcept : rep_(rep) {}

  int32_t ByteOffsetOf(int32_t index) const;
  void MakePrivate();
  void MakePrivateForRead() const;
  void PrepareChange(uint32_t neededCapacity);
  void ReplaceRep(Rep* rep) noexcept;
  int32_t ResolveStart(int32_t start, bool backward, int32_t length) const;
  // The first candidate of a search, or -1 when a forward search starts
  // past the end.
  int32_t SearchStart(int32_t start, uint32_t flags, int32_t length) const;
  void ReplaceAll(const TString& needle, const TString& replacement, uint32_t flags, int32_t start);
  // Where a number conversion reads, or null when it answers 0.
  const char* NumberText(int32_t index) const;
  // The first character from start that is (or is not) in the set.
  int32_t FindInSet(const TString& set, int32_t start, bool inSet) const;

  mutable Rep* rep_ = nullptr;
};

// UTF-8 helpers. Stepping follows the lead byte: 0xF0 and above start four
// bytes, 0xE0 and above three, 0xC0 and above two, anything else one.

// Writes the code point's bytes (no terminator) to out (room for 4) and
// answers their number; 0 for U+FEFF, U+FFFE, U+FFFF and above U+10FFFF.
int Utf8Encode(uint32_t codePoint, char* out);
// The code point that starts at bytes; 0 for a malformed character or the
// zero byte. Never reads past a zero byte.
uint32_t Utf8Decode(const char* bytes);
// Characters up to the zero byte.
int32_t Utf8CharCount(const char* text);
// Bytes taken by the first n characters, stopping at the zero byte.
int32_t Utf8ByteCount(const char* text, int32_t n);

bool IsSpaceChar(uint32_t codePoint);
uint32_t ToLowerChar(uint32_t codePoint);
bool IsDigitChar(uint32_t codePoint);

// Orders two UTF-8 texts: negative, zero or positive. Bytes compare as
// unsigned values; case-insensitive folds ASCII letters to lower case.
int CollateCompare(const char* a, const char* b, bool caseInsensitive);

}  // namespace RE50
