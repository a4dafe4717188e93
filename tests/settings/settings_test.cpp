/*
 * Tests the process-wide settings store: string values under case-sensitive keys, defaults for
 * absent keys, IsEnabled reading a leading integer, loading a parsed XML document and the change
 * hook. It also covers the derived cheatmode flag, which is recomputed whenever computerid,
 * encryptionkey or cheatcode is written. The fixture clears the hook and the store before and
 * after each test because both are global and would otherwise carry over. Further tests check the
 * keyed hash behind the cheat code, the loader for its library, the whole-text comparison
 * ConstantTimeEquals, and that concurrent readers only ever see whole values.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/settings/cheat_code.h"

namespace RE50 {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is cleared before ClearConfig so a hook left by an earlier test cannot run during
    // the clearing.
    SetConfigChangedHook(nullptr);
    ClearConfig();
  }
  void TearDown() override {
    SetConfigChangedHook(nullptr);
    ClearConfig();
  }
};

TEST_F(SettingsTest, AnAbsentKeyGivesTheDefaultAndIsNotInserted) {
  // GetConfig returns the default without storing it: the next call with another default gets that
  // default, and with no default the result is an empty string.
  EXPECT_EQ(GetConfig("gamename", "Lumeris Application"), TString("Lumeris Application"));
  EXPECT_EQ(GetConfig("gamename", "other"), TString("other"));
  EXPECT_EQ(GetConfig("gamename"), TString());
  EXPECT_FALSE(IsEnabled("gamename"));
}

// Keys are compared with case, so "gamename" and "GameName" are two entries, and a second write to
// one key replaces its value.
TEST_F(SettingsTest, AWriteReplacesTheEarlierValueAndKeysKeepTheirCase) {
  SetConfig("gamename", "First");
  SetConfig("gamename", "Second");
  SetConfig("GameName", "Upper");
  EXPECT_EQ(GetConfig("gamename", ""), TString("Second"));
  EXPECT_EQ(GetConfig("GameName", ""), TString("Upper"));
}

TEST_F(SettingsTest, IsEnabledReadsTheLeadingInteger) {
  struct Case {
    const char* value;
    bool enabled;
  };
  // Trace: " 7" and "3x" are enabled because leading space is skipped and reading stops at the
  // first non-digit, giving 7 and 3. Meanwhile "yes", "true", "" and "00" all read as 0.
  const Case cases[] = {{"1", true},   {"2", true},     {"-1", true},    {"0", false}, {"", false},
                        {"yes", false}, {"true", false}, {" 7", true},    {"3x", true}, {"00", false}};
  for (const Case& c : cases) {
    SetConfig("nojit", c.value);
    EXPECT_EQ(IsEnabled("nojit"), c.enabled) << '"' << c.value << '"';
  }
}

TEST_F(SettingsTest, ASettingsDocumentStoresTheRootsChildElementsInOrder) {
  TiXmlDocument document;
  document.Parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<anything>"
      "  <gamename>X</gamename>"
      "  <nojit/>"
      "  <!-- a comment -->"
      "  <memorymax unit=\"bytes\">1000</memorymax>"
      "  <nested><inner>deep</inner></nested>"
      "  <gamename>Y</gamename>"
      "</anything>",
      nullptr, TIXML_ENCODING_UTF8);
  ASSERT_FALSE(document.Error());
  EXPECT_TRUE(ApplySettingsDocument(document));
  // Only direct children of the root are stored, by element name with their text. A repeated name
  // keeps the later value, so gamename ends as "Y", and the comment is skipped.
  EXPECT_EQ(GetConfig("gamename", "-"), TString("Y"));
  EXPECT_EQ(GetConfig("nojit", "-"), TString(""));
  EXPECT_FALSE(IsEnabled("nojit"));
  EXPECT_EQ(GetConfig("memorymax", "-"), TString("1000"));
  // An element holding only child elements stores an empty value, while its grandchildren and any
  // attributes never become keys.
  EXPECT_EQ(GetConfig("nested", "-"), TString(""));
  EXPECT_EQ(GetConfig("inner", "-"), TString("-"));
  EXPECT_EQ(GetConfig("unit", "-"), TString("-"));
  // Applying a document also writes cheatmode, here "0" because no cheat sources were given.
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("0"));
}

TEST_F(SettingsTest, ABrokenSettingsDocumentChangesNothing) {
  SetConfig("gamename", "Kept");
  TiXmlDocument document;
  document.Parse("<root><gamename>Lost</gamename>", nullptr, TIXML_ENCODING_UTF8);
  ASSERT_TRUE(document.Error());
  // A document with a parse error is refused before any write, so the earlier value survives and
  // cheatmode is never written.
  EXPECT_FALSE(ApplySettingsDocument(document));
  EXPECT_EQ(GetConfig("gamename", ""), TString("Kept"));
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("-"));
}

TEST_F(SettingsTest, TheHookHearsEveryWriteButNotTheCheatModeUpdate) {
  std::vector<std::pair<TString, TString>> heard;
  SetConfigChangedHook([&](const TString& key, const TString& value) {
    heard.emplace_back(key, value);
    // The hook may read the store: the write is already visible.
    EXPECT_EQ(GetConfig(key, "-"), value);
  });
  // Writing cheatcode re-evaluates and writes cheatmode, but that derived write does not reach the
  // hook: two writes give exactly two calls.
  SetConfig("memorymax", "1000");
  SetConfig("cheatcode", "abc");
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].first, TString("memorymax"));
  EXPECT_EQ(heard[0].second, TString("1000"));
  EXPECT_EQ(heard[1].first, TString("cheatcode"));
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("0"));

  // With the hook cleared, later writes are not reported and the count stays at two.
  SetConfigChangedHook(nullptr);
  SetConfig("memorymax", "2000");
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SettingsTest, TheHookMayWriteSettingsItself) {
  SetConfigChangedHook([](const TString& key, const TString&) {
    if (key == TString("getspecs")) SetConfig("specs", "collected");
  });
  // SetConfig called from inside the hook completes and its value is stored, so a hook may chain
  // further writes.
  SetConfig("getspecs", "1");
  EXPECT_EQ(GetConfig("specs", ""), TString("collected"));
}

TEST_F(SettingsTest, ClearEmptiesTheStore) {
  SetConfig("gamename", "X");
  ClearConfig();
  EXPECT_EQ(GetConfig("gamename", "-"), TString("-"));
}

TEST_F(SettingsTest, TheCommonKeyListHoldsTheEngineNamesInOrder) {
  // The key list has 33 entries before Count. ConfigKeyName gives the lower-case setting name,
  // which can differ from the enum name, as Debug3d maps to "3ddebug".
  EXPECT_EQ(static_cast<int>(EConfigKey::Count), 33);
  EXPECT_STREQ(ConfigKeyName(EConfigKey::CheatMode), "cheatmode");
  EXPECT_STREQ(ConfigKeyName(EConfigKey::EncryptionKey), "encryptionkey");
  EXPECT_STREQ(ConfigKeyName(EConfigKey::Debug3d), "3ddebug");
  EXPECT_STREQ(ConfigKeyName(EConfigKey::PortraitOrientation), "portraitorientation");
}

class CheatModeTest : public SettingsTest {};

TEST_F(CheatModeTest, OnlyTheCodeMadeForThisComputerAndKeyTurnsItOn) {
  // The expected code is derived from the computer id and the encryption key, and each case below
  // changes one input or the code.
  const TString code = ExpectedCheatCode("A1B2C3D4E5F60708", "VexmoorKey12");
  struct Case {
    const char* name;
    const char* computerId;
    const char* key;
    TString cheatCode;
    const char* cheatMode;
  };
  // Only the whole 16-character code for this id and key turns cheatmode on. A 15-character
  // prefix, one extra character, an empty key, an empty code or the bare computer id all give "0".
  const Case cases[] = {
      {"matching", "A1B2C3D4E5F60708", "VexmoorKey12", code, "1"},
      {"other computer", "A1B2C3D4E5F60709", "VexmoorKey12", code, "0"},
      {"other key", "A1B2C3D4E5F60708", "VexmoorKey13", code, "0"},
      {"empty key", "A1B2C3D4E5F60708", "", code, "0"},
      {"empty code", "A1B2C3D4E5F60708", "VexmoorKey12", "", "0"},
      {"code cut short", "A1B2C3D4E5F60708", "VexmoorKey12", code.Substring(0, 15), "0"},
      {"code with more", "A1B2C3D4E5F60708", "VexmoorKey12", code + TString("0"), "0"},
      {"the id itself", "A1B2C3D4E5F60708", "VexmoorKey12", "A1B2C3D4E5F60708", "0"},
  };
  for (const Case& c : cases) {
    // The store is cleared per case so no source from the previous case remains, and after the
    // three writes the last evaluation decides the flag.
    ClearConfig();
    SetConfig("computerid", c.computerId);
    SetConfig("encryptionkey", c.key);
    SetConfig("cheatcode", c.cheatCode);
    EXPECT_EQ(GetConfig("cheatmode", "-"), TString(c.cheatMode)) << c.name;
  }
}

TEST_F(CheatModeTest, WritingAnySourceKeyReevaluatesAtOnce) {
  SetConfig("encryptionkey", "VexmoorKey12");
  SetConfig("cheatcode", ExpectedCheatCode("machine-1", "VexmoorKey12"));
  // With no computerid yet the code cannot match, and cheatmode is written as "0" rather than left
  // absent.
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("0"));
  SetConfig("computerid", "machine-1");
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("1"));
  // Changing only the computer id turns the flag off again without touching the code.
  SetConfig("computerid", "machine-2");
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("0"));
  SetConfig("cheatcode", ExpectedCheatCode("machine-2", "VexmoorKey12"));
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("1"));
  // Emptying the key turns the flag off even though the code matched.
  SetConfig("encryptionkey", "");
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("0"));
}

TEST_F(CheatModeTest, AnExplicitUpdateWritesTheFlagEvenWithoutSources) {
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("-"));
  // Before any write cheatmode is absent, and UpdateCheatMode writes "0" when no source is set.
  UpdateCheatMode();
  EXPECT_EQ(GetConfig("cheatmode", "-"), TString("0"));
}

TEST(CheatCodeTest, CodesDifferBetweenComputersAndKeys) {
  const TString base = ExpectedCheatCode("computer-a", "key-1");
  // The code is 16 characters and the same inputs always give the same code, while an empty
  // computer id gives a different one.
  EXPECT_EQ(base.Length(), 16);
  EXPECT_EQ(base, ExpectedCheatCode("computer-a", "key-1"));
  EXPECT_NE(base, ExpectedCheatCode("computer-b", "key-1"));
  EXPECT_NE(base, ExpectedCheatCode("computer-a", "key-2"));
  EXPECT_NE(base, ExpectedCheatCode("", "key-1"));
}

TEST(CheatCodeTest, TheKeyedHashMatchesTheStandardTestVectors) {
  // RFC 4231, test cases 1, 2 and 6 (a key longer than one block).
  EXPECT_EQ(HmacSha256Hex(std::string(20, '\x0b'), "Hi There"),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(HmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(HmacSha256Hex(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

// libcrypto is loaded at the first check; one missing, or a library
// without the hash, is refused with the reason.
TEST(CheatCodeTest, TheHashLibraryLoaderRefusesWhatIsMissingOrLacksTheHash) {
  const struct {
    const char* name;
    bool loads;
    const char* reason;  // a part of the reason given
  } cases[] = {
      {"libcrypto.so.3", true, ""},
      {"/nonexistent/libcrypto.so.3", false, "/nonexistent/libcrypto.so.3: cannot open shared object file"},
      {"libz.so.1", false, "libz.so.1 has no function HMAC"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_EQ(CanLoadKeyedHashLibrary(c.name, reason), c.loads) << c.name;
    // An empty expected part is found in any reason, so for the loadable library only the result
    // is checked.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
  }
}

TEST(CheatCodeTest, ConstantTimeEqualsComparesWholeTexts) {
  EXPECT_TRUE(ConstantTimeEquals("", ""));
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  // A shorter text sharing a prefix is unequal, so the length counts as well as the bytes.
  EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
  EXPECT_FALSE(ConstantTimeEquals("xbc", "abc"));
}

TEST_F(SettingsTest, ReadersOnOtherThreadsSeeWholeValuesWhileTheMainThreadWrites) {
  const TString values[] = {"first value", "the second, longer value", "3"};
  SetConfig("shared", values[0]);
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  // Three readers loop until done, also reading an absent key with a default and calling
  // IsEnabled. Meanwhile the main thread rewrites the shared key and adds up to 50 other keys, so
  // the store grows during reads.
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done) {
        const TString seen = GetConfig("shared", "");
        // Any value other than the three written ones would mean a reader saw a partly written
        // string.
        if (seen != values[0] && seen != values[1] && seen != values[2]) ++bad;
        GetConfig("absent", "default");
        IsEnabled("shared");
      }
    });
  }
  for (int i = 0; i < 3000; ++i) {
    SetConfig("shared", values[i % 3]);
    SetConfig(TString::Format("key%d", i % 50), values[i % 3]);
  }
  // done is atomic, so every reader sees it, leaves its loop and can be joined.
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace RE50
