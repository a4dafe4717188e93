/*
 * Turns one value into text under one printf-style spec, after FormatNextSpec has split the format
 * and chosen the spec's kind. A FormatState holds the scan position and the text built so far.
 * Each FormatValue overload maps its value onto the kind (text, character, integer, double or long
 * double) and converts it where they differ. The helpers then rebuild a printf format from the
 * spec's flags, width and precision only, adding a length modifier chosen from the value's real
 * type. Callers alternate between FormatNextSpec and appending one value's text, until
 * FormatNextSpec returns false.
 */
#include "core/base/format_values.h"

#include <cmath>
#include <string>
#include <string_view>

namespace RE50 {
namespace {

const char kConversionLetters[] = "cdieEfgGosuxXpn";

// before is the character just ahead of the letter, so only an "L" directly before e, E, f, g or G
// selects the long-double kind; the other conversion letters (d i o u x X p n) count as integers.
int32_t KindOfLetter(uint32_t letter, uint32_t before) {
  switch (letter) {
    case 's':
      return kFormatText;
    case 'c':
      return kFormatChar;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      return before == 'L' ? kFormatLongDouble : kFormatDouble;
    default:
      return kFormatInteger;
  }
}

// The parts of a spec that printf may see. The spec text keeps whatever
// stood between "%" and its letter; only flags, width and precision are
// passed on, and the length modifier is chosen from the value's real type.
// So "%*d" or "%2$d" can never make printf read a vararg that is not there,
// and "%ld" of a 32-bit value or "%d" of a 64-bit one passes the right width.
struct PrintfSpec {
  std::string layout;  // flags, width, precision
  char letter = 's';
  bool narrow = false;  // "h" or "hh" asked for a short
  const char* narrowModifier = "";
};

// A spec shorter than two characters keeps the defaults, letter 's' and no layout. For example,
// "%-08.3lf" gives the body "-08.3l": flags end at 2, width at 3 and precision at 5, so the layout
// is "-08.3" and the "l" left over is ignored.
PrintfSpec ParseSpec(const TString& specText) {
  PrintfSpec spec;
  const std::string_view text = specText.CStr();
  if (text.size() < 2) return spec;
  spec.letter = text.back();
  const std::string_view body = text.substr(1, text.size() - 2);
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0;
  while (i < body.size() && std::string_view("-+ #0'").find(body[i]) != std::string_view::npos) ++i;
  while (i < body.size() && isDigit(body[i])) ++i;
  size_t layoutEnd = i;
  if (i < body.size() && body[i] == '.') {
    ++i;
    // With "%.*f" the star is stepped over while layoutEnd stays before the dot, so the layout is
    // empty and printf uses its default precision.
    if (i < body.size() && body[i] == '*') {
      ++i;  // a precision taken from a value: none
    } else {
      while (i < body.size() && isDigit(body[i])) ++i;
      layoutEnd = i;
    }
  }
  spec.layout.assign(body.data(), layoutEnd);
  const std::string_view rest = body.substr(i);
  // "hh" is looked for first because it also contains "h"; any other modifier characters in the
  // rest are dropped.
  if (rest.find("hh") != std::string_view::npos) {
    spec.narrowModifier = "hh";
  } else if (rest.find('h') != std::string_view::npos) {
    spec.narrowModifier = "h";
  }
  spec.narrow = *spec.narrowModifier != '\0';
  return spec;
}

bool IsUnsignedLetter(char letter) {
  return letter == 'o' || letter == 'u' || letter == 'x' || letter == 'X';
}

// Kind 0: the value's text under the spec's flags, width and precision.
TString FormatText(const FormatState& state, const char* text) {
  const PrintfSpec spec = ParseSpec(state.specText);
  // Only flags, width and precision survive, so "%-10.3s" of "abcdef" prints "abc" padded to ten
  // columns; a null text prints as empty.
  const std::string format = "%" + spec.layout + "s";
  return TString::Format(format.c_str(), text ? text : "");
}

// Kind 2 for any integer; wide values keep all 64 bits.
TString FormatInteger(const FormatState& state, uint64_t bits, bool wide) {
  const PrintfSpec spec = ParseSpec(state.specText);
  if (spec.letter == 'n') return TString();  // writes nothing, anywhere
  if (spec.letter == 'p') {
    // A narrow value is cut to its low 32 bits before it becomes an address.
    const auto address = static_cast<uintptr_t>(wide ? bits : static_cast<uint32_t>(bits));
    const std::string format = "%" + spec.layout + "p";
    return TString::Format(format.c_str(), reinterpret_cast<void*>(address));
  }
  const bool unsignedLetter = IsUnsignedLetter(spec.letter);
  // Values of 32 bits or less, and any "h" or "hh" spec, go through int or unsigned int. printf
  // then narrows further on h, so "%hx" of 0x12345 prints "2345".
  if (spec.narrow || !wide) {
    const std::string format = "%" + spec.layout + spec.narrowModifier + spec.letter;
    if (unsignedLetter) return TString::Format(format.c_str(), static_cast<unsigned int>(bits));
    // Signed letters reinterpret the low 32 bits, so a narrow 0xFFFFFFFF prints -1 under "%d".
    return TString::Format(format.c_str(), static_cast<int>(static_cast<int32_t>(bits)));
  }
  // Wide values always get "ll", whatever modifier the spec had, so all 64 bits reach printf.
  const std::string format = "%" + spec.layout + "ll" + spec.letter;
  if (unsignedLetter) return TString::Format(format.c_str(), static_cast<unsigned long long>(bits));
  return TString::Format(format.c_str(), static_cast<long long>(bits));
}

// Kinds 3 and 4. The long-double spec gets a real long double.
TString FormatDouble(const FormatState& state, double value) {
  const PrintfSpec spec = ParseSpec(state.specText);
  // The kind chooses the L modifier; the spec's own "L" is never part of the layout.
  if (state.valueKind == kFormatLongDouble) {
    const std::string format = "%" + spec.layout + "L" + spec.letter;
    return TString::Format(format.c_str(), static_cast<long double>(value));
  }
  const std::string format = "%" + spec.layout + spec.letter;
  return TString::Format(format.c_str(), value);
}

TString FormatCodePoint(uint64_t codePoint) {
  // Anything above 0x10FFFF, the last Unicode code point, gives empty text.
  return codePoint <= 0x10FFFF ? TString::FromChar(static_cast<uint32_t>(codePoint)) : TString();
}

// Truncation toward zero, kept inside the 32-bit range (NaN gives 0).
int32_t TruncateToInt(double value) {
  // NaN is the only value unequal to itself.
  if (!(value == value)) return 0;
  if (value <= -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

TString FormatFloating(const FormatState& state, double value) {
  switch (state.valueKind) {
    case kFormatChar:
      // The open range (-1, 1114112) keeps exactly the truncations 0..0x10FFFF; fabs turns the -0
      // from inputs such as -0.5 into 0.
      return value > -1.0 && value < 1114112.0 ? FormatCodePoint(static_cast<uint64_t>(std::fabs(std::trunc(value))))
                                               : TString();
    case kFormatInteger:
      // Clamped to 32 bits and passed as narrow: 3.9 under "%x" prints "3" and -2.5 under "%d"
      // prints "-2".
      return FormatInteger(state, static_cast<uint64_t>(static_cast<int64_t>(TruncateToInt(value))), false);
    case kFormatDouble:
    case kFormatLongDouble:
      return FormatDouble(state, value);
    default:
      // Under "%s" the number is first written with "%f", so 1.5 becomes "1.500000" before the
      // spec's width and precision apply.
      return FormatText(state, TString::Format("%f", value).CStr());
  }
}

}  // namespace

bool FormatNextSpec(FormatState& state, const TString& format) {
  // Never destroyed: other threads may still format (log) while exit() runs
  // the static destructors.
  static const TString& letters = *new TString(kConversionLetters);
  const int32_t length = format.Length();
  // Clamping the position means calls after the end append nothing and keep returning false.
  const int32_t position = std::min(state.position, length);

  // The literal runs from the scan's start, not from i, so every "%%" stepped over is collapsed
  // here in one pass.
  auto appendLiteral = [&](int32_t end) {
    TString literal = format.Substring(position, end - position);
    if (literal.IsEmpty()) return;
    literal.Replace("%%", "%", kAll);
    state.output.Append(literal);
  };

  for (int32_t i = position; i < length;) {
    i = format.Find('%', 0, i);
    if (i < 0) break;
    const uint32_t next = format.CharAt(i + 1);
    // "%%" is no spec: both characters are skipped and stay in the literal.
    if (next == '%') {
      i += 2;
      continue;
    }
    // A single digit between two '%' signs, as in "%2%", formats that value as text and takes no
    // sequential number; "%0%", like any number outside 2..N, falls to value 1 in FormatSelected.
    if (IsDigitChar(next) && format.CharAt(i + 2) == '%') {
      state.specText = "%s";
      state.specEnd = i + 2;
      state.argumentNumber = static_cast<int32_t>(next - '0');
      state.valueKind = kFormatText;
    } else {
      // The spec ends at the first conversion letter at or after the '%', and whatever lies
      // between stays in specText for ParseSpec to filter.
      const int32_t end = format.FindFirstOf(letters, i);
      if (end < 0) break;  // this "%" stays literal text
      state.specText = format.Substring(i, end - i + 1);
      state.specEnd = end;
      state.argumentNumber = state.nextSequential++;
      // For a bare "%f" the character before the letter is the '%' itself.
      state.valueKind = KindOfLetter(format.CharAt(end), format.CharAt(end - 1));
    }
    appendLiteral(i);
    state.position = state.specEnd + 1;
    return true;
  }
  // With no further spec, the rest of the format is appended as literal text, including a lone '%'
  // that has no letter.
  appendLiteral(length);
  state.position = length;
  return false;
}

TString FormatSignedValue(const FormatState& state, int64_t value, bool wide) {
  switch (state.valueKind) {
    case kFormatChar:
      // A negative value has no character and gives empty text.
      return value >= 0 ? FormatCodePoint(static_cast<uint64_t>(value)) : TString();
    case kFormatInteger:
      return FormatInteger(state, static_cast<uint64_t>(value), wide);
    case kFormatDouble:
    case kFormatLongDouble:
      return FormatDouble(state, static_cast<double>(value));
    default:
      return FormatText(state, TString::Format("%lld", static_cast<long long>(value)).CStr());
  }
}

TString FormatUnsignedValue(const FormatState& state, uint64_t value, bool wide) {
  switch (state.valueKind) {
    case kFormatChar:
      return FormatCodePoint(value);
    case kFormatInteger:
      return FormatInteger(state, value, wide);
    case kFormatDouble:
    case kFormatLongDouble:
      return FormatDouble(state, static_cast<double>(value));
    default:
      return FormatText(state, TString::Format("%llu", static_cast<unsigned long long>(value)).CStr());
  }
}

TString FormatPointerValue(const FormatState& state, const void* value) {
  const auto address = reinterpret_cast<uintptr_t>(value);
  switch (state.valueKind) {
    case kFormatChar:
      return TString::FromChar('#');
    case kFormatInteger:
      // wide follows the pointer size, so a 64-bit address keeps all its bits under "%x" or "%p".
      return FormatInteger(state, address, sizeof(address) > 4);
    case kFormatDouble:
    case kFormatLongDouble:
      return FormatDouble(state, static_cast<double>(address));
    default:
      // Under "%s" a null pointer reads "[null]"; any other pointer prints as its address in
      // lowercase hex inside brackets.
      if (!value) return FormatText(state, "[null]");
      return FormatText(state, TString::Format("[%llx]", static_cast<unsigned long long>(address)).CStr());
  }
}

TString FormatValue(const FormatState& state, bool value) {
  switch (state.valueKind) {
    case kFormatChar:
      // Under "%c" true and false become 'T' and 'F'; numeric specs see 1 and 0.
      return TString::FromChar(value ? 'T' : 'F');
    case kFormatInteger:
    case kFormatDouble:
    case kFormatLongDouble:
      return FormatSignedValue(state, value ? 1 : 0, false);
    default:
      return FormatText(state, value ? "[true]" : "[false]");
  }
}

TString FormatValue(const FormatState& state, float value) { return FormatFloating(state, value); }

TString FormatValue(const FormatState& state, double value) { return FormatFloating(state, value); }

TString FormatValue(const FormatState& state, const TString& value) {
  switch (state.valueKind) {
    case kFormatChar:
      // Under "%c" only the first character counts; integer specs parse the text with ToInt and
      // double specs with ToFloat.
      return FormatCodePoint(value.CharAt(0));
    case kFormatInteger:
      return FormatSignedValue(state, value.ToInt(0), false);
    case kFormatDouble:
    case kFormatLongDouble:
      return FormatDouble(state, value.ToFloat(0));
    default:
      return FormatText(state, value.CStr());
  }
}

TString FormatValue(const FormatState& state, const char* value) {
  switch (state.valueKind) {
    case kFormatChar:
      // Integer and double specs print the pointer's address rather than parse the text; only the
      // long-double spec parses it. A null pointer gives empty text or 0.
      return value ? FormatCodePoint(Utf8Decode(value)) : TString();
    case kFormatInteger:
      return FormatPointerValue(state, value);
    case kFormatDouble:
      return FormatPointerValue(state, value);
    case kFormatLongDouble:
      return FormatDouble(state, value ? TString(value).ToFloat(0) : 0.0f);
    default:
      return FormatText(state, value ? value : "");
  }
}

TString FormatValue(const FormatState& state, char* value) {
  // Mutable C text takes exactly the const C text path.
  return FormatValue(state, static_cast<const char*>(value));
}

}  // namespace RE50
