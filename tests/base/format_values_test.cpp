/*
 * Checks FormatValues, which fills a printf-like template from mixed values. Each spec takes
 * either the next value in order or the one numbered by %N%, and that value is converted to suit
 * the spec's kind. The last test drives the same work one spec at a time through a FormatState,
 * which carries the output and the sequential counter from call to call.
 */
#include "core/base/format_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace RE50 {
namespace {

// Copies the engine string out through CStr so that EXPECT_EQ can compare it with a literal.
std::string F(const char* format, const auto&... values) {
  return FormatValues(format, values...).CStr();
}

TEST(FormatValuesTest, SpecsAndLiterals) {
  EXPECT_EQ(F("Score: %d", 42), "Score: 42");
  EXPECT_EQ(F("%i:%02i", 3, 7), "3:07");
  EXPECT_EQ(F("%2% and %1%", "a", "b"), "b and a");
  // With a single value every sequential spec reuses it, and on the next line surplus values are
  // ignored.
  EXPECT_EQ(F("%d %d %d", 5), "5 5 5");
  EXPECT_EQ(F("x", 1, 2.5f), "x");
  EXPECT_EQ(F("100%% of %s", "it"), "100% of it");
  EXPECT_EQ(F("50%% and 25%%", 1), "50% and 25%");
  // A lone '%' at the end stays literal, while "%%" collapses to one.
  EXPECT_EQ(F("Total %d: 100%", 5), "Total 5: 100%");
  EXPECT_EQ(F("%5d", 42), "   42");
  EXPECT_EQ(F("%s%d", "key", 3), "key3");
  // %N% counts from 1; both 0 and a number past the last value fall back to the first value.
  EXPECT_EQ(F("%0%", "first", "second"), "first");
  EXPECT_EQ(F("%9%", "first", "second"), "first");
  EXPECT_EQ(F("%1%-%s-%d", "p", 7), "p-p-7");  // positional specs use up no number
  EXPECT_EQ(F("50% done", 5), "50 5one");       // "% d" is a spec
  EXPECT_EQ(F("[%d]"), "[]");                    // no values at all
}

TEST(FormatValuesTest, TextSpecs) {
  EXPECT_EQ(F("%-4s|", "ab"), "ab  |");
  EXPECT_EQ(F("%ws", "ab"), "ab");
  EXPECT_EQ(F("%ls", "ab"), "ab");  // a wide length letter never reaches printf
  EXPECT_EQ(F("%.2s", "abcdef"), "ab");
  EXPECT_EQ(F("%s", TString("engine")), "engine");
  // A null C text prints as nothing, while bools, pointers and null pointers get bracketed forms
  // below.
  EXPECT_EQ(F("%s", static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(F("%s", 1.5f), "1.500000");
  EXPECT_EQ(F("%s", -12), "-12");
  EXPECT_EQ(F("%s", 4000000000u), "4000000000");
  EXPECT_EQ(F("%s", true), "[true]");
  EXPECT_EQ(F("%s", false), "[false]");
  EXPECT_EQ(F("%s", static_cast<int*>(nullptr)), "[null]");
  int object = 0;
  char expected[64];
  std::snprintf(expected, sizeof(expected), "[%llx]", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&object)));
  EXPECT_EQ(F("%s", &object), expected);
}

TEST(FormatValuesTest, CharacterSpecs) {
  // A number under %c is a code point written as UTF-8, here three bytes, and the next line shows
  // that the width is not applied.
  EXPECT_EQ(F("%c", 0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(F("%3c", 0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(F("%c", false), "F");
  EXPECT_EQ(F("%c", true), "T");
  EXPECT_EQ(F("%c", TString("xyz")), "x");
  // Only the first UTF-8 character of a text is taken, two bytes here.
  EXPECT_EQ(F("%c", "\xC3\xBC!"), "\xC3\xBC");
  EXPECT_EQ(F("%c", 65.9f), "A");
  int object = 0;
  EXPECT_EQ(F("%c", &object), "#");
  // A negative number prints no character at all.
  EXPECT_EQ(F("%c", -5), "");
}

TEST(FormatValuesTest, NumberSpecs) {
  EXPECT_EQ(F("%d", TString("12abc")), "12");
  EXPECT_EQ(F("%.1f", TString("2.5x")), "2.5");
  EXPECT_EQ(F("%d", -2.7f), "-2");
  EXPECT_EQ(F("%d", 1e20f), "2147483647");
  EXPECT_EQ(F("%d", true), "1");
  EXPECT_EQ(F("%.2f", 3), "3.00");
  EXPECT_EQ(F("%.2f", 0.125), "0.12");
  EXPECT_EQ(F("%.1Lf", 2.25f), "2.2");  // the long-double spec gets a long double
  EXPECT_EQ(F("%.1Lf", "7.5"), "7.5");  // ... and a C text's number
  EXPECT_EQ(F("%8x", 0xbeefu), "    beef");
  EXPECT_EQ(F("%x", -1), "ffffffff");
  EXPECT_EQ(F("%u", -1), "4294967295");
  // 70000 - 65536 = 4464, the 16-bit wrap that %hd asks for.
  EXPECT_EQ(F("%hd", 70000), "4464");
  EXPECT_EQ(F("%n", 5), "");
}

// 64-bit values keep all their bits whatever length letter the spec carries,
// and a 32-bit value under "%ld" is passed as what printf will read.
TEST(FormatValuesTest, WideValuesStayWhole) {
  EXPECT_EQ(F("%ld", int64_t{-5000000000}), "-5000000000");
  EXPECT_EQ(F("%d", int64_t{5000000000}), "5000000000");
  EXPECT_EQ(F("%lx", uint64_t{0x123456789abcdef0}), "123456789abcdef0");
  EXPECT_EQ(F("%x", 0x123456789abcdef0ul), "123456789abcdef0");
  EXPECT_EQ(F("%lu", static_cast<unsigned long>(-1)), "18446744073709551615");
  EXPECT_EQ(F("%ld", 7), "7");
  EXPECT_EQ(F("%lld", -7), "-7");
  EXPECT_EQ(F("%I64d", int64_t{-5000000000}), "-5000000000");
  EXPECT_EQ(F("%s", int64_t{-5000000000}), "-5000000000");
  EXPECT_EQ(F("%.0f", uint64_t{1} << 40), "1099511627776");

  int object = 0;
  const auto address = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&object));
  char hex[32];
  std::snprintf(hex, sizeof(hex), "%llx", address);
  // A pointer under %x prints its address as %llx would.
  EXPECT_EQ(F("%x", &object), hex);
  char pointer[32];
  std::snprintf(pointer, sizeof(pointer), "%p", static_cast<void*>(&object));
  EXPECT_EQ(F("%p", &object), pointer);
  EXPECT_EQ(F("%p", static_cast<void*>(nullptr)), F("%p", static_cast<int*>(nullptr)));
}

// Specs that would make printf read more than one value are cut to what
// is safe: a star width or a positional "$" is dropped.
TEST(FormatValuesTest, SpecsNeverReadMissingValues) {
  EXPECT_EQ(F("%*d", 42), "42");
  EXPECT_EQ(F("%2$d", 42), "42");
  // ".*" is dropped whole, so printf's default six decimals appear.
  EXPECT_EQ(F("%.*f", 1.5), "1.500000");
}

TEST(FormatValuesTest, DirectXErrorLineAndMixedValues) {
  const long code = static_cast<long>(0x8876086Cl);
  EXPECT_EQ(F("DX Error: %s (0x%x), File %s, Line %d", "D3DERR_INVALIDCALL", code, "device.cpp", 120),
            "DX Error: D3DERR_INVALIDCALL (0x8876086c), File device.cpp, Line 120");
  // Twelve sequential specs of mixed kinds check that each one takes the next value in turn.
  EXPECT_EQ(F("%d %d %d %d %s %.1f %u %d %d %.2f %d %u", 1, 2, 3, 4, "t", 0.5f, 6u, 7, 8, 9.25f, 10, 11u),
            "1 2 3 4 t 0.5 6 7 8 9.25 10 11");
  EXPECT_EQ(F("%s=%d (%s)", TString("k"), 3, true), "k=3 ([true])");
}

TEST(FormatValuesTest, StepByStep) {
  FormatState state;
  // The positional spec is reported with specText "%s" and argumentNumber 3, and specEnd 6 is the
  // index of its closing '%' (a=0, %%=1..2, b=3, %3%=4..6).
  const TString format("a%%b%3%c%5.1fd");
  ASSERT_TRUE(FormatNextSpec(state, format));
  EXPECT_STREQ(state.output.CStr(), "a%b");
  EXPECT_STREQ(state.specText.CStr(), "%s");
  EXPECT_EQ(state.argumentNumber, 3);
  EXPECT_EQ(state.valueKind, kFormatText);
  EXPECT_EQ(state.specEnd, 6);
  ASSERT_TRUE(FormatNextSpec(state, format));
  EXPECT_STREQ(state.output.CStr(), "a%bc");
  EXPECT_STREQ(state.specText.CStr(), "%5.1f");
  // The positional spec did not advance the counter, so the first sequential spec still gets
  // number 1; only after FormatValue uses it does nextSequential reach 2.
  EXPECT_EQ(state.argumentNumber, 1);
  EXPECT_EQ(state.valueKind, kFormatDouble);
  EXPECT_STREQ(FormatValue(state, 2.25f).CStr(), "  2.2");
  // The last call copies the trailing "d" into the output and returns false because no spec is
  // left.
  EXPECT_FALSE(FormatNextSpec(state, format));
  EXPECT_STREQ(state.output.CStr(), "a%bcd");
  EXPECT_EQ(state.nextSequential, 2);

  TString target("old");
  // FormatAssign replaces the target's old text instead of appending to it.
  FormatAssign(target, "%s!", "new");
  EXPECT_STREQ(target.CStr(), "new!");
}

}  // namespace
}  // namespace RE50
