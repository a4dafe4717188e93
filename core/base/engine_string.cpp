/*
 * Implements TString, the engine's reference-counted UTF-8 string. Its header record, Rep, sits in
 * one allocation with the text that follows it, and copies share that record. A change copies it
 * first through MakePrivate, PrepareChange or Reserve, and so does a read from another thread that
 * would move the shared index cache (MakePrivateForRead). Outside bytes come in through
 * RepFromOutsideBytes, which cuts at the first zero byte and turns malformed sequences into
 * U+FFFD, so the rest of the code walks text that CheckChar accepts. ByteOffsetOf turns character
 * indexes into byte offsets through a cached (index, offset) pair. Searches either walk candidates
 * with WalkCandidates or search bytes and convert the distance with CountChars. Sizes above
 * kMaxTextBytes are refused and reported to a settable callback.
 */
#include "core/base/engine_string.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/thread_index.h"

namespace RE50 {

// The shared text record. The text lives in the same allocation, right after
// the header: a record's capacity never changes (growing means a new record).
// The counts are atomics because a shared record may have its lazily known
// character count filled in by two threads at once; only the owner thread (or
// the sole holder) moves the cached index pair.
struct TString::Rep {
  // Number of TString objects sharing this record; Release frees it when the count goes from 1 to
  // 0.
  std::atomic<int32_t> refCount;
  std::atomic<int32_t> charCount;  // -1: not known yet
  std::atomic<int32_t> byteLength; // always known here
  // Bytes available for text including the terminator; set once in NewRep, so growing means a new
  // record.
  uint32_t capacity;
  // The last character index ByteOffsetOf resolved, with its byte offset in cachedOffset; (0, 0)
  // holds for any text, which is what ResetCache restores.
  uint32_t cachedIndex;
  int32_t cachedOffset;
  // Thread index of the thread that made the record; MakePrivateForRead lets only that thread read
  // a shared record in place.
  uint32_t ownerThread;

  // The text begins right after the header, in the block NewRep allocated for both.
  char* Text() { return reinterpret_cast<char*>(this + 1); }
  const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
  int32_t Bytes() const { return byteLength.load(std::memory_order_relaxed); }
  int32_t Chars() const { return charCount.load(std::memory_order_relaxed); }
  void SetBytes(int32_t n) { byteLength.store(n, std::memory_order_relaxed); }
  void SetChars(int32_t n) { charCount.store(n, std::memory_order_relaxed); }
  // More than one holder: a change, or a cached read from a thread other than the owner, must copy
  // first.
  bool Shared() const { return refCount.load(std::memory_order_acquire) > 1; }
  void ResetCache() {
    cachedIndex = 0;
    cachedOffset = 0;
  }
};

namespace {

using Rep = TString::Rep;

// Capacity floor for most new records, so short strings can grow a few bytes in place;
// RepFromOutsideBytes with 0 and CopyRep with 0 size to the text instead.
constexpr uint32_t kMinCapacity = 16;

// Callback told about refused sizes; null makes refusals silent.
std::atomic<TTextLimitReporter> g_textLimitReporter{nullptr};

// True when a text of that many bytes may be made; otherwise reports it.
bool FitsTextLimit(int64_t bytes, const char* operation) {
  // Sizes come in as int64 so that the sum of two int32 lengths cannot wrap before the check; the
  // callers give up when this answers false.
  if (bytes >= 0 && bytes <= kMaxTextBytes) return true;
  if (TTextLimitReporter reporter = g_textLimitReporter.load(std::memory_order_acquire)) reporter(operation, bytes);
  return false;
}

// An empty record of the given capacity, owned by the calling thread.
Rep* NewRep(uint32_t capacity) {
  // One block for header and text; capacity counts the terminator, so capacity 16 holds 15 text
  // bytes.
  void* memory = ::operator new(sizeof(Rep) + capacity);
  // Placement new builds the header, atomics included, in the raw block; Release undoes it with an
  // explicit destructor call and operator delete.
  Rep* rep = new (memory) Rep{};
  rep->refCount.store(1, std::memory_order_relaxed);
  rep->charCount.store(0, std::memory_order_relaxed);
  rep->byteLength.store(0, std::memory_order_relaxed);
  rep->capacity = capacity;
  rep->cachedIndex = 0;
  rep->cachedOffset = 0;
  // The thread that makes the record owns it for MakePrivateForRead's test.
  rep->ownerThread = GetCurrentThreadIndex();
  rep->Text()[0] = '\0';
  return rep;
}

void AddRef(Rep* rep) {
  // Relaxed is enough here: the caller already holds a reference, so the record cannot be freed
  // meanwhile.
  if (rep) rep->refCount.fetch_add(1, std::memory_order_relaxed);
}

void Release(Rep* rep) {
  // acq_rel makes every holder's writes visible to the thread that frees; only the holder that
  // takes the count from 1 to 0 frees.
  if (rep && rep->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    rep->~Rep();
    ::operator delete(rep);
  }
}

// A new record holding a copy of rep's text and counts.
Rep* CopyRep(const Rep* rep, uint32_t capacity) {
  const int32_t bytes = rep->Bytes();
  // Never below the text plus terminator, so MakePrivate's 0 gives an exact fit.
  capacity = std::max<uint32_t>(capacity, static_cast<uint32_t>(bytes) + 1);
  Rep* copy = NewRep(capacity);
  std::memcpy(copy->Text(), rep->Text(), static_cast<size_t>(bytes) + 1);
  copy->SetBytes(bytes);
  // A known or unknown (-1) character count carries over; the new record's cache starts again at
  // (0, 0).
  copy->SetChars(rep->Chars());
  return copy;
}

// The sequence length a lead byte claims, without validation: a stray continuation byte
// (0x80–0xBF) counts as 1 like ASCII, and 0xF8–0xFF count as 4.
inline int LeadLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead < 0xC0) return 1;
  return 2;
}

// Continuation bytes have the form 10xxxxxx.
inline bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed character at p, or minus the length of its
// longest ill-formed prefix (the part one U+FFFD replaces). Surrogate code
// points pass, because Utf8Encode writes them and text copied from one engine
// string to another must not change.
int CheckChar(const unsigned char* p, const unsigned char* end) {
  // Lead bytes 0xC0, 0xC1, 0xF5–0xFF and any stray continuation byte fall to the final else and
  // answer -1.
  const unsigned char lead = p[0];
  if (lead < 0x80) return 1;
  int following;
  unsigned char low = 0x80;
  // Only the first following byte has a narrower range: after E0 it is A0–BF, after F0 it is
  // 90–BF, after F4 it is 80–8F; ED keeps the full range, which is how surrogates pass.
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    following = 1;
  } else if (lead == 0xE0) {
    following = 2;
    low = 0xA0;
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    following = 2;
  } else if (lead == 0xF0) {
    following = 3;
    low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    following = 3;
  } else if (lead == 0xF4) {
    following = 3;
    high = 0x8F;
  } else {
    return -1;
  }
  // Example: E2 82 at the very end answers -2, so both bytes become one U+FFFD; E2 41 answers -1,
  // so only E2 is replaced and 41 is read again as 'A'.
  for (int i = 1; i <= following; ++i) {
    if (p + i >= end) return -i;
    const unsigned char byte = p[i];
    const bool fits = i == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
    if (!fits) return -i;
  }
  return following + 1;
}

constexpr char kReplacementChar[] = "\xEF\xBF\xBD";

// A record made from outside bytes: the text ends at the first zero byte, and
// every malformed sequence becomes U+FFFD. Capacity is the cleaned length + 1,
// at least minCapacity. Both counts are known.
Rep* RepFromOutsideBytes(const char* bytes, size_t byteCount, uint32_t minCapacity) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes);
  // Cutting at the first zero byte keeps CStr and ByteLength in agreement for every record made
  // here.
  if (const void* zero = std::memchr(bytes, 0, byteCount)) {
    byteCount = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
  }
  const unsigned char* end = begin + byteCount;

  // The first pass only measures, so the record is allocated once at its final size; each rejected
  // sequence adds the three bytes of U+FFFD.
  size_t cleanBytes = 0;
  int32_t chars = 0;
  bool wellFormed = true;
  // Example: bytes 61 FF 62 give 61 (1 byte), FF rejected (-1, so 3 bytes added), 62 (1 byte):
  // cleanBytes 5, chars 3.
  for (const unsigned char* p = begin; p < end; ++chars) {
    const int length = CheckChar(p, end);
    if (length > 0) {
      cleanBytes += static_cast<size_t>(length);
      p += length;
    } else {
      wellFormed = false;
      cleanBytes += 3;
      // length is negative here, so this moves p forward past the ill-formed part.
      p -= length;
    }
  }

  Rep* rep = NewRep(std::max<uint32_t>(minCapacity, static_cast<uint32_t>(cleanBytes + 1)));
  char* out = rep->Text();
  // Well-formed input goes in one copy; otherwise the second pass repeats the first pass's
  // decisions while writing.
  if (wellFormed) {
    std::memcpy(out, bytes, byteCount);
  } else {
    for (const unsigned char* p = begin; p < end;) {
      const int length = CheckChar(p, end);
      if (length > 0) {
        std::memcpy(out, p, static_cast<size_t>(length));
        out += length;
        p += length;
      } else {
        std::memcpy(out, kReplacementChar, 3);
        out += 3;
        p -= length;
      }
    }
  }
  // The terminator fits because capacity is at least cleanBytes + 1.
  rep->Text()[cleanBytes] = '\0';
  rep->SetBytes(static_cast<int32_t>(cleanBytes));
  rep->SetChars(chars);
  return rep;
}

// Characters that start in [begin, end): the bytes less the continuation
// bytes, counted eight at a time (a continuation byte has its top bit set
// and the next bit clear).
int32_t CountChars(const char* begin, const char* end) {
  const auto total = static_cast<int64_t>(end - begin);
  int64_t continuations = 0;
  const char* p = begin;
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    // In each byte, bit 7 of word & ~(word << 1) is set when that byte's bit 7 is 1 and bit 6 is
    // 0; the shift lifts bit 6 to bit 7 of the same byte, and what it carries into the next byte
    // lands outside the mask. The >> 7 leaves 0 or 1 in each byte.
    const uint64_t ones = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
    // Multiplying by 0x0101010101010101 adds all eight bytes into the top byte (at most 8, so
    // nothing carries), and >> 56 reads it. Example: 'a' C3 A9 'b' E2 82 AC 'c' holds three
    // continuation bytes (A9, 82, AC), so these 8 bytes are 5 characters.
    continuations += static_cast<int64_t>((ones * 0x0101010101010101ull) >> 56);
  }
  for (; p < end; ++p) continuations += IsContinuation(static_cast<unsigned char>(*p)) ? 1 : 0;
  return static_cast<int32_t>(total - continuations);
}

// One character back from offset, never before the buffer.
inline int32_t StepBack(const char* text, int32_t offset) {
  // From offset 0 it answers 0 again; callers end their walks by their character counter, not by
  // the offset.
  if (offset <= 0) return 0;
  --offset;
  while (offset > 0 && IsContinuation(static_cast<unsigned char>(text[offset]))) --offset;
  return offset;
}

// One character forward from offset, never past the terminator at bytes.
inline int32_t StepForward(const char* text, int32_t offset, int32_t bytes) {
  // The lead byte's claim is trusted; the min turns a claim past the text into the terminator's
  // offset, so forward walks end on offset == bytes.
  offset += LeadLength(static_cast<unsigned char>(text[offset]));
  return std::min(offset, bytes);
}

inline unsigned char LowerAscii(unsigned char byte) {
  // Bytes of multibyte sequences are left as they are, so lowering never changes the byte length
  // or splits a sequence.
  return byte < 0x80 ? static_cast<unsigned char>(std::tolower(byte)) : byte;
}

// A visit callback's answer for one candidate: try the next one, found, or end the walk.
enum CandidateAnswer { kNext, kMatch, kStop };

// Visits the candidates of a search from character n at byte offset: forward
// up to character last, or backward down to 0; only the first one when the
// search is anchored. Answers the matching character index or -1.
template <typename Visit>
int32_t WalkCandidates(const char* text, int32_t bytes, int32_t n, int32_t offset, int32_t last, uint32_t flags,
                       Visit visit) {
  const bool backward = (flags & kBackward) != 0;
  // Backward walks need no upper bound here because SearchStart already put the start at most at
  // the last character; n >= 0 ends them after character 0.
  while (n >= 0 && (backward || n <= last)) {
    const CandidateAnswer answer = visit(offset);
    if (answer == kMatch) return n;
    // With kAnchored only the first candidate is tried, whatever it answers.
    if (answer == kStop || (flags & kAnchored)) break;
    if (backward) {
      offset = StepBack(text, offset);
      --n;
    } else {
      offset = StepForward(text, offset, bytes);
      ++n;
    }
  }
  return -1;
}

}  // namespace

void SetTextLimitReporter(TTextLimitReporter reporter) {
  g_textLimitReporter.store(reporter, std::memory_order_release);
}

// --- UTF-8 helpers ---------------------------------------------------------

int Utf8Encode(uint32_t codePoint, char* out) {
  // Example: U+20AC gives E0 | 2 = E2, then 80 | (0x82 & 3F) = 82, then 80 | 2C = AC, three bytes
  // in all.
  auto put = [&](int index, uint32_t value) { out[index] = static_cast<char>(value); };
  if (codePoint < 0x80) {
    put(0, codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    put(0, 0xC0 | (codePoint >> 6));
    put(1, 0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint <= 0xFFFF) {
    // U+FEFF, U+FFFE and U+FFFF answer length 0, as does anything above U+10FFFF; callers read 0
    // as nothing to add. Surrogates are encoded like any other code point.
    if (codePoint == 0xFEFF || codePoint == 0xFFFE || codePoint == 0xFFFF) return 0;
    put(0, 0xE0 | (codePoint >> 12));
    put(1, 0x80 | ((codePoint >> 6) & 0x3F));
    put(2, 0x80 | (codePoint & 0x3F));
    return 3;
  }
  if (codePoint <= 0x10FFFF) {
    put(0, 0xF0 | (codePoint >> 18));
    put(1, 0x80 | ((codePoint >> 12) & 0x3F));
    put(2, 0x80 | ((codePoint >> 6) & 0x3F));
    put(3, 0x80 | (codePoint & 0x3F));
    return 4;
  }
  return 0;
}

uint32_t Utf8Decode(const char* bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const int length = LeadLength(p[0]);
  // A lone byte: ASCII decodes to itself, a stray continuation byte to 0.
  if (length == 1) return p[0] < 0x80 ? p[0] : 0;
  uint32_t value = p[0];
  // Stops at the first byte without its top bit, the zero byte included.
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0x80) == 0) return 0;
    value = (value << 6) + p[i];
  }
  // Each step shifts in six bits with the byte's marker bits still there; subtracting the entry
  // for this length removes them all at once. Example: C3 A9 gives (0xC3 << 6) + 0xA9 = 0x3169,
  // and 0x3169 - 0x3080 = 0xE9.
  static constexpr uint32_t kOffsets[] = {0, 0, 0x3080, 0xE2080, 0x3C82080};
  return value - kOffsets[length];
}

int32_t Utf8CharCount(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int32_t count = 0;
  while (*p) {
    ++count;
    const int length = LeadLength(*p);
    for (int i = 1; i < length; ++i) {
      // A sequence cut short by the terminator still counts as one character, and counting ends
      // there.
      if (p[i] == 0) return count;
    }
    p += length;
  }
  return count;
}

// Example: "é" followed by the terminator, with n = 5, gives 2; a last character cut short adds
// only the bytes that are present.
int32_t Utf8ByteCount(const char* text, int32_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int32_t bytes = 0;
  for (int32_t c = 0; c < n && p[bytes]; ++c) {
    const int length = LeadLength(p[bytes]);
    int i = 1;
    while (i < length && p[bytes + i]) ++i;
    bytes += i;
    if (i < length) break;
  }
  return bytes;
}

bool IsSpaceChar(uint32_t codePoint) {
  // The byte order mark counts as white space; no other non-ASCII code point does.
  if (codePoint == 0xFEFF) return true;
  return codePoint < 128 && std::isspace(static_cast<int>(codePoint));
}

uint32_t ToLowerChar(uint32_t codePoint) {
  // Non-ASCII code points answer 0, not themselves, so callers lower only code points below 128.
  return codePoint < 128 ? static_cast<uint32_t>(std::tolower(static_cast<int>(codePoint))) : 0;
}

bool IsDigitChar(uint32_t codePoint) {
  return codePoint < 128 && std::isdigit(static_cast<int>(codePoint));
}

// There is no locale collation library on this platform, so texts always
// order by their bytes.
int CollateCompare(const char* a, const char* b, bool caseInsensitive) {
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  // The case-insensitive order lowers ASCII bytes one at a time and ends at the first difference
  // or the shared terminator.
  if (caseInsensitive) {
    for (;; ++pa, ++pb) {
      const unsigned char ca = LowerAscii(*pa);
      const unsigned char cb = LowerAscii(*pb);
      if (ca != cb) return ca < cb ? -1 : 1;
      if (ca == 0) return 0;
    }
  }
  const int result = std::strcmp(a, b);
  // strcmp's sign is reduced to -1, 0 or 1.
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// --- Construction and assignment -------------------------------------------

TString::TString(const char* text) {
  // A null pointer gives an empty string with room to grow; other text is cleaned and sized
  // exactly (minimum capacity 0).
  if (!text) {
    rep_ = NewRep(kMinCapacity);
    return;
  }
  rep_ = RepFromOutsideBytes(text, std::strlen(text), 0);
}

// Copies share the record until the first change through either of them.
TString::TString(const TString& other) noexcept : rep_(other.rep_) { AddRef(rep_); }

// The moved-from string keeps a null record, which every query treats as empty.
TString::TString(TString&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }

TString::~TString() { Release(rep_); }

TString& TString::operator=(const TString& other) noexcept {
  // Assigning a string that already shares this record changes nothing.
  if (this != &other && rep_ != other.rep_) {
    AddRef(other.rep_);
    ReplaceRep(other.rep_);
  }
  return *this;
}

TString& TString::operator=(TString&& other) noexcept {
  if (this != &other) {
    Rep* old = rep_;
    rep_ = other.rep_;
    other.rep_ = nullptr;
    Release(old);
  }
  return *this;
}

// Takes over one reference to rep from the caller and drops this string's old one.
void TString::ReplaceRep(Rep* rep) noexcept {
  Rep* old = rep_;
  rep_ = rep;
  Release(old);
}

TString TString::FromChar(uint32_t codePoint) {
  char bytes[4];
  const int length = Utf8Encode(codePoint, bytes);
  // Code point 0, and code points Utf8Encode refuses, give the empty string.
  if (codePoint == 0 || length == 0) return TString();
  Rep* rep = NewRep(kMinCapacity);
  std::memcpy(rep->Text(), bytes, static_cast<size_t>(length));
  rep->Text()[length] = '\0';
  rep->SetBytes(length);
  rep->SetChars(1);
  return TString(rep);
}

TString TString::FromBytes(const char* bytes, size_t byteCount) {
  // A null pointer is read as no bytes at all.
  if (!bytes) byteCount = 0;
  return TString(RepFromOutsideBytes(bytes ? bytes : "", byteCount, kMinCapacity));
}

void TString::AssignCString(const char* text) { *this = TString(text); }

void TString::AssignBytes(const char* bytes, size_t byteCount) { *this = FromBytes(bytes, byteCount); }

// --- Private helpers -------------------------------------------------------

void TString::MakePrivate() {
  // Only a shared record is copied, and the copy fits the text exactly; a change that needs more
  // room goes through PrepareChange instead.
  if (rep_ && rep_->Shared()) ReplaceRep(CopyRep(rep_, 0));
}

void TString::MakePrivateForRead() const {
  // Reading moves the cached index pair; another thread may be doing the
  // same on its own string that shares this record, so take a copy first.
  if (rep_ && rep_->Shared() && rep_->ownerThread != GetCurrentThreadIndex()) {
    // The copy is owned by this thread. A record this thread owns, or one held by this string
    // alone, is read in place; rep_ changes here although the method is const.
    Rep* old = rep_;
    rep_ = CopyRep(old, 0);
    Release(old);
  }
}

void TString::PrepareChange(uint32_t neededCapacity) {
  // A missing or too small record is replaced by Reserve. So is a shared record when the change
  // needs more than the exact fit MakePrivate would copy to, so a single copy does both jobs.
  // Otherwise the record is used or copied as it is. Example: shared "abc" with Append("de") needs
  // 6 > 4, so Reserve(6) makes one private record of capacity 16.
  if (!rep_ || rep_->capacity < neededCapacity ||
      (rep_->Shared() && static_cast<uint32_t>(rep_->Bytes()) + 1 < neededCapacity)) {
    Reserve(neededCapacity);
  } else {
    MakePrivate();
  }
}

int32_t TString::ResolveStart(int32_t start, bool backward, int32_t length) const {
  // Example: with length 5, start -2 gives 3 and start -9 gives 0; a start past the end is left
  // for the caller to judge.
  if (start == kDefaultIndex) return backward ? length - 1 : 0;
  if (start < 0) {
    start += length;
    if (start < 0) start = 0;
  }
  return start;
}

int32_t TString::SearchStart(int32_t start, uint32_t flags, int32_t length) const {
  const bool backward = (flags & kBackward) != 0;
  const int32_t n = ResolveStart(start, backward, length);
  // Example: with length 5, start 9 gives 4 for a backward search and -1 for a forward one.
  if (n < length) return n;
  return backward ? length - 1 : -1;
}

int32_t TString::ByteOffsetOf(int32_t index) const {
  // Index 0 never touches the cache, which is why several callers skip MakePrivateForRead for it.
  if (index <= 0) return 0;
  Rep* rep = rep_;
  const char* text = rep->Text();
  const int32_t bytes = rep->Bytes();
  const auto cachedIndex = static_cast<int32_t>(rep->cachedIndex);
  int32_t offset;
  int32_t steps;
  // There are three starting points. From the cache when the index is at or after it, backward
  // from the cache when the index is in its upper half, or from byte 0. Example with cache (10,
  // off): index 12 walks 2 forward from off, index 7 steps 3 back, and index 4 walks 4 forward
  // from 0.
  if (index >= cachedIndex) {
    offset = rep->cachedOffset;
    steps = index - cachedIndex;
  } else if (index > cachedIndex / 2) {
    offset = rep->cachedOffset;
    for (int32_t i = cachedIndex; i > index; --i) offset = StepBack(text, offset);
    steps = 0;
  } else {
    offset = 0;
    steps = index;
  }
  // The walk stops at the end of the text, leaving steps above 0 for an index past the end, whose
  // answer is then bytes.
  for (; steps > 0 && offset < bytes; --steps) offset = StepForward(text, offset, bytes);
  // An index past the end leaves the cache alone: its offset would be a guess.
  if (steps == 0) {
    rep->cachedIndex = static_cast<uint32_t>(index);
    rep->cachedOffset = offset;
  }
  return offset;
}

// --- Queries ---------------------------------------------------------------

const char* TString::CStr() const { return rep_ ? rep_->Text() : ""; }

// A null record, as after a move, is empty.
bool TString::IsEmpty() const { return !rep_ || rep_->Text()[0] == '\0'; }

int32_t TString::ByteLength() const { return rep_ ? rep_->Bytes() : 0; }

int32_t TString::Length() const {
  if (!rep_) return 0;
  int32_t chars = rep_->Chars();
  // An unknown count (-1) is worked out once and stored; two threads racing here store the same
  // number.
  if (chars < 0) {
    chars = Utf8CharCount(rep_->Text());
    rep_->SetChars(chars);
  }
  return chars;
}

bool TString::IsAscii() const {
  if (!rep_) return true;
  const auto* text = reinterpret_cast<const unsigned char*>(rep_->Text());
  const int32_t bytes = rep_->Bytes();
  for (int32_t i = 0; i < bytes; ++i) {
    if (text[i] >= 0x80) return false;
  }
  return true;
}

uint32_t TString::CharAt(int32_t index) const {
  if (!rep_) return 0;
  const int32_t length = Length();
  // Indexes at or past the end answer 0; negative ones count from the end, clamped at the first
  // character.
  if (index >= length) return 0;
  if (index < 0) {
    index += length;
    if (index < 0) index = 0;
  }
  if (index != 0) MakePrivateForRead();
  return Utf8Decode(rep_->Text() + ByteOffsetOf(index));
}

int32_t TString::Find(uint32_t codePoint, uint32_t flags, int32_t start) const {
  if (IsEmpty()) return -1;
  const int32_t length = Length();
  const int32_t n = SearchStart(start, flags, length);
  if (n < 0) return -1;
  const bool caseless = (flags & kCaseInsensitive) != 0;
  // The sought code point is lowered once; text characters are lowered as they are read, and
  // non-ASCII ones compare exactly.
  if (caseless && codePoint < 128) codePoint = ToLowerChar(codePoint);
  if (n != 0) MakePrivateForRead();
  const Rep* rep = rep_;
  if (!rep) return -1;  // never: the calls above only hide that from the compiler
  const char* text = rep->Text();
  const int32_t bytes = rep->Bytes();
  const int32_t offset = ByteOffsetOf(n);
  char encoded[4];
  const int encodedLength = Utf8Encode(codePoint, encoded);
  // Only forward, unanchored searches for a code point Utf8Encode can write use the byte search;
  // the others go through WalkCandidates.
  if (!(flags & (kBackward | kAnchored)) && encodedLength > 0 && codePoint != 0) {
    // Forward scans search the bytes: in well-formed text a character's
    // encoding (or an ASCII byte) only matches at a character start.
    const std::string_view rest(text + offset, static_cast<size_t>(bytes - offset));
    size_t found;
    if (caseless && codePoint < 128 && std::isalpha(static_cast<int>(codePoint))) {
      const auto upper = static_cast<char>(std::toupper(static_cast<int>(codePoint)));
      // A caseless ASCII letter matches either case. npos is the largest size_t, so the min is the
      // earlier of the two hits, or npos when there is neither.
      found = std::min(rest.find(encoded[0]), rest.find(upper));
    } else {
      found = rest.find(std::string_view(encoded, static_cast<size_t>(encodedLength)));
    }
    if (found == std::string_view::npos) return -1;
    // The byte distance becomes a character distance. Example: in "héllo" from n = 0, 'l' sits at
    // byte 3, and CountChars over "hé" gives 2.
    const int32_t match = n + CountChars(rest.data(), rest.data() + found);
    return (flags & kAfterMatch) ? match + 1 : match;
  }
  const int32_t match = WalkCandidates(text, bytes, n, offset, length - 1, flags,
                                       [&](int32_t offset) {
                                         uint32_t c = Utf8Decode(text + offset);
                                         // A decoded 0 ends the walk with no match.
                                         if (c == 0) return kStop;
                                         if (caseless && c < 128) c = ToLowerChar(c);
                                         return c == codePoint ? kMatch : kNext;
                                       });
  return (match >= 0 && (flags & kAfterMatch)) ? match + 1 : match;
}

int32_t TString::FindString(const TString& needle, uint32_t flags, int32_t start) const {
  if (IsEmpty()) return -1;
  MakePrivateForRead();
  const int32_t length = Length();
  const int32_t n = SearchStart(start, flags, length);
  if (n < 0) return -1;
  const bool caseless = (flags & kCaseInsensitive) != 0;
  const bool backward = (flags & kBackward) != 0;
  TString sought = needle;
  // A caseless search lowers a private copy of the needle once, and matchesAt lowers text bytes
  // against it; lowering keeps byte lengths, so the offsets line up.
  if (caseless) sought.ToLower();
  const int32_t soughtChars = sought.Length();
  const int32_t soughtBytes = sought.ByteLength();
  const auto* key = reinterpret_cast<const unsigned char*>(sought.CStr());
  // With kAfterMatch the answer is the index just past the match, so the needle's characters are
  // added.
  const int32_t after = (flags & kAfterMatch) ? soughtChars : 0;

  const char* text = rep_->Text();
  const int32_t bytes = rep_->Bytes();
  int32_t offset = ByteOffsetOf(n);

  // Only a case-sensitive, forward, unanchored search for a non-empty needle uses the byte search.
  if (!caseless && !backward && !(flags & kAnchored) && soughtBytes > 0) {
    const std::string_view rest(text + offset, static_cast<size_t>(bytes - offset));
    const size_t found = rest.find(std::string_view(sought.CStr(), static_cast<size_t>(soughtBytes)));
    if (found == std::string_view::npos) return -1;
    return n + CountChars(rest.data(), rest.data() + found) + after;
  }

  auto matchesAt = [&](int32_t at) {
    // A candidate too near the end for the needle's bytes fails before any comparison.
    if (at + soughtBytes > bytes) return false;
    const auto* here = reinterpret_cast<const unsigned char*>(text + at);
    if (!caseless) return std::memcmp(here, key, static_cast<size_t>(soughtBytes)) == 0;
    for (int32_t i = 0; i < soughtBytes; ++i) {
      if (LowerAscii(here[i]) != key[i]) return false;
    }
    return true;
  };

  // Forward candidates stop at length - soughtChars, the last index where the needle still fits;
  // an empty needle matches at the first candidate.
  const int32_t match = WalkCandidates(text, bytes, n, offset, length - soughtChars, flags, [&](int32_t at) {
    if (at < bytes && Utf8Decode(text + at) == 0) return kStop;
    return matchesAt(at) ? kMatch : kNext;
  });
  return match >= 0 ? match + after : -1;
}

namespace {

// The code points of a text, sorted, for the set searches.
std::vector<uint32_t> CharSet(const char* text, int32_t bytes) {
  // Duplicates are removed so the sorted list serves binary_search.
  std::vector<uint32_t> set;
  for (int32_t offset = 0; offset < bytes; offset = StepForward(text, offset, bytes)) {
    set.push_back(Utf8Decode(text + offset));
  }
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

}  // namespace

int32_t TString::FindFirstOf(const TString& set, int32_t start) const {
  if (set.IsEmpty()) return -1;
  return FindInSet(set, start, true);
}

int32_t TString::FindFirstNotOf(const TString& set, int32_t start) const { return FindInSet(set, start, false); }

int32_t TString::FindInSet(const TString& set, int32_t start, bool inSet) const {
  if (IsEmpty()) return -1;
  const int32_t length = Length();
  int32_t n = ResolveStart(start, false, length);
  // A start at or past the end finds nothing.
  if (n >= length) return -1;
  if (set.IsEmpty()) return n;  // nothing is in an empty set
  const std::vector<uint32_t> chars = CharSet(set.CStr(), set.ByteLength());
  if (n != 0) MakePrivateForRead();
  const Rep* rep = rep_;
  if (!rep) return -1;  // never: the calls above only hide that from the compiler
  const char* text = rep->Text();
  const int32_t bytes = rep->Bytes();
  for (int32_t offset = ByteOffsetOf(n); offset < bytes; offset = StepForward(text, offset, bytes), ++n) {
    // inSet picks the test: FindFirstOf stops at the first character in the set, FindFirstNotOf at
    // the first one outside it.
    if (std::binary_search(chars.begin(), chars.end(), Utf8Decode(text + offset)) == inSet) return n;
  }
  return -1;
}

TString TString::Substring(int32_t start, int32_t count) const {
  if (IsEmpty()) return TString();
  // Copied first because both ByteOffsetOf calls below move the cache; the second continues
  // forward from the position the first one cached.
  MakePrivateForRead();
  const int32_t length = Length();
  const int32_t s = ResolveStart(start, false, length);
  if (s >= length) return TString();
  // A count of -1, or one reaching past the end, takes the rest, and any other negative count
  // gives the empty string. Example: "hello" with start -3 and count 10 gives "llo".
  if (count == -1 || count > length - s) count = length - s;
  if (count <= 0) return TString();
  const int32_t from = ByteOffsetOf(s);
  // Ending at the end needs no walk: that offset is the byte length.
  const int32_t to = (s + count == length) ? rep_->Bytes() : ByteOffsetOf(s + count);
  const auto bytes = static_cast<uint32_t>(to - from);
  Rep* rep = NewRep(std::max(kMinCapacity, bytes + 1));
  std::memcpy(rep->Text(), rep_->Text() + from, bytes);
  rep->Text()[bytes] = '\0';
  rep->SetBytes(static_cast<int32_t>(bytes));
  // The character count is known, so Length on the result needs no scan.
  rep->SetChars(count);
  return TString(rep);
}

const char* TString::NumberText(int32_t index) const {
  if (!rep_) return nullptr;
  MakePrivateForRead();
  const int32_t length = Length();
  index = ResolveStart(index, false, length);
  // An index past the end gives null and so the number 0. Index 0 of an empty string still gives
  // its empty text.
  if (index != 0 && index >= length) return nullptr;
  // The pointer reads into this string's own record, from the chosen character to the terminator.
  return rep_->Text() + ByteOffsetOf(index);
}

int32_t TString::ToInt(int32_t index) const {
  const char* text = NumberText(index);
  if (!text) return 0;
  // strtol and a clamp: atoi has no defined answer for numbers out of range.
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

unsigned long TString::ToULong(int32_t index, int base) const {
  const char* text = NumberText(index);
  // base goes to strtoul as it is, so 0 lets the text's prefix choose it.
  return text ? std::strtoul(text, nullptr, base) : 0;
}

float TString::ToFloat(int32_t index) const {
  const char* text = NumberText(index);
  return text ? static_cast<float>(std::atof(text)) : 0.0f;
}

int TString::Compare(const TString& other, uint32_t flags) const {
  // Sharing a record, or both being null, means equal without reading the text.
  if (rep_ == other.rep_) return 0;
  // A null record compares as the empty string.
  if (!rep_) return other.ByteLength() > 0 ? -1 : 0;
  if (!other.rep_) return ByteLength() > 0 ? 1 : 0;
  return CollateCompare(rep_->Text(), other.rep_->Text(), (flags & kCaseInsensitive) != 0);
}

bool TString::Equals(const TString& other) const {
  // Different byte lengths are unequal at once; equal lengths still compare their bytes.
  return ByteLength() == other.ByteLength() && Compare(other, 0) == 0;
}

bool TString::Differs(const TString& other) const { return Compare(other, 0) != 0; }

bool TString::Less(const TString& other) const { return Compare(other, 0) < 0; }

// --- Changes ---------------------------------------------------------------

void TString::Reserve(uint32_t capacity) {
  // Never below the text itself: a smaller request would cut the copy short.
  const uint32_t needed = rep_ ? static_cast<uint32_t>(rep_->Bytes()) + 1 : 1;
  // Example: a 20-byte text with Reserve(8) gets capacity max(8, 21, 16) = 21.
  capacity = std::max({capacity, needed, kMinCapacity});
  // A new private record is made every time, even when the old one is big enough; ReserveAtLeast
  // is the call that skips that.
  ReplaceRep(rep_ ? CopyRep(rep_, capacity) : NewRep(capacity));
}

void TString::ReserveAtLeast(uint32_t capacity) {
  if (!rep_ || rep_->capacity < capacity) Reserve(capacity);
}

void TString::Append(const TString& other) {
  // A null other adds nothing; an empty non-null other still goes through PrepareChange.
  if (!other.rep_) return;
  const TString kept = other;  // the text survives when other is this string
  const int32_t ownBytes = ByteLength();
  const int32_t addedBytes = kept.ByteLength();
  if (!FitsTextLimit(static_cast<int64_t>(ownBytes) + addedBytes, "Append")) return;
  // Room for both texts and one terminator. PrepareChange may replace rep_, so no pointer into the
  // old record is kept across it.
  PrepareChange(static_cast<uint32_t>(ownBytes + addedBytes) + 1);
  // The + 1 copies other's terminator, which ends the joined text.
  std::memcpy(rep_->Text() + ownBytes, kept.rep_->Text(), static_cast<size_t>(addedBytes) + 1);
  rep_->SetBytes(ownBytes + addedBytes);
  const int32_t ownChars = rep_->Chars();
  const int32_t addedChars = kept.rep_->Chars();
  // An unknown count on either side makes the sum unknown (-1), for Length to count later.
  rep_->SetChars(ownChars >= 0 && addedChars >= 0 ? ownChars + addedChars : -1);
}

void TString::AppendBytes(const char* bytes, size_t byteCount) { Append(FromBytes(bytes, byteCount)); }

void TString::AppendChar(uint32_t codePoint) {
  char encoded[4];
  const int length = Utf8Encode(codePoint, encoded);
  if (codePoint == 0 || length == 0) return;
  const int32_t bytes = ByteLength();
  if (!FitsTextLimit(static_cast<int64_t>(bytes) + length, "AppendChar")) return;
  // bytes + 5 leaves room for the longest encoding, 4 bytes, and the terminator, whatever the
  // actual length.
  PrepareChange(static_cast<uint32_t>(bytes) + 5);
  char* text = rep_->Text();
  std::memcpy(text + bytes, encoded, static_cast<size_t>(length));
  text[bytes + length] = '\0';
  rep_->SetBytes(bytes + length);
  const int32_t chars = rep_->Chars();
  if (chars >= 0) rep_->SetChars(chars + 1);
}

void TString::Insert(int32_t index, const TString& text) {
  if (text.IsEmpty()) return;
  // The copy keeps the inserted text whole when text is this string.
  const TString inserted = text;
  if (!FitsTextLimit(static_cast<int64_t>(ByteLength()) + inserted.ByteLength(), "Insert")) return;
  if (!rep_) {
    Append(inserted);
    return;
  }
  const int32_t length = Length();
  index = ResolveStart(index, false, length);
  // Inserting at the front builds a new record with Concat, and at or past the end it appends;
  // only a middle insert moves bytes in place.
  if (index == 0) {
    *this = Concat(inserted, *this);
    return;
  }
  if (index >= length) {
    Append(inserted);
    return;
  }
  const int32_t bytes = rep_->Bytes();
  const int32_t insertedBytes = inserted.ByteLength();
  PrepareChange(static_cast<uint32_t>(bytes + insertedBytes) + 1);
  const int32_t offset = ByteOffsetOf(index);
  char* buffer = rep_->Text();
  // The tail, terminator included, moves right by the inserted length before the new bytes fill
  // the gap. Example: "ac" with "b" at index 1 moves "c\0" to byte 2 and writes "b" at byte 1.
  std::memmove(buffer + offset + insertedBytes, buffer + offset, static_cast<size_t>(bytes - offset) + 1);
  std::memcpy(buffer + offset, inserted.CStr(), static_cast<size_t>(insertedBytes));
  rep_->SetBytes(bytes + insertedBytes);
  const int32_t insertedChars = inserted.rep_->Chars();
  const int32_t chars = rep_->Chars();
  rep_->SetChars(chars >= 0 && insertedChars >= 0 ? chars + insertedChars : -1);
  // A cached index after the insertion point now has a stale offset; one at or before it still
  // holds.
  if (static_cast<int32_t>(rep_->cachedIndex) > index) rep_->ResetCache();
}

void TString::Erase(int32_t index, int32_t count) {
  if (IsEmpty()) return;
  const int32_t length = Length();
  index = ResolveStart(index, false, length);
  if (index >= length) return;
  // The record is made private before any write; an erase never needs more room.
  MakePrivate();
  const int32_t from = ByteOffsetOf(index);
  char* buffer = rep_->Text();
  // A negative count, or one reaching the end, cuts the text at index. Otherwise the end of the
  // cut is count characters on. Example: "héllo" with Erase(1, 1) has from 1 and to 3, so "llo"
  // and the terminator move to byte 1, leaving 4 bytes and 4 characters.
  if (count < 0 || count >= length - index) {
    buffer[from] = '\0';
    rep_->SetBytes(from);
    rep_->SetChars(index);
  } else {
    int32_t to = from;
    const int32_t bytes = rep_->Bytes();
    for (int32_t i = 0; i < count; ++i) to = StepForward(buffer, to, bytes);
    std::memmove(buffer + from, buffer + to, static_cast<size_t>(bytes - to) + 1);
    rep_->SetBytes(bytes - (to - from));
    rep_->SetChars(length - count);
  }
  // The pair (index, from) stays true after the cut.
  rep_->cachedIndex = static_cast<uint32_t>(index);
  rep_->cachedOffset = from;
}

void TString::Replace(const TString& needle, const TString& replacement, uint32_t flags, int32_t start) {
  if (IsEmpty()) return;
  if (flags & kAll) {
    ReplaceAll(needle, replacement, flags, start);
    return;
  }
  // Copies keep needle and replacement whole when either is this string.
  const TString sought = needle;
  const TString put = replacement;
  // Made private before the search, so the record FindString reads is the one written below unless
  // PrepareChange has to grow it.
  MakePrivate();
  // The match's own index is what is replaced, whatever kAfterMatch says.
  const int32_t match = FindString(sought, flags & ~static_cast<uint32_t>(kAfterMatch), start);
  if (match < 0) return;
  const int32_t soughtBytes = sought.ByteLength();
  const int32_t putBytes = put.ByteLength();
  const int32_t bytes = rep_->Bytes();
  // Example: "a-b", replacing "-" with "::", needs 3 + 2 - 1 = 4 bytes.
  const int64_t newBytes = static_cast<int64_t>(bytes) + putBytes - soughtBytes;
  if (!FitsTextLimit(newBytes, "Replace")) return;
  // Only a longer replacement can need more room; a shorter or equal one fits the private record
  // as it is.
  if (putBytes > soughtBytes) PrepareChange(static_cast<uint32_t>(newBytes) + 1);
  const int32_t offset = ByteOffsetOf(match);
  char* buffer = rep_->Text();
  // The tail after the match, terminator included, moves to where the replacement will end, and
  // the replacement is then written into the gap.
  std::memmove(buffer + offset + putBytes, buffer + offset + soughtBytes,
               static_cast<size_t>(bytes - offset - soughtBytes) + 1);
  std::memcpy(buffer + offset, put.CStr(), static_cast<size_t>(putBytes));
  rep_->SetBytes(static_cast<int32_t>(newBytes));
  const int32_t chars = rep_->Chars();
  if (chars >= 0) rep_->SetChars(chars + put.Length() - sought.Length());
  // Only a cached position after the match has moved.
  if (static_cast<int32_t>(rep_->cachedIndex) > match) rep_->ResetCache();
}

namespace {

// Text built back to front from slices of other texts; each slice is kept,
// not copied, until the end.
class TReversedText {
 public:
  // Slices are views; the texts they point into must outlive this object.
  void Prepend(std::string_view slice) {
    if (!slice.empty()) slices_.push_back(slice);
    bytes_ += slice.size();
  }
  // Drops the first count bytes.
  void DropFront(size_t count) {
    // count must be at most Bytes(). Front slices are trimmed and dropped as they empty. Example:
    // "b" then "xy" in text order, with DropFront(2), leaves "y".
    bytes_ -= count;
    while (count > 0) {
      std::string_view& front = slices_.back();
      const size_t cut = std::min(count, front.size());
      front.remove_prefix(cut);
      count -= cut;
      if (front.empty()) slices_.pop_back();
    }
  }
  size_t Bytes() const { return bytes_; }
  // The byte at index i (below Bytes()).
  unsigned char At(size_t i) const {
    // Walks from the front slice, taking off each slice's size until i falls inside one.
    for (auto slice = slices_.rbegin();; ++slice) {
      if (i < slice->size()) return static_cast<unsigned char>((*slice)[i]);
      i -= slice->size();
    }
  }
  // Writes the slices in text order and returns the position after them, where the caller puts the
  // terminator.
  char* CopyTo(char* out) const {
    for (auto slice = slices_.rbegin(); slice != slices_.rend(); ++slice) {
      std::memcpy(out, slice->data(), slice->size());
      out += slice->size();
    }
    return out;
  }

 private:
  std::vector<std::string_view> slices_;  // the front of the text last
  size_t bytes_ = 0;
};

}  // namespace

void TString::ReplaceAll(const TString& needle, const TString& replacement, uint32_t flags, int32_t start) {
  // The result is built once, from slices of the old text and the
  // replacement: replacing in place moved the whole tail once per match.
  const TString original = *this;
  const TString sought = needle;
  const TString put = replacement;
  const bool caseless = (flags & kCaseInsensitive) != 0;
  const int32_t soughtChars = sought.Length();
  const int32_t putChars = put.Length();
  const int32_t length = original.Length();
  // Made private for reading because ByteOffsetOf below moves the cache.
  original.MakePrivateForRead();
  const char* text = original.rep_->Text();
  const int32_t bytes = original.rep_->Bytes();
  TString key = sought;
  // Lowering keeps byte lengths, so keyText.size() is also the matched span's byte length in the
  // text.
  if (caseless) key.ToLower();
  const std::string_view keyText(key.CStr(), static_cast<size_t>(key.ByteLength()));
  const std::string_view putText(put.CStr(), static_cast<size_t>(put.ByteLength()));

  // Byte i of the sought text against a byte of the text (-1: past its end).
  auto equalAt = [&](int byte, size_t i) {
    if (byte < 0) return false;
    const auto c = static_cast<unsigned char>(byte);
    return (caseless ? LowerAscii(c) : c) == static_cast<unsigned char>(keyText[i]);
  };
  int64_t count = 0;
  if (!(flags & kBackward)) {
    // Forward, each search starts just after the last replacement, so the
    // matches are those of the old text, one after the other.
    std::vector<int32_t> matches;
    auto matchesAt = [&](int32_t at) {
      if (static_cast<size_t>(at) + keyText.size() > static_cast<size_t>(bytes)) return false;
      for (size_t i = 0; i < keyText.size(); ++i) {
        if (!equalAt(static_cast<unsigned char>(text[static_cast<size_t>(at) + i]), i)) return false;
      }
      return true;
    };
    const std::string_view all(text, static_cast<size_t>(bytes));
    // The byte search needs a case-sensitive, unanchored search with a non-empty key; otherwise
    // candidates are tried one character at a time.
    const bool byteSearch = !caseless && !(flags & kAnchored) && !keyText.empty();
    int32_t n = SearchStart(start, flags, length);
    int32_t offset = n >= 0 ? original.ByteOffsetOf(n) : 0;
    while (n >= 0 && n <= length - soughtChars) {
      if (byteSearch) {
        const size_t found = all.find(keyText, static_cast<size_t>(offset));
        if (found == std::string_view::npos) break;
        // n follows the hit by counting the characters between the previous position and it.
        n += CountChars(text + offset, text + found);
        offset = static_cast<int32_t>(found);
      } else {
        while (n <= length - soughtChars && !matchesAt(offset)) {
          // An anchored search ends at the first failing candidate by pushing n past the end.
          if (flags & kAnchored) n = length + 1;
          if (n > length) break;
          offset = StepForward(text, offset, bytes);
          ++n;
        }
        if (n > length - soughtChars) break;
      }
      // Offsets in the old text, increasing and never overlapping, since the next search starts
      // after this match. Example: "aaaa" with needle "aa" matches at 0 and 2.
      matches.push_back(offset);
      offset += static_cast<int32_t>(keyText.size());
      n += soughtChars;
      // An empty needle matches again at once: step past one character, so
      // the pass ends (one insertion before each character).
      if (soughtChars == 0) {
        offset = StepForward(text, offset, bytes);
        ++n;
      }
      // Once past the last character, no further match is sought.
      if (n >= length) break;
    }
    count = static_cast<int64_t>(matches.size());
    if (count == 0) return;
    const int64_t newBytes =
        bytes + count * (static_cast<int64_t>(putText.size()) - static_cast<int64_t>(keyText.size()));
    if (!FitsTextLimit(newBytes, "Replace")) return;
    Rep* rep = NewRep(std::max<uint32_t>(kMinCapacity, static_cast<uint32_t>(newBytes) + 1));
    char* out = rep->Text();
    int32_t copied = 0;
    for (const int32_t match : matches) {
      // Each step copies the untouched bytes before a match, then the replacement, and moves
      // copied past the match; the last copy brings the tail and its terminator.
      std::memcpy(out, text + copied, static_cast<size_t>(match - copied));
      out += match - copied;
      std::memcpy(out, putText.data(), putText.size());
      out += putText.size();
      copied = match + static_cast<int32_t>(keyText.size());
    }
    std::memcpy(out, text + copied, static_cast<size_t>(bytes - copied) + 1);
    rep->SetBytes(static_cast<int32_t>(newBytes));
    // Every match changes the character count by the same difference.
    rep->SetChars(static_cast<int32_t>(length + count * (putChars - soughtChars)));
    ReplaceRep(rep);
    return;
  }

  // Backward, a search may reach into a replacement made before, so the
  // text searched is the untouched front followed by the tail built so far.
  TReversedText tail;  // what follows the untouched front text[0, front)
  // front shrinks to each match's offset; everything from front on is already final and lives in
  // tail.
  int32_t front = bytes;
  {
    auto byteAt = [&](size_t at) -> int {
      // byteAt reads the text as it stands after the replacements so far: the untouched front,
      // then the tail, then -1 past the end.
      if (at < static_cast<size_t>(front)) return static_cast<unsigned char>(text[at]);
      at -= static_cast<size_t>(front);
      return at < tail.Bytes() ? tail.At(at) : -1;
    };
    auto matchesAt = [&](int32_t at) {
      for (size_t i = 0; i < keyText.size(); ++i) {
        if (!equalAt(byteAt(static_cast<size_t>(at) + i), i)) return false;
      }
      return true;
    };
    int32_t n = SearchStart(start, flags, length);
    int32_t offset = n >= 0 ? original.ByteOffsetOf(n) : 0;
    while (n >= 0) {
      while (n >= 0 && !matchesAt(offset)) {
        if (flags & kAnchored) n = -1;
        if (n < 0) break;
        offset = StepBack(text, offset);
        --n;
      }
      if (n < 0) break;
      const size_t after = static_cast<size_t>(offset) + keyText.size();
      // A match reaching into the rebuilt tail swallows that many of its bytes. A match ending
      // inside the front keeps the untouched bytes between its end and the old front.
      if (after >= static_cast<size_t>(front)) {
        tail.DropFront(after - static_cast<size_t>(front));
      } else {
        tail.Prepend(std::string_view(text + after, static_cast<size_t>(front) - after));
      }
      // Example: "aab", needle "ab", replacement "b", backward. The match at 1 gives tail "b" and
      // front 1. At 0 the bytes read are 'a' from the front and 'b' from the tail, so it matches
      // again: DropFront(1) empties the tail, "b" is prepended, and the result is "b".
      tail.Prepend(putText);
      front = offset;
      ++count;
      // After character 0 no candidate is left.
      if (n == 0) break;
      // The next candidate is one character back in the old text, so candidates never start inside
      // a replacement.
      offset = StepBack(text, offset);
      --n;
    }
  }
  if (count == 0) return;

  // The result is the untouched front text[0, front) followed by the tail.
  const int64_t newBytes = static_cast<int64_t>(front) + static_cast<int64_t>(tail.Bytes());
  if (!FitsTextLimit(newBytes, "Replace")) return;
  Rep* rep = NewRep(std::max<uint32_t>(kMinCapacity, static_cast<uint32_t>(newBytes) + 1));
  std::memcpy(rep->Text(), text, static_cast<size_t>(front));
  *tail.CopyTo(rep->Text() + front) = '\0';
  rep->SetBytes(static_cast<int32_t>(newBytes));
  // With the example above: 3 characters + 2 × (1 - 2) = 1.
  rep->SetChars(static_cast<int32_t>(length + count * (putChars - soughtChars)));
  ReplaceRep(rep);
}

void TString::ToLower() {
  if (IsEmpty()) return;
  MakePrivate();
  auto* text = reinterpret_cast<unsigned char*>(rep_->Text());
  const int32_t bytes = rep_->Bytes();
  // Only ASCII changes, so neither count nor the cached pair needs touching.
  for (int32_t i = 0; i < bytes; ++i) text[i] = LowerAscii(text[i]);
}

// --- New strings from old --------------------------------------------------

TString TString::Concat(const TString& a, const TString& b) {
  const int32_t aBytes = a.ByteLength();
  const int32_t bBytes = b.ByteLength();
  // A refused size gives the empty string, not part of the text.
  if (!FitsTextLimit(static_cast<int64_t>(aBytes) + bBytes, "Concat")) return TString();
  Rep* rep = NewRep(std::max(kMinCapacity, static_cast<uint32_t>(aBytes + bBytes) + 1));
  std::memcpy(rep->Text(), a.CStr(), static_cast<size_t>(aBytes));
  // b's terminator ends the new text; a null record reads as an empty text through CStr.
  std::memcpy(rep->Text() + aBytes, b.CStr(), static_cast<size_t>(bBytes) + 1);
  rep->SetBytes(aBytes + bBytes);
  // A null record has 0 characters; an unknown count on either side makes the total unknown.
  const int32_t aChars = a.rep_ ? a.rep_->Chars() : 0;
  const int32_t bChars = b.rep_ ? b.rep_->Chars() : 0;
  rep->SetChars(aChars >= 0 && bChars >= 0 ? aChars + bChars : -1);
  return TString(rep);
}

TString TString::PlusChar(const TString& a, uint32_t codePoint) {
  TString result = a;
  result.AppendChar(codePoint);
  return result;
}

TString TString::Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TString result = VFormat(format, arguments);
  va_end(arguments);
  return result;
}

namespace {

// The format with every width and precision written as a number above
// kMaxFormatWidth lowered to it; false when none is (the format serves as it
// is). Widths taken from arguments ("*") are the caller's and stay.
bool CapFormatWidths(const char* format, std::string& capped) {
  bool changed = false;
  const std::string_view text(format);
  size_t copied = 0;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Copies up to at, then the number [at, end) capped.
  auto capNumber = [&](size_t at, size_t end) {
    const std::string_view digits = text.substr(at, end - at);
    const size_t significant = digits.find_first_not_of('0');
    // All zeros leave the number as it is.
    if (significant == std::string_view::npos) return;
    const std::string_view value = digits.substr(significant);
    // Fewer than four significant digits are kept. A four-digit number is kept when it is no
    // greater, as text, than the limit's digits, which for texts of equal length is numeric order.
    // Longer numbers are lowered.
    if (value.size() < 4 || (value.size() == 4 && value <= std::to_string(kMaxFormatWidth))) return;
    // The part not yet copied, up to the number, goes out unchanged, followed by the limit in the
    // number's place; copied marks the next byte still to copy.
    capped.append(text.substr(copied, at - copied));
    capped += std::to_string(kMaxFormatWidth);
    copied = end;
    changed = true;
  };
  for (size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
    ++i;
    // A doubled % is a literal percent sign, not a conversion.
    if (i < text.size() && text[i] == '%') {
      ++i;
      continue;
    }
    // An argument position ("%2$d") is not a width.
    size_t digitsEnd = i;
    while (digitsEnd < text.size() && isDigit(text[digitsEnd])) ++digitsEnd;
    // Digits not followed by '$' are not skipped, so the flag and width scans below read them
    // again.
    if (digitsEnd < text.size() && text[digitsEnd] == '$') i = digitsEnd + 1;
    while (i < text.size() && std::string_view("-+ #0'I").find(text[i]) != std::string_view::npos) ++i;
    // Example: "%-123456s" has flag '-' and width 123456, which is replaced by kMaxFormatWidth.
    size_t end = i;
    while (end < text.size() && isDigit(text[end])) ++end;
    capNumber(i, end);
    i = end;
    // A precision after '.' gets the same cap.
    if (i < text.size() && text[i] == '.') {
      ++i;
      end = i;
      while (end < text.size() && isDigit(text[end])) ++end;
      capNumber(i, end);
      i = end;
    }
  }
  // Nothing is copied when no number changed; the caller then keeps the original format.
  if (changed) capped.append(text.substr(copied));
  return changed;
}

}  // namespace

TString TString::VFormat(const char* format, va_list arguments) {
  if (!format) return TString();
  std::string capped;
  // capped is a local here, so it outlives both vsnprintf calls that read it.
  if (CapFormatWidths(format, capped)) format = capped.c_str();
  char buffer[4096];
  va_list again;
  // The first vsnprintf consumes arguments, so a copy is kept for a second pass with a larger
  // buffer.
  va_copy(again, arguments);
  // errno is cleared so that a failure can be told apart by its value.
  errno = 0;
  const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  TString result;
  if (length < 0) {
    // The C library refuses a result past INT_MAX bytes.
    if (errno == EOVERFLOW) FitsTextLimit(static_cast<int64_t>(INT32_MAX) + 1, "Format");
  } else if (length < static_cast<int>(sizeof(buffer))) {
    // A result that fits the stack buffer is cleaned as outside bytes: it ends at the first zero
    // byte a %c may have written, and malformed UTF-8 becomes U+FFFD.
    result.rep_ = RepFromOutsideBytes(buffer, static_cast<size_t>(length), 0);
  } else if (FitsTextLimit(length, "Format")) {
    // The first call's return value gives the full length; the heap buffer holds it and the
    // terminator, and the second call formats again from the copied arguments.
    const auto size = static_cast<size_t>(length) + 1;
    std::unique_ptr<char[]> big(new char[size]);
    std::vsnprintf(big.get(), size, format, again);
    result.rep_ = RepFromOutsideBytes(big.get(), static_cast<size_t>(length), 0);
  }
  va_end(again);
  // A refused size or a failed format gives the empty string.
  return result;
}

}  // namespace RE50
