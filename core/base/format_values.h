#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/base/engine_string.h"

namespace RE50 {

// Type-safe formatting: FormatValues("%s%d", name, 3) turns every value into
// what its conversion letter needs (text, character, integer or double) before the
// printf formatter sees it, so a wrong type never reads a mismatched vararg.
//
// "%%" is a literal "%"; "%" digit "%" formats value number digit as text;
// any other spec runs from "%" to the first of the letters "cdieEfgGosuxXpn".
// A spec without a value of its number formats value 1.

struct FormatState {
  int32_t position = 0;        // character index where the next scan starts
  int32_t specEnd = -1;        // character index of the current spec's last character
  int32_t argumentNumber = -1; // 1-based value number of the current spec
  int32_t nextSequential = 1;  // number given to the next spec that names none
  TString specText;            // the current spec, "%" to its conversion letter
  TString output;              // the text built so far
  int32_t valueKind = 0;       // one of the kinds below
};

enum FormatKind : int32_t {
  kFormatText = 0,        // s and every positional spec
  kFormatChar = 1,        // c
  kFormatInteger = 2,     // d i o u x X p n
  kFormatDouble = 3,      // e E f g G
  kFormatLongDouble = 4,  // e E f g G with "L" just before the letter
};

// Appends the literal text before the next spec to the output and makes that
// spec current; false when there is none (the rest of the text is appended).
bool FormatNextSpec(FormatState& state, const TString& format);

// The text of one value under the current spec.
TString FormatValue(const FormatState& state, bool value);
TString FormatValue(const FormatState& state, float value);
TString FormatValue(const FormatState& state, double value);
TString FormatValue(const FormatState& state, const TString& value);
TString FormatValue(const FormatState& state, const char* value);
TString FormatValue(const FormatState& state, char* value);
// Integers keep their full width: a 64-bit value under "%ld", "%x" or "%p"
// prints all of its bits.
TString FormatSignedValue(const FormatState& state, int64_t value, bool wide);
TString FormatUnsignedValue(const FormatState& state, uint64_t value, bool wide);
TString FormatPointerValue(const FormatState& state, const void* value);

template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
TString FormatValue(const FormatState& state, T value) {
  constexpr bool wide = sizeof(T) > 4;
  if constexpr (std::is_signed_v<T>) {
    return FormatSignedValue(state, static_cast<int64_t>(value), wide);
  } else {
    return FormatUnsignedValue(state, static_cast<uint64_t>(value), wide);
  }
}

template <typename T>
  requires std::is_enum_v<T>
TString FormatValue(const FormatState& state, T value) {
  return FormatValue(state, static_cast<std::underlying_type_t<T>>(value));
}

// Pointers to objects (C texts have their own overloads).
template <typename T>
  requires(!std::is_same_v<std::remove_cv_t<T>, char>)
TString FormatValue(const FormatState& state, T* value) {
  return FormatPointerValue(state, static_cast<const void*>(value));
}

namespace format_detail {

// Value number k (1-based) for k = 2..N, else value 1.
template <typename... Values>
TString FormatSelected(const FormatState& state, const Values&... values) {
  TString text;
  constexpr int32_t count = static_cast<int32_t>(sizeof...(Values));
  const int32_t number = state.argumentNumber;
  const int32_t selected = (number >= 2 && number <= count) ? number - 1 : 0;
  int32_t i = 0;
  ((i++ == selected ? (void)(text = FormatValue(state, values)) : (void)0), ...);
  return text;
}

}  // namespace format_detail

template <typename... Values>
TString FormatValues(const TString& format, const Values&... values) {
  FormatState state;
  while (FormatNextSpec(state, format)) {
    state.output.Append(format_detail::FormatSelected(state, values...));
  }
  return state.output;
}

template <typename... Values>
void FormatAssign(TString& target, const TString& format, const Values&... values) {
  target = FormatValues(format, values...);
}

}  // namespace RE50
