/*
 * Checks the engine's command-line helpers against literal command lines. ParseOptionPairs reads
 * the "options=" list, SwitchValue and HasSwitch handle single switches, and WithoutCheatCode
 * strips the cheat switch together with its code. The two file-name filters are checked as well.
 * Pairs turns the parsed TString pairs into std::string pairs in order, so whole results compare
 * with one EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/engine/command_line.h"

namespace RE50 {
namespace {

using TPairs = std::vector<std::pair<std::string, std::string>>;

TPairs Pairs(const char* commandLine) {
  TPairs pairs;
  for (const auto& [key, value] : ParseOptionPairs(commandLine)) {
    pairs.emplace_back(key.CStr(), value.CStr());
  }
  return pairs;
}

TEST(OptionPairs, ReadAsTheLaunchersWriteThem) {
  struct TCase {
    const char* commandLine;
    TPairs expected;
  };
  // Read together, the cases show that a value ends at the next "&", or at a blank once no "&" is
  // left. Text after that blank is read as one more pair, so "-wd=x" counts but a bare "x" without
  // "=" is dropped. A blank right after "options=" gives nothing.
  const std::vector<TCase> cases = {
      {"options=volume=3&full=1 -wd=x", {{"volume", "3"}, {"full", "1"}, {"-wd", "x"}}},
      // Two blanks: the text after the first starts with a blank and ends it.
      {"options=volume=3&full=1  -wd=x", {{"volume", "3"}, {"full", "1"}}},
      // A value runs to the next "&", blanks and all.
      {"options=a=1 b&c=2", {{"a", "1 b"}, {"c", "2"}}},
      {"options=a", {}},
      {"options=a=1&b=2 x", {{"a", "1"}, {"b", "2"}}},
      {"game.exe -qwix options=memorymax=1000", {{"memorymax", "1000"}}},
      {"options=key=", {{"key", ""}}},
      {"options=a=1&", {{"a", "1"}}},
      {"options=a=x=y", {{"a", "x=y"}}},
      {"options=", {}},
      {"options= a=1", {}},
      {"no options here", {}},
      {"", {}},
  };
  for (const TCase& test : cases) {
    EXPECT_EQ(Pairs(test.commandLine), test.expected) << test.commandLine;
  }
  // A null command line gives an empty list rather than failing.
  EXPECT_TRUE(ParseOptionPairs(nullptr).empty());
}

// skip is the number of characters stepped over after the name before the value starts. With
// "--cheat  two" the one step lands on the second blank, so the value is empty.
TEST(SwitchValue, RunsToTheNextBlank) {
  struct TCase {
    const char* commandLine;
    const char* name;
    int skip;
    const char* expected;
  };
  const std::vector<TCase> cases = {
      {"-url=abc def", "-url=", 0, "abc"},
      {"x -url=http://a/b?c=d", "-url=", 0, "http://a/b?c=d"},
      {"-url=", "-url=", 0, ""},
      {"--cheat CODE9 --stringtest", "--cheat", 1, "CODE9"},
      // The switch at the very end: nothing to step over, nothing read.
      {"game --cheat", "--cheat", 1, ""},
      {"game --cheat ", "--cheat", 1, ""},
      {"--cheat  two", "--cheat", 1, ""},
      {"nothing", "--cheat", 1, ""},
  };
  for (const TCase& test : cases) {
    EXPECT_STREQ(SwitchValue(test.commandLine, test.name, test.skip).CStr(), test.expected)
        << test.commandLine;
  }
  // HasSwitch compares case-sensitively, and a null command line has no switches.
  EXPECT_TRUE(HasSwitch("a --stringtest", "--stringtest"));
  EXPECT_FALSE(HasSwitch("a --StringTest", "--stringtest"));
  EXPECT_FALSE(HasSwitch(nullptr, "--stringtest"));
}

// Each "--cheat" is removed with the word after it and one blank, even when it appears twice.
// Other switches are left alone.
TEST(WithoutCheatCode, DropsTheSwitchAndItsCode) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"a --cheat XYZ b", "a b"},
      {"--cheat XYZ b", "b"},
      {"a --cheat XYZ", "a"},
      {"a --cheat", "a"},
      {"--cheat A --cheat B x", "x"},
      {"options=a=1 --multiple", "options=a=1 --multiple"},
      {"", ""},
  };
  for (const auto& [commandLine, expected] : cases) {
    EXPECT_STREQ(WithoutCheatCode(commandLine).CStr(), expected) << commandLine;
  }
}

// From the cases, a string file must start with the given folder prefix followed by "string" and
// contain ".xml". A module name needs ".ztmod" and no folder or prefix part, and one exact name is
// refused while the same name with more characters after it passes.
TEST(EngineFileNames, StringFilesAndHandlerModules) {
  const std::vector<std::pair<const char*, bool>> stringFiles = {
      {"user:strings.xml", true},       {"user:stringsextra.xml", true},
      {"user:string.xml.old", true},    {"user:mystrings.xml", false},
      {"user:strings.txt", false},      {"common:strings.xml", false},
      {"user:", false},
  };
  for (const auto& [name, expected] : stringFiles) {
    EXPECT_EQ(IsEngineStringFile(name, "user:"), expected) << name;
  }
  EXPECT_TRUE(IsEngineStringFile("common:strings_de.xml", "common:"));

  const std::vector<std::pair<const char*, bool>> modules = {
      {"metrics.ztmod", true},       {"a.ztmod.bak", true},
      {"scoutlook.ztmod", false},    {"notamodule.dll", false},
      {"user:evil.ztmod", false},    {"common:evil.ztmod", false},
      {"sub/deep.ztmod", false},     {"scoutlook.ztmod2", true},
  };
  for (const auto& [name, expected] : modules) {
    EXPECT_EQ(IsHandlerModuleName(name), expected) << name;
  }
}

}  // namespace
}  // namespace RE50
